#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/admin_tables.h"
#include "admin/model/native_admin_model.h"
#include "admin/values/insight_records.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The backend side of the usage, budget and logbook screens, over the
// administration model. Every refused precondition (access, a callable
// outside the lists, a malformed month or id) throws unavailable() before
// anything is sent; the access guard runs again after every answer and an
// answer that is not a map is refused. Blocking: run them on a job thread.

// "^[0-9]{4}-(0[1-9]|1[0-2])$".
bool isMonthKey(std::string_view text) noexcept;
// The key of the month `time` falls in, in UTC.
std::string monthKeyOf(std::chrono::system_clock::time_point time);
// The twelve month keys from the month of `now` (UTC) backwards.
std::vector<std::string> recentMonthKeys(std::chrono::system_clock::time_point now);

// The school budget callables ("getSchoolChatReport", "getSchoolBudgetReport",
// "saveSchoolBudget", "saveCostSettings", "acknowledgeBudgetAlerts",
// "saveBudgetAlertRecipients"): the payload with the model's "tenant", the
// month and, for a school, "schoolId" (a caller's "schoolId" is dropped for
// the whole organisation). Only the chat report outside the school edition
// without "super".
core::JSONValue callBudgetFunction(NativeAdminModel& model, const std::string& name, const std::string& month,
                                   const std::string& schoolID, const core::JSONValue& payload,
                                   std::stop_token stop = {});

// The platform's usage, cost, invoice and logbook callables, payload
// unchanged: "listAdminLogbook" for central platform staff; the others for
// administrators with "super" or "badmin", and all but the prepayment
// overview with "super". "getAllTenantsCosts" waits up to 600 seconds.
core::JSONValue callBillingFunction(NativeAdminModel& model, const std::string& name, const core::JSONValue& payload,
                                    std::stop_token stop = {});

// Is this model's user an administrator with the role "super"?
bool hasSuperAccess(const NativeAdminModel& model);
// Central platform staff: the central tenant with the role "super",
// "support" or "management".
bool isCentralPlatformStaff(const NativeAdminModel& model);

// The published tenants of the central database for "super" administrators:
// id = the tenant key, data with "scopeName" (its "titel", else the key);
// records without a valid key are left out; in natural order of their
// display names.
std::vector<NativeInsightRecord> loadTenantScopes(NativeAdminModel& model, std::stop_token stop = {});

// The measured usage rows of one tenant and month ("measurements"); the
// answer must say "invoiceSource" false. The tenant text has at most 150
// characters.
std::vector<core::JSONValue> loadUsageComparison(NativeAdminModel& model, const std::string& month,
                                                 const std::string& tenant, std::stop_token stop = {});
// The usage price records ("prices").
std::vector<core::JSONValue> loadUsagePrices(NativeAdminModel& model, std::stop_token stop = {});
// Saves one price from the editor's values; false (and no message) without
// "super" or for invalid values, false while the model is busy. Holds the
// model's busy flag and leaves its notice or error. Never throws.
bool saveUsagePrice(NativeAdminModel& model, const PriceFieldValues& values, std::stop_token stop = {});

// The signed-in user's own logbook entries of the last `hours` (1 to 168),
// newest first, at most 1000; each with "scopeName" (its "functieNaam" when
// a text, else the id) and "createdAt" (the creation time, whole seconds).
std::vector<NativeInsightRecord> loadOwnLogbook(NativeAdminModel& model, int hours, std::stop_token stop = {});
// One page of the system logbook ("listAdminLogbook"): the filters with
// "tenant" "default" and "cursor" (null for the first page).
core::JSONValue loadAdminLogbook(NativeAdminModel& model, const core::JSONValue& filters,
                                 const std::optional<core::JSONValue>& cursor, std::stop_token stop = {});

}  // namespace corvane::app::admin
