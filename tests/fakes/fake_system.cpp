// Scripted answers and records of the process-wide services.
#include "fakes/fake_system.h"

std::optional<uint64_t> FakeSystem::FreeBytesExtended(const std::string& root) {
  // The root is recorded, but the scripted answer is the same for every root asked.
  extendedQueries.push_back(root);
  return freeBytesExtended;
}

std::optional<ClassicDiskSpace> FakeSystem::FreeSpaceClassic(const std::string& root) {
  classicQueries.push_back(root);
  return freeSpaceClassic;
}

bool FakeSystem::StartProcess(const std::string& module, const std::string& commandLine,
                              const std::string& currentDirectory) {
  startedProcesses.push_back({module, commandLine, currentDirectory});
  return startProcessSucceeds;
}

std::string FakeSystem::FormatSystemError(uint32_t code) {
  // A listed code gives an empty text; any other gives ErrorText, for example "system error 32"
  // for 32.
  return codesWithoutText.count(code) ? std::string() : ErrorText(code);
}

// This is static, so tests can build the expected text of a shown error without an instance.
std::string FakeSystem::ErrorText(uint32_t code) { return "system error " + std::to_string(code); }
