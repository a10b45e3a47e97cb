// Request URLs made of a base address from the settings and a path.
#pragma once

#include <string>

// `base` followed by `path` with exactly one "/" between them, whether or not the base ends with
// "/" (the settings allow both). An empty path leaves the base as it is; an empty base gives the
// path alone.
std::string JoinBaseAndPath(const std::string& base, const std::string& path);

// The host (without brackets, lower-case) and port (the scheme's default when none is given) of
// an http:// or https:// URL. False when it is no such URL.
bool UrlHostAndPort(const std::string& url, std::string& host, unsigned& port);
