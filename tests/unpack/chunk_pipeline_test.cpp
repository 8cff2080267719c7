// The chunk pipeline against the plain order of work: with a worker thread
// that decodes one chunk while the one before is written, every run (good or
// failing at any read, write or chunk) must show the same messages, move the
// bar the same way, write the same bytes and leave the same files as without.
// Fake workers choose when a job runs; OwnThread runs it on a real thread.
#include "unpack/chunk_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/win32_codes.h"
#include "unpack/install_fixture.h"
#include "unpack/install_run.h"

namespace {

std::string Text(std::size_t size, char seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + (i * i / 5) % 29);
  return text;
}

// Half a stream: with its code length set to match, its bits end before its
// decoded size (the decoder finds out); otherwise its header is wrong (found
// before decoding).
std::vector<uint8_t> Corrupt(const std::string& text, bool lengthMatches) {
  std::vector<uint8_t> stream = Packed(text);
  stream.resize((stream.size() + format::kStreamCodeOffset) / 2);
  if (lengthMatches) {
    format::StoreU32(&stream[format::kStreamCodeLengthOffset], uint32_t(stream.size() - format::kStreamCodeOffset));
  }
  return stream;
}

// Packed chunks back to back, and between them chunks of every other kind.
// corruptChunk names a packed chunk (0 to 4) that is cut short; an even one
// fails as it decodes, an odd one at its header.
PackageBuilder Package(int corruptChunk) {
  const std::string texts[] = {Text(3000, 'a'), Text(529, 'b'), Text(7000, 'c'), Text(800, 'd'), Text(40, 'e')};
  auto packed = [&](int index) {
    return index == corruptChunk ? Corrupt(texts[index], index % 2 == 0) : Packed(texts[index]);
  };
  return std::move(PackageBuilder()
                       .Entry("Data\\first.bin")
                       .Chunk(3000, packed(0))
                       .Chunk(529, packed(1))
                       .Chunk(5, ToBytes("plain"))  // stored
                       .Chunk(7000, packed(2))
                       .Chunk(99, ToBytes("raw"))  // sizes differ, no stream: written as it is
                       .Chunk(800, packed(3))
                       .Entry("second.bin")
                       .Chunk(40, packed(4))
                       .Chunk(3000, Packed(texts[0])));
}

struct Outcome {
  int result = 0;
  std::vector<std::string> messages;
  std::vector<RecordingProgress::Call> progress;
  uint32_t writes = 0;
  FsSnapshot files;
  int jobsOnWorker = 0;
};

Outcome InstallWith(std::optional<FakeWorkerMode> mode, const PackageBuilder& package,
                    const std::function<void(InstallFixture&)>& fault, uint32_t processors = 1) {
  InstallFixture f;
  f.fake.system.workerMode = mode;
  f.fake.system.processorCount = processors;
  f.engine.decodeOnWorkerFrom = 0;  // even these small chunks go to the worker
  f.Load(package);
  fault(f);
  Outcome outcome;
  outcome.result = RunInstall(f.engine);
  outcome.messages = f.fake.ui.Texts();
  outcome.progress = f.progress.calls;
  outcome.writes = f.fake.files.CallCount(FsOp::Write);
  outcome.files = f.fake.files.Snapshot();
  outcome.jobsOnWorker = f.fake.system.workerJobsRun;
  return outcome;
}

TEST(ChunkPipeline, EveryRunEndsAsItWouldWithoutAWorker) {
  struct Fault {
    std::string name;
    std::function<void(InstallFixture&)> arrange;
  };
  std::vector<Fault> faults = {{"none", [](InstallFixture&) {}}};
  for (uint32_t n = 1; n <= 10; ++n) {
    faults.push_back({"write " + std::to_string(n),
                      [n](InstallFixture& f) { f.fake.files.FailCall(FsOp::Write, n, win32::kErrorDiskFull); }});
    faults.push_back({"read " + std::to_string(n),
                      [n](InstallFixture& f) { f.fake.files.FailCall(FsOp::Read, n, win32::kErrorReadFault); }});
  }
  for (std::size_t kept : {0, 50, 200, 500, 900, 1400, 2000}) {
    faults.push_back({"package ends " + std::to_string(kept) + " bytes into its data", [kept](InstallFixture& f) {
                        std::string bytes = *f.fake.files.ReadFile("C:\\setup.exe");
                        bytes.resize(std::min(bytes.size() - 1, f.engine.dataStart + kept));
                        f.fake.files.PutFile("C:\\setup.exe", bytes);
                      }});
  }
  bool someJobRanOnTheWorker = false;
  for (int corruptChunk = -1; corruptChunk <= 4; ++corruptChunk) {
    const PackageBuilder package = Package(corruptChunk);
    for (const Fault& fault : faults) {
      SCOPED_TRACE("chunk " + std::to_string(corruptChunk) + " corrupt, fault: " + fault.name);
      const Outcome plain = InstallWith(std::nullopt, package, fault.arrange);
      EXPECT_EQ(plain.jobsOnWorker, 0);
      for (const auto& [mode, processors] :
           std::vector<std::pair<FakeWorkerMode, uint32_t>>{{FakeWorkerMode::RunsAtWait, 1},
                                                            {FakeWorkerMode::RunsAtStart, 1},
                                                            {FakeWorkerMode::Refuses, 1},
                                                            {FakeWorkerMode::OwnThread, 1},
                                                            {FakeWorkerMode::RunsAtWait, 3},
                                                            {FakeWorkerMode::OwnThread, 3}}) {
        SCOPED_TRACE("worker mode " + std::to_string(int(mode)) + ", " + std::to_string(processors) + " processors");
        const Outcome piped = InstallWith(mode, package, fault.arrange, processors);
        EXPECT_EQ(piped.result, plain.result);
        EXPECT_EQ(piped.messages, plain.messages);
        EXPECT_TRUE(piped.progress == plain.progress);
        EXPECT_EQ(piped.writes, plain.writes);
        EXPECT_TRUE(piped.files == plain.files) << DescribeDifferences(plain.files, piped.files);
        if (mode == FakeWorkerMode::Refuses) {
          EXPECT_EQ(piped.jobsOnWorker, 0);
        }
        if (piped.jobsOnWorker > 0) someJobRanOnTheWorker = true;
      }
    }
  }
  EXPECT_TRUE(someJobRanOnTheWorker);
}

