// Who the access list of an open file lets read or write it.
#pragma once

#include <windows.h>

#include <string>

#include "lang/message.h"

// The SID as text ("S-1-5-32-544"), or empty when it cannot be given.
std::string SidString(PSID sid);

// "Users (S-1-5-32-545)", or the SID alone when it has no name here.
std::string AccountText(PSID sid);

// The first non-empty answer of `visit(sid, mask, inherited)` for the entries of `dacl` that grant
// rights on the object itself (allowed entries, callback ones included; not those only for what a
// folder holds), or an empty answer.
template <typename Visit>
auto FirstAllowedEntry(PACL dacl, Visit visit) -> decltype(visit(PSID(), ACCESS_MASK(), false)) {
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) continue;
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
        header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) {
      continue;
    }
    // Both kinds start with the mask and the SID.
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    auto answer = visit(const_cast<DWORD*>(&allowed->SidStart), allowed->Mask,
                        (header->AceFlags & INHERITED_ACE) != 0);
    if (!answer.empty()) return answer;
  }
  return {};
}

// Why a file with access list `dacl` (null: none, which lets everyone in) and owner `owner` is not
// private to Administrators, SYSTEM and its owner, or empty when it is. An entry that lets any
// other account read or write the file (inherited entries included; entries only for what a folder
// holds do not apply) is named with the account and its SID.
Message PrivateAccessListProblem(PACL dacl, PSID owner);

// The same for the file open as `file` (with READ_CONTROL), from its security descriptor.
Message PrivateFileAccessProblem(HANDLE file);
