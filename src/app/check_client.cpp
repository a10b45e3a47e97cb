// Invoicing-client, taxpayer and machine items of `--check`: what the run would find and send.
#include <json/value.h>

#include <cstdio>
#include <vector>

#include "app/check_items.h"
#include "local/discovery.h"
#include "local/ini_file.h"
#include "local/taxpayers.h"
#include "platform/directory.h"
#include "platform/file_read.h"
#include "platform/machine.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace {

constexpr size_t kAreaCodeLength = 8;

std::string OrEmpty(const std::string& text) { return text.empty() ? "(empty)" : text; }

// The taxpayers as the run goes through them, with the area code it would send.
void CheckTaxpayers(CheckList& items, const std::string& directory, const std::string& code,
                    const std::string& orgcode) {
  const Json::Value taxpayers = EnumerateTaxpayers(directory);
  if (!taxpayers.isArray() || taxpayers.empty()) {
    AddCheckItem(items, "taxpayers", "taxpayers", false,
                 "no folder <taxNo>.<machine> below " + directory + kPathSeparator + "Bin");
    return;
  }
  for (const Json::Value& taxpayer : taxpayers) {
    const std::string taxNo = taxpayer["cTaxNo"].asString();
    const int machineNo = taxpayer["iMachineNo"].asInt();
    const std::string areaCode =
        code == taxNo && !orgcode.empty() ? orgcode : taxNo.substr(0, kAreaCodeLength);
    const std::string machineText = std::to_string(machineNo);
    const std::string facts = "machine " + machineText + ", area code " + areaCode;
    // The run sends "0" for a file it cannot read as for one without agreed items: tell them apart.
    const std::string agreement = AgreementFilePath(directory, taxNo, machineText);
    IniFile agreementFile;
    std::string reason;
    // An empty file is read all the same: it has no agreed items.
    if (!agreementFile.Load(agreement, &reason) && !reason.empty()) {
      AddCheckItem(items, "taxpayers", taxNo, false,
                   facts + ", agree.ini " + reason + ": " + RealFilePath(agreement) +
                       " (the run sends agreed items 0)");
      continue;
    }
    const std::string agreed = AgreedItems(agreementFile);
    AddCheckItem(items, "taxpayers", taxNo, true,
                 facts + ", agreed items " + (agreed == "0" ? std::string("none") : agreed));
  }
}

}  // namespace

void CheckInvoicingClient(CheckList& items) {
  const std::string registryFile = RegistryStandInPath();
  if (!registryFile.empty()) {
    std::string reason;
    if (ExamineFile(registryFile, kRegistryFileLimit, FileTrust::kNoOtherWriterOnLinux, &reason)) {
      AddCheckItem(items, "client", "registry file", true, RealFilePath(registryFile));
    } else {
      AddCheckItem(items, "client", "registry file", false,
                   reason + ": " + RealFilePath(registryFile));
    }
  }
  std::string directory, code, machine, orgcode;
  const char* key = kAppPathKeyPrimary;
  ReadAppPathValues(kAppPathKeyPrimary, directory, code, machine, orgcode);
  if (directory.empty()) {
    key = kAppPathKeySecondary;
    ReadAppPathValues(kAppPathKeySecondary, directory, code, machine, orgcode);
  }
  if (directory.empty()) {
    AddCheckItem(
        items, "client", "registration", false,
        std::string("no Path value under ") + kAppPathKeyPrimary + " or " + kAppPathKeySecondary);
  } else {
    AddCheckItem(items, "client", "registration", true, key);
    std::vector<DirectoryEntry> entries;
    const std::string bin = directory + kPathSeparator + "Bin";
    const bool listed = ListDirectory(bin, entries);
    AddCheckItem(items, "client", "folder", listed, listed ? directory : "cannot list " + bin);
    AddCheckItem(items, "client", "code", true, OrEmpty(code));
    AddCheckItem(items, "client", "machine", true, OrEmpty(machine));
    AddCheckItem(items, "client", "orgcode", true, OrEmpty(orgcode));
  }

  SuiteVersionText().clear();  // what the registry holds now, not an earlier reading
  const int suite = GetSuiteVersion();
  const std::string& version = SuiteVersionText();
  AddCheckItem(items, "client", "suite version", suite == 0 && !version.empty(),
               suite != 0         ? "the suite's uninstall key could not be read"
               : !version.empty() ? version
                                  : "no DisplayVersion: the ZTCltVersion header would be empty");

  if (!directory.empty()) CheckTaxpayers(items, directory, code, orgcode);
}

void CheckMachine(CheckList& items) {
  std::string mac;
  if (GetMacAddress(mac)) {
    AddCheckItem(items, "machine", "MAC address", true, mac);
  } else {
    AddCheckItem(items, "machine", "MAC address", false, "no adapter with a hardware address");
  }
  uint64_t bytes = 0;
  if (TotalPhysicalMemoryBytes(bytes)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f GiB installed", MemoryGibibytes(bytes));
    AddCheckItem(items, "machine", "memory", true, text);
  } else {
    AddCheckItem(items, "machine", "memory", false, "the installed memory could not be read");
  }
}
