// Whether anyone but administrators could change a folder setup relies on: judged on the owner and
// access list of the open folder. An owner may always change the list, so the owner must be one of
// Administrators, SYSTEM, TrustedInstaller or the account setup runs as (an administrator, or
// SYSTEM for the MSI package's deferred steps); any other account with a right that matters is
// named. A standard user can neither make a folder with such an owner nor give one away.
#pragma once

#include <windows.h>

#include <string>

namespace setup {

enum class FolderUse {
  kInstallation,  // the install folder: no one else may add, remove or replace what it holds
  kAbove,         // a folder above it: no one else may remove or rename it or what it holds
};

// "" when only those accounts may change what `use` relies on, else who else may, as "its owner is
// <account>", "it has no access list" or "its access list lets <account> <change it>".
std::wstring WhoElseMayChange(PSID owner, PACL dacl, FolderUse use);

// The same for the folder open as `folder` (with READ_CONTROL); its descriptor unreadable is a
// problem too.
std::wstring WhoElseMayChange(HANDLE folder, FolderUse use);

}  // namespace setup