// The plain order's outcomes that the pipeline must keep, spelt out for the
// cases where a chunk fails while the one before is still to be written.
TEST(ChunkPipeline, TheChunkBeforeAFailingOneIsWrittenAndCountedFirst) {
  InstallFixture f;
  f.engine.decodeOnWorkerFrom = 0;  // even these small chunks go to the worker
  f.Load(Package(2));               // the fourth chunk of first.bin (the third packed one) is corrupt
  EXPECT_EQ(RunInstall(f.engine), 0);
  EXPECT_EQ(f.fake.ui.Texts(),
            (std::vector<std::string>{f.Text(msg::kInternalError), f.Text(msg::kUnpackFailed, "Data\\first.bin")}));
  EXPECT_EQ(f.progress.Positions(), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(f.fake.files.CallCount(FsOp::Write), 3u);
  EXPECT_GT(f.fake.system.workerJobsRun, 0);

  // The write of the chunk before fails too: only that failure is shown.
  InstallFixture g;
  g.engine.decodeOnWorkerFrom = 0;
  g.Load(Package(1));
  g.fake.files.FailCall(FsOp::Write, 1, win32::kErrorDiskFull);
  EXPECT_EQ(RunInstall(g.engine), 0);
  EXPECT_EQ(g.fake.ui.Texts(), (std::vector<std::string>{g.Text(msg::kWriteDecodedFailed),
                                                         g.Text(msg::kUnpackFailed, "Data\\first.bin")}));
  EXPECT_TRUE(g.progress.Positions().empty());
}

TEST(ChunkPipeline, WritesEveryChunkInOrder) {
  for (FakeWorkerMode mode : {FakeWorkerMode::RunsAtWait, FakeWorkerMode::OwnThread}) {
    SCOPED_TRACE("worker mode " + std::to_string(int(mode)));
    InstallFixture f;
    f.fake.system.workerMode = mode;
    f.engine.decodeOnWorkerFrom = 0;  // even these small chunks go to the worker
    f.Load(Package(-1));
    ASSERT_EQ(RunInstall(f.engine), 1);
    EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Data\\first.bin"),
              Text(3000, 'a') + Text(529, 'b') + "plain" + Text(7000, 'c') + "raw" + Text(800, 'd'));
    EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\second.bin"), Text(40, 'e') + Text(3000, 'a'));
    EXPECT_EQ(f.progress.Positions(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(f.fake.system.workerJobsRun, 6);
  }
}

TEST(ChunkPipeline, OnlyChunksWorthTheHandOverGoToTheWorker) {
  InstallFixture f;
  f.fake.system.workerMode = FakeWorkerMode::OwnThread;
  const std::string small = Text(32 * 1024 - 1, 's'), large = Text(32 * 1024, 'l');
  f.Load(std::move(PackageBuilder()
                       .Entry("a.bin")
                       .Chunk(uint32_t(small.size()), Packed(small))
                       .Chunk(uint32_t(large.size()), Packed(large))
                       .Chunk(uint32_t(small.size()), Packed(small))));
  ASSERT_EQ(RunInstall(f.engine), 1);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\a.bin"), small + large + small);
  EXPECT_EQ(f.fake.system.workerJobsRun, 1);
}

TEST(ChunkPipeline, ManyWorkersDecodeAtOnceAndTheBytesStillComeInOrder) {
  std::vector<std::string> texts;
  PackageBuilder package;
  package.Entry("many.bin");
  std::string expected;
  for (int i = 0; i < 9; ++i) {
    texts.push_back(Text(1000 + 300 * i, char('a' + i)));
    package.Chunk(uint32_t(texts.back().size()), Packed(texts.back()));
    expected += texts.back();
  }
  for (FakeWorkerMode mode : {FakeWorkerMode::RunsAtWait, FakeWorkerMode::OwnThread}) {
    for (uint32_t processors : {2u, 4u}) {
      SCOPED_TRACE("worker mode " + std::to_string(int(mode)) + ", " + std::to_string(processors) + " processors");
      InstallFixture f;
      f.fake.system.workerMode = mode;
      f.fake.system.processorCount = processors;
      f.engine.decodeOnWorkerFrom = 0;
      f.Load(package);
      ASSERT_EQ(RunInstall(f.engine), 1);
      EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\many.bin"), expected);
      EXPECT_EQ(f.progress.Positions(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
      EXPECT_EQ(f.fake.system.workerJobsRun, 9);
    }
  }
}

}  // namespace
