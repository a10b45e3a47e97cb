// How the posix layer names an account in its reasons.
#pragma once

#include <sys/types.h>

#include <string>

// "nobody (uid 65534)", or "uid 1234" for a uid without a name here.
std::string AccountText(uid_t uid);
