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

Message OrEmpty(const std::string& text) {
  return text.empty() ? Message(TextId::kEmptyValue) : AnsiValue(text);
}

// The taxpayers as the run goes through them, with the area code it would send.
void CheckTaxpayers(CheckList& items, const std::string& directory, const std::string& code,
                    const std::string& orgcode) {
  const Json::Value taxpayers = EnumerateTaxpayers(directory);
  if (!taxpayers.isArray() || taxpayers.empty()) {
    AddCheckItem(
        items, "taxpayers", TextId::kItemTaxpayers, false,
        Message(TextId::kNoTaxpayerFolderBelow, AnsiValue(directory + kPathSeparator + "Bin")));
    return;
  }
  for (const Json::Value& taxpayer : taxpayers) {
    const std::string taxNo = taxpayer["cTaxNo"].asString();
    const int machineNo = taxpayer["iMachineNo"].asInt();
    const std::string areaCode =
        code == taxNo && !orgcode.empty() ? orgcode : taxNo.substr(0, kAreaCodeLength);
    const std::string machineText = std::to_string(machineNo);
    const Message name = AnsiValue(taxNo);
    // The run sends "0" for a file it cannot read as for one without agreed items: tell them apart.
    const std::string agreement = AgreementFilePath(directory, taxNo, machineText);
    IniFile agreementFile;
    Message reason;
    // An empty file is read all the same: it has no agreed items.
    if (!agreementFile.Load(agreement, &reason) && !reason.empty()) {
      AddCheckItem(items, "taxpayers", name, false,
                   Message(TextId::kTaxpayerAgreementUnread, machineText, AnsiValue(areaCode),
                           reason, AnsiValue(RealFilePath(agreement))));
      continue;
    }
    const std::string agreed = AgreedItems(agreementFile);
    AddCheckItem(items, "taxpayers", name, true,
                 agreed == "0"
                     ? Message(TextId::kTaxpayerNoAgreedItems, machineText, AnsiValue(areaCode))
                     : Message(TextId::kTaxpayerAgreed, machineText, AnsiValue(areaCode),
                               AnsiValue(agreed)));
  }
}

}  // namespace

void CheckInvoicingClient(CheckList& items) {
  const std::string registryFile = RegistryStandInPath();
  if (!registryFile.empty()) {
    Message reason;
    const Message shown = AnsiValue(RealFilePath(registryFile));
    if (ExamineFile(registryFile, kRegistryFileLimit, FileTrust::kNoOtherWriterOnLinux, &reason)) {
      AddCheckItem(items, "client", TextId::kItemRegistryFile, true, shown);
    } else {
      AddCheckItem(items, "client", TextId::kItemRegistryFile, false,
                   Message(TextId::kWhyAndWhere, reason, shown));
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
    AddCheckItem(items, "client", TextId::kItemRegistration, false,
                 Message(TextId::kNoRegistration, kAppPathKeyPrimary, kAppPathKeySecondary));
  } else {
    AddCheckItem(items, "client", TextId::kItemRegistration, true, Message::Verbatim(key));
    std::vector<DirectoryEntry> entries;
    const std::string bin = directory + kPathSeparator + "Bin";
    const bool listed = ListDirectory(bin, entries);
    AddCheckItem(items, "client", TextId::kItemFolder, listed,
                 listed ? AnsiValue(directory) : Message(TextId::kCannotList, AnsiValue(bin)));
    // Names of the registration's values.
    AddCheckItem(items, "client", Message::Verbatim("code"), true, OrEmpty(code));
    AddCheckItem(items, "client", Message::Verbatim("machine"), true, OrEmpty(machine));
    AddCheckItem(items, "client", Message::Verbatim("orgcode"), true, OrEmpty(orgcode));
  }

  SuiteVersionText().clear();  // what the registry holds now, not an earlier reading
  const int suite = GetSuiteVersion();
  const std::string& version = SuiteVersionText();
  AddCheckItem(items, "client", TextId::kItemSuiteVersion, suite == 0 && !version.empty(),
               suite != 0         ? Message(TextId::kSuiteKeyUnreadable)
               : !version.empty() ? AnsiValue(version)
                                  : Message(TextId::kNoDisplayVersion));

  if (!directory.empty()) CheckTaxpayers(items, directory, code, orgcode);
}

void CheckMachine(CheckList& items) {
  std::string mac;
  if (GetMacAddress(mac)) {
    AddCheckItem(items, "machine", TextId::kItemMacAddress, true, AnsiValue(mac));
  } else {
    AddCheckItem(items, "machine", TextId::kItemMacAddress, false,
                 Message(TextId::kNoHardwareAddress));
  }
  uint64_t bytes = 0;
  if (TotalPhysicalMemoryBytes(bytes)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", MemoryGibibytes(bytes));
    AddCheckItem(items, "machine", TextId::kItemMemory, true,
                 Message(TextId::kMemoryInstalled, text));
  } else {
    AddCheckItem(items, "machine", TextId::kItemMemory, false, Message(TextId::kMemoryUnreadable));
  }
}
