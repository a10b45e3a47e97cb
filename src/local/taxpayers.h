// The taxpayers configured in the invoicing client: folders "<taxNo>.<machineNo>" below "Bin".
#pragma once

#include <json/value.h>

#include <string>
#include <vector>

void ListSubdirectories(const std::string& folder, std::vector<std::string>& names);

// Array of {"cTaxNo": string, "iMachineNo": int} in listing order; JSON null when none qualifies
// or `clientDirectory` is empty (no client registered).
Json::Value EnumerateTaxpayers(const std::string& clientDirectory);
