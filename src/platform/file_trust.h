// Who besides the agent may change or read a file it relies on.
#pragma once

#include "lang/message.h"

// Judged on the file actually opened: a link counts for what it leads to.
enum class FileTrust {
  kAny,  // files of the invoicing client
  // netcfg.ini, the registry stand-in, the CA bundle. Linux: no account but the agent's own and
  // root may write it. Windows: not examined; the program's folder, which only administrators may
  // change, protects them.
  kNoOtherWriterOnLinux,
  kPrivate,  // quillmark.ini, which holds the keys. Linux: owned by the agent's account, no
             // access for group or others. Windows: its access list lets no one but
             // Administrators, SYSTEM and the file's owner read or write it.
};

// What a file that passes `trust` is like, in the words of `--check`.
Message FileTrustRule(FileTrust trust);
