// The `.reg` file that stands in for HKEY_LOCAL_MACHINE on Linux, read through both registry
// readers and the invoicing-client discovery that uses them.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "local/discovery.h"
#include "platform/registry.h"
#include "testsupport/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzFolder() + "registry.reg";
  static ScopedRegistryFile registry(path);
  WriteFuzzFile(path, data, size);

  // A stored key, one in other letter case, and one that exists only as a parent of others.
  for (const char* key : {kAppPathKeyPrimary, "software\\FUZZ", "SOFTWARE"}) {
    std::vector<RegistryValue> wide{{"kept", "kept"}};
    std::vector<RegistryValue> narrow{{"kept", "kept"}};
    const RegistryStatus wideStatus = ReadRegistryValuesWide(key, wide);
    const RegistryStatus narrowStatus = ReadRegistryValuesNarrow(key, narrow);
    // Both readers see the same key with the same values in the same order; only data differs.
    FUZZ_CHECK(wideStatus == narrowStatus);
    FUZZ_CHECK(wideStatus != RegistryStatus::kQueryFailed);
    FUZZ_CHECK(wide.size() == narrow.size());
    for (size_t i = 0; i < wide.size(); ++i) FUZZ_CHECK(wide[i].name == narrow[i].name);
    if (wideStatus != RegistryStatus::kOk) FUZZ_CHECK(wide.size() == 1 && wide[0].name == "kept");
  }

  std::string directory = "unset", code = "unset", machine = "unset", orgcode = "unset";
  ReadAppPathValues(kAppPathKeyPrimary, directory, code, machine, orgcode);
  return 0;
}
