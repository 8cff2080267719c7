// Folder items as publishers' trees really are: links to files and folders,
// inside and outside the folder, loops, hidden and version-control files,
// empty files, and the exclude/include patterns that pick what goes in.
#include <gtest/gtest.h>

#include "fakes/test_text.h"
#include "pack_fixture.h"
#include "tools/pack/manifest.h"
#include "tools/pack/name_pattern.h"
#include "tools/pack/pack_error.h"

namespace {
using namespace pack_test;

constexpr std::string_view kHeader = "[header]\ntitle = \"Update\"\n";

// font.ttf is a relative link reaching out of game and README a link beside its target. music is
// an absolute link to a folder outside game, and levels a relative link to a folder inside it.
class SourceTreeTest : public ::testing::Test {
 protected:
  // A game tree shaped like a distribution's: a font linked from a shared
  // folder outside, a file linked to another inside, a folder of music
  // linked from outside and one linked from inside.
  SourceTreeTest() {
    WriteText(folder_ / "shared/fonts/font.ttf", "font");
    WriteText(folder_ / "shared/music/theme.ogg", "theme");
    WriteText(folder_ / "game/data/levels/one.lvl", "level one");
    WriteText(folder_ / "game/data/readme.txt", "readme");
    fs::create_directories(folder_ / "game/fonts");
    fs::create_symlink("../../shared/fonts/font.ttf", folder_ / "game/fonts/font.ttf");
    fs::create_symlink("readme.txt", folder_ / "game/data/README");
    fs::create_symlink(folder_ / "shared/music", folder_ / "game/music");
    fs::create_symlink("data/levels", folder_ / "game/levels");
  }

  // The folder is passed as the base for the manifest's relative paths, and "manifest.toml" is the
  // name that prefixes each message.
  Manifest Parse(std::string_view files) {
    return ParseManifest(std::string(kHeader) + std::string(files), folder_.Path(), "manifest.toml");
  }

  // Returns the PackError text, or "(accepted)" when parsing succeeds.
  std::string Refusal(std::string_view files) {
    try {
      Parse(files);
    } catch (const PackError& error) {
      return error.what();
    }
    return "(accepted)";
  }

  static std::vector<std::string> Names(const Manifest& manifest) {
    std::vector<std::string> names;
    for (const ManifestEntry& entry : manifest.entries) names.push_back(entry.displayName);
    return names;
  }

  static std::string Notes(const Manifest& manifest) {
    std::string text;
    for (const std::string& note : manifest.notes) text += note + "\n";
    return text;
  }

  TempFolder folder_;
};

// Links are listed under their own names and hold their targets' content. data/levels/one.lvl also
// appears as levels/one.lvl, so a folder reached both directly and through a link is taken twice.
// Each entry's size is its target's size.
TEST_F(SourceTreeTest, LinksKeepTheirNamesAndBringTheirTargetsContent) {
  const Manifest manifest = Parse("[[files]]\nfolder = \"game\"\n");
  EXPECT_EQ(Names(manifest), (std::vector<std::string>{"data/README", "data/levels/one.lvl", "data/readme.txt",
                                                       "fonts/font.ttf", "levels/one.lvl", "music/theme.ogg"}));
  for (const ManifestEntry& entry : manifest.entries) {
    const std::string expected = entry.displayName == "data/README"       ? "readme"
                                 : entry.displayName == "fonts/font.ttf"  ? "font"
                                 : entry.displayName == "music/theme.ogg" ? "theme"
                                 : entry.displayName.ends_with(".lvl")    ? "level one"
                                                                          : "readme";
    const Bytes bytes = ReadBytes(entry.source);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected) << entry.displayName;
    EXPECT_EQ(entry.size, expected.size()) << entry.displayName;
  }
  // The folder reached through a link leaving the tree is followed and said.
  const std::string notes = Notes(manifest);
  EXPECT_NE(notes.find("manifest.toml:4: files[0].folder: follows the link \"music\" out of the folder"),
            std::string::npos)
      << notes;
  EXPECT_EQ(notes.find("\"levels\""), std::string::npos) << "a link inside the tree is no news: " << notes;
}

// Each case adds one link, expects the message with its line, key and folder, then removes the
// link so the cases do not add up.
TEST_F(SourceTreeTest, LoopsAndBrokenLinksAreRefusedByName) {
  struct Case {
    const char* what;
    fs::path link;
    fs::path target;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"link to the folder itself", "game/data/again", "..",
       "\"data/again\" is a loop of links: it leads back to the folder itself"},
      {"link to a parent", "game/data/levels/up", "..",
       "\"data/levels/up\" is a loop of links: it leads back to \"data\""},
      {"link to nowhere", "game/data/gone.txt", "missing.txt",
       "\"data/gone.txt\" links to \"missing.txt\", which cannot be reached"},
  };
  for (const Case& c : cases) {
    fs::create_symlink(c.target, folder_.Path() / c.link);
    const std::string line = Refusal("[[files]]\nfolder = \"game\"\n");
    EXPECT_NE(line.find("manifest.toml:4: files[0].folder: \"game\": " + c.expected), std::string::npos)
        << c.what << ": " << line;
    fs::remove(folder_.Path() / c.link);
  }
}

