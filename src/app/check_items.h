// The groups of `--check` items, each gathered by its own file.
#pragma once

#include <string>

#include "app/check.h"
#include "local/deploy_settings.h"

// Appends one item to `items`.
void AddCheckItem(CheckList& items, const char* group, const Message& name, bool ok,
                  const Message& reason);
// The same with an item named by a word of the catalogue.
void AddCheckItem(CheckList& items, const char* group, TextId name, bool ok, const Message& reason);

// A path or another text of the ANSI code page as the value of a reason (UTF-8).
Message AnsiValue(const std::string& ansi);

// The settings file, its permissions and keys, and the CA_BUNDLE file. `settings` receives what
// could be read (empty values when the file could not be read; caBundlePem null when CA_BUNDLE is
// not set or cannot be used).
void CheckSettings(CheckList& items, DeploySettings& settings);

// The two service addresses and where each comes from; `collectUrl` and `logUrl` receive them.
void CheckServiceAddresses(CheckList& items, const DeploySettings& settings,
                           std::string& collectUrl, std::string& logUrl);

// The invoicing client's registration, its taxpayers, and the machine's MAC address and memory.
void CheckInvoicingClient(CheckList& items);
void CheckMachine(CheckList& items);

// The local client: whether it answers HTTP ("OPTIONS *", no data path) and who listens at its
// address; TCP + TLS to the two services, never through a PROXY or with a CA_BUNDLE the run would
// refuse.
void CheckReachability(CheckList& items, const DeploySettings& settings,
                       const std::string& collectUrl, const std::string& logUrl);
