// Who the access list of an open file lets read or write it.
#pragma once

#include <windows.h>

#include <string>

#include "lang/message.h"

// The SID as text ("S-1-5-32-544"), or empty when it cannot be given.
std::string SidString(PSID sid);

// "Users (S-1-5-32-545)", or the SID alone when it has no name here.
std::string AccountText(PSID sid);

// Why a file with access list `dacl` (null: none, which lets everyone in) and owner `owner` is not
// private to Administrators, SYSTEM and its owner, or empty when it is. An entry that lets any
// other account read or write the file (inherited entries included; entries only for what a folder
// holds do not apply) is named with the account and its SID.
Message PrivateAccessListProblem(PACL dacl, PSID owner);

// The same for the file open as `file` (with READ_CONTROL), from its security descriptor.
Message PrivateFileAccessProblem(HANDLE file);
