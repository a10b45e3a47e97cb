// Small file fixtures for tests.
#pragma once

#include <string>

// Writes `bytes` to `path`, replacing the file; creates missing parent folders. False on failure.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
