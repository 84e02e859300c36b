#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/admin_types.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class NativeAdminModel;

// A school's link to its administration system (Somtoday, eduV) as the
// backend keeps it: the link's callables, the Somtoday run history and the
// Somtoday settings in the school record. Platform administrators only
// ("super"); the school must be a published school of the tenant within
// the administrator's reach. Blocking; run on a worker. Refusals throw
// unavailable(); callable and database errors pass unchanged.

// One of the link's callables for the school, with "tenant" and "schoolId"
// set (over whatever the payload had there). The answer must be a map.
core::JSONValue callSyncFunction(NativeAdminModel& model, std::string_view name, const std::string& schoolId,
                                 core::JSONValue payload, std::stop_token stop = {});

// Up to 50 Somtoday runs of the school, newest first, starting after the
// run `after` (which must still exist), read from the server.
std::vector<AdminManagedRecord> loadSyncLogs(NativeAdminModel& model, const std::string& schoolId,
                                             const std::optional<std::string>& after, std::stop_token stop = {});

// Writes the four Somtoday settings under "somtodayConfig" of the school
// record, with the server time as "lastModifiedDate", in one transaction
// that refuses when a stored setting is no longer the one in `expected`
// (the record as the screen loaded it); other fields stay. Invalid
// settings are refused before anything is read. Afterwards the model's
// notice is `savedNotice` (the administration's "SOMTODAY.SETTINGS_SAVED").
void saveSomtodaySettings(NativeAdminModel& model, const core::JSONValue& values, const std::string& schoolId,
                          const backend::DocumentData& expected, const std::string& savedNotice,
                          std::stop_token stop = {});

}  // namespace corvane::app::admin