// Both a loop and a broken link are present but excluded, so parsing succeeds and gives the same
// six entries as without them.
TEST_F(SourceTreeTest, AnExcludedLinkIsNotFollowed) {
  fs::create_symlink("..", folder_ / "game/data/again");
  fs::create_symlink("missing.txt", folder_ / "game/gone.txt");
  const Manifest manifest = Parse("[[files]]\nfolder = \"game\"\nexclude = [\"again\", \"gone.txt\"]\n");
  EXPECT_EQ(manifest.entries.size(), 6u);
}

TEST(NamePatternTest, MatchesAsGlobsDo) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"*.bak", "save.bak", true},
      {"*.bak", "save.bak.txt", false},
      {"*", "", true},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"?.txt", "表.txt", true},
      {"data/*.tmp", "data/x.tmp", true},
      {"data/*.tmp", "data/a/x.tmp", false},
      {"data/**", "data/a/b/c", true},
      {"**/*.tmp", "x.tmp", true},
      {"**/*.tmp", "a/b/x.tmp", true},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/x/y/c", false},
      {"[abc]*", "banana", true},
      {"[!abc]*", "banana", false},
      {"[a-c]?", "cz", true},
      {"*", "a/b", false},
      {".*", ".git", true},
      {".*", "x.git", false},
      {"*a*b*c", "aXbYaZc", true},
      {"*a*b*c", "aXbYaZ", false},
  };
  for (const Case& c : cases) {
    std::string problem;
    // Parse reports a bad pattern through problem; an empty string means it parsed.
    const NamePattern pattern = NamePattern::Parse(c.pattern, problem);
    ASSERT_EQ(problem, "") << c.pattern;
    EXPECT_EQ(pattern.Matches(c.text), c.matches) << c.pattern << " on " << c.text;
  }
}

TEST_F(SourceTreeTest, ExcludeAndIncludePickTheFiles) {
  WriteText(folder_ / "tree/.git/HEAD", "ref");
  WriteText(folder_ / "tree/.git/objects/ab", "object");
  WriteText(folder_ / "tree/save.bak", "old");
  WriteText(folder_ / "tree/data/map.txt", "map");
  WriteText(folder_ / "tree/data/cache.tmp", "cache");
  WriteText(folder_ / "tree/data/sub/deep.tmp", "deep");
  WriteText(folder_ / "tree/readme.txt", "readme");
  struct Case {
    const char* keys;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"exclude = [\".git\", \"*.bak\"]", {"data/cache.tmp", "data/map.txt", "data/sub/deep.tmp", "readme.txt"}},
      {"exclude = [\".git\", \"data/*.tmp\"]", {"data/map.txt", "data/sub/deep.tmp", "readme.txt", "save.bak"}},
      {"exclude = \"data\"\ninclude = \"*.txt\"", {"readme.txt"}},
      {"include = [\"data/**\"]\nexclude = \"*.tmp\"", {"data/map.txt"}},
      {"include = \"/readme.txt\"", {"readme.txt"}},
  };
  for (const Case& c : cases) {
    const Manifest manifest = Parse("[[files]]\nfolder = \"tree\"\n" + std::string(c.keys) + "\n");
    EXPECT_EQ(Names(manifest), c.names) << c.keys;
  }
  const std::string line = Refusal("[[files]]\nfolder = \"tree\"\nexclude = [\"*.txt\", \"[ab\"]\n");
  EXPECT_NE(line.find("manifest.toml:5: files[0].exclude: \"[ab\": the '[' at character 1 has no closing ']'"),
            std::string::npos)
      << line;
}

TEST_F(SourceTreeTest, HiddenVersionControlAndEmptyFilesAreReported) {
  WriteText(folder_ / "tree/.git/HEAD", "ref");
  WriteText(folder_ / "tree/.git/config", "config");
  WriteText(folder_ / "tree/.hidden", "secret");
  WriteText(folder_ / "tree/.cache/thumb", "thumb");
  WriteText(folder_ / "tree/visible.txt", "visible");
  WriteBytes(folder_ / "tree/placeholder.dat", {});
  WriteBytes(folder_ / "empty.txt", {});
  const Manifest manifest =
      Parse("[[files]]\nfolder = \"tree\"\n[[files]]\nsource = \"empty.txt\"\nname = \"emptied.txt\"\n");
  const std::string notes = Notes(manifest);
  // .git is reported on its own with its file count and is left out of the hidden-file list. The
  // folder's empty-file note is matched only up to "keep".
  for (const std::string expected : {
           "manifest.toml:4: files[0].folder: takes in the version-control folder \".git\" (2 files)",
           "files[0].folder: takes in 2 hidden files (\".cache/thumb\", \".hidden\")",
           "files[0].folder: 1 file is empty (\"placeholder.dat\"): an entry of size 0 makes the installer keep",
           "manifest.toml:6: files[1].source: \"empty.txt\" is empty: an entry of size 0 makes the installer keep "
           "a file of that name when present and create it empty only when missing; it never empties an existing "
           "file",
       })
    EXPECT_NE(notes.find(expected), std::string::npos) << expected << "\nin:\n" << notes;
  // With ".*" and "*.dat" excluding every hidden, version-control and empty file, nothing is noted
  // at all.
  EXPECT_EQ(Notes(Parse("[[files]]\nfolder = \"tree\"\nexclude = [\".*\", \"*.dat\"]\n")), "");
}
}  // namespace
