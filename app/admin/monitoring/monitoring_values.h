#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::app::monitoring {

// The values of the monitoring screens (AI alerts, weekly reports): who may
// see them, what every backend request carries, how alert replies are read
// and how alert fields are named and ranked. Plain C++; any thread.

inline constexpr std::array<std::string_view, 5> kAlertStatuses{"open", "gezien", "in_behandeling", "afgehandeld",
                                                                "vals_positief"};
inline constexpr std::array<std::string_view, 4> kAlertSeverities{"laag", "middel", "hoog", "urgent"};
// The filter value that asks for every status or severity.
inline constexpr std::string_view kAllFilter = "alle";
inline constexpr std::size_t kAlertListLimit = 200;
inline constexpr std::size_t kBulkStatusLimit = 200;
inline constexpr double kMonitoringTimeoutSeconds = 60;

// One alert as listed: its id and the whole backend record.
struct AlertRecord {
  std::string id;
  core::JSONValue data = core::JSONValue::object();
  friend bool operator==(const AlertRecord&, const AlertRecord&) = default;
};

// Only the school edition monitors; there an administrator ("admin",
// "badmin", "super") or an employee who teaches.
bool canViewMonitoring(foundation::DesktopBrand edition, const std::vector<std::string>& roles, bool isDocent);

// The request of a monitoring function: the caller's data with "tenant"
// and "env" = "production" set over whatever it held.
core::JSONValue monitoringPayload(const core::JSONValue& data, std::string_view tenant);

// The alerts of a "listAiAlerts" reply, in reply order. Throws
// FileFailure unavailable, and gives no partial list, when "alerts" is no
// list or an element is no map, or has no non-empty text "id", or one
// already seen in the reply.
std::vector<AlertRecord> alertRecords(const core::JSONValue& reply);

// "laag" 0, "middel" 1, "hoog" 2, "urgent" 3, anything else -1.
std::int64_t alertSeverityRank(const core::JSONValue& record);
// The catalogue key of a status ("ADMIN.AI_ALERTS.STATUS." + upper case),
// "" for the empty status.
std::string alertStatusKey(std::string_view status);
// The catalogue key of a severity; outside the list that of "laag".
std::string alertSeverityKey(std::string_view severity);

// Whether every alert may take `status` (true for none).
bool alertsTransitionAllowed(const std::vector<AlertRecord>& alerts, std::string_view status);

// The scope cell of the table: school and group name, empty ones left out,
// joined with " / ".
std::string alertScopeCell(const core::JSONValue& record);
// The scope row of the detail: the school part (name, else id, else "—"),
// " / ", the group part likewise.
std::string alertScopeDetail(const core::JSONValue& record);
// The user row: "userEmail" when not empty, else "uid".
std::string alertUser(const core::JSONValue& record);
// "matchedKeywords" joined with ", " when it is a list of texts, else "".
std::string alertMatches(const core::JSONValue& record);
// The reason of "analysis", with " (87 %)" when it has a confidence;
// `percent` formats the confidence (0.87) in the user's locale.
std::string alertAnalysis(const core::JSONValue& record, const std::string& percent);

}  // namespace corvane::app::monitoring
