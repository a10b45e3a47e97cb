// Scenario files: what the simulated cloud answers per tax number, and how the simulated local
// client behaves. JSON:
//
// {
//   "taxpayers": [
//     { "taxNo": "91330106MA2H3K7Q5X",
//       "config":  {"timeInterval": "0", "taxCount": 10, "memory": "1", "authData": "1",
//                   "processList": ""},          // CLD_INFOQRY content, every call
//       "fetch":   [ [task, task] ],              // CLD_QSPD, one element per call
//       "uploads": [ [task], [] ] }               // CLD_QSSC, one element per call (chained
//       batches)
//   ],
//   "defaults": { "config": ..., "fetch": ..., "uploads": ... },   // for any tax number
//   "runLog": answer | [answer, ...],                              // ECXML_ELK_LOG_INV
//   "localClient": { "seed": 7, "invoicesPerAnswer": 3, "minBytes": 0,
//                    "failures": {"/path": 500}, "answers": {"/path": "text"},
//                    "faults": {"/path": "closeWithoutAnswer"}, "hugeBytes": 402653184 }
// }
//
// An element of "fetch"/"uploads" (and "config"/"runLog") is either the success content itself (a
// batch array, a configuration object) or an answer object with exactly one of
//   {"content": X}  {"refuse": {"code": "1", "message": "..."}}  {"httpStatus": 500, "body": ""}
//   {"rawBody": "..."}  {"fault": "resetMidBody"}
// A "fault" (a name of connection_fault.h) may sit beside one of the others, whose answer it then
// cuts short; alone it cuts short an answer without content.
// "config" given as an object or answer applies to every call; given as an array, one element per
// call. When a list is used up, the simulator's defaults answer (see cloud_simulator.h).
#pragma once

#include <json/value.h>

#include <string>

#include "sandbox/lib/cloud_simulator.h"
#include "sandbox/lib/local_client_simulator.h"

namespace sandbox {

// Reads a JSON file; the error names the file and the parse problem.
bool ReadJsonFile(const std::string& path, Json::Value& value, std::string& error);

// Scripts `cloud` from the scenario. False with an error naming the offending member.
bool ApplyCloudScenario(const Json::Value& scenario, CloudSimulator& cloud, std::string& error);

// Local-client part of a scenario: options, then the scripted paths.
bool ReadLocalClientOptions(const Json::Value& scenario, LocalClientOptions& options,
                            std::string& error);
bool ApplyLocalClientScenario(const Json::Value& scenario, LocalClientSimulator& client,
                              std::string& error);

}  // namespace sandbox
