// Shared by the simulator programs: wait for SIGINT/SIGTERM, write the port file.
#pragma once

#include <string>

namespace sandbox {

// Returns when the process receives SIGINT or SIGTERM.
void WaitForTerminationSignal();

// Writes `port` and a line feed to `path` in one step (a temporary file renamed into place), so a
// reader never sees a partial number. False when it cannot be written.
bool WritePortFile(const std::string& path, int port);

}  // namespace sandbox
