// Where the desktop invoicing client is installed, and facts about the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char kAppPathKeyPrimary[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kvesto.exe";
inline constexpr const char kAppPathKeySecondary[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tarnwell.skfp.exe";

// Installation directory ("Path"), code, machine and orgcode of the client's App Paths key.
// Outputs are assigned only when the key could be opened and queried.
void ReadAppPathValues(const std::string& keyPath, std::string& directory, std::string& code,
                       std::string& machine, std::string& orgcode);

// "XX-XX-XX-XX-XX-XX" of the first adapter with a 6-byte hardware address.
bool GetMacAddress(std::string& mac);
// The same pick over a given adapter list; `mac` is unchanged when no address qualifies.
bool PickMacAddress(const std::vector<std::vector<uint8_t>>& addresses, std::string& mac);

// True when the installed physical memory, in GiB truncated to whole MiB, is at least `limit`.
bool HasEnoughMemory(double limit);
// `totalBytes` in GiB truncated to whole MiB (8,469,184,512 bytes give 7.88671875).
double MemoryGibibytes(uint64_t totalBytes);

// Fills the process-wide suite-version text from the suite's uninstall key; 0, or -1 when the
// key opened but could not be queried.
int GetSuiteVersion();
// The process-wide suite-version text (empty until found).
std::string& SuiteVersionText();
