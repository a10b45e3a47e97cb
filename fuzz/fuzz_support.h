// What every fuzz target sets up once: a scratch folder that ModuleDirectory() reports, holding
// deployment settings under fixed fuzz keys (not secret: they protect nothing) and a stand-in for
// the agent's executable, with the diagnostic log written there instead of to the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The scratch folder (ends with '/'), prepared on first use and removed at exit.
const std::string& FuzzFolder();

// The collection content key as the agent derives it from the fuzz settings.
const std::string& FuzzCollectKey();

// Writes `size` bytes to `path`, replacing the file.
void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size);

// Stops the target so libFuzzer reports the input: a broken promise of the code under test.
#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : FuzzCheckFailed(#condition, __FILE__, __LINE__))
[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);
