// Who the access list of an open file lets read or write it.
#pragma once

#include <windows.h>

#include <string>

// Why the file open as `file` (with READ_CONTROL) is not private to Administrators, SYSTEM and its
// owner, or empty when it is. A NULL access list, or an entry that lets any other account read or
// write the file (inherited entries included; entries only for objects inside a folder do not
// apply), is named with the account and its SID.
std::string PrivateFileAccessProblem(HANDLE file);
