#pragma once

#include <array>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class NativeAdminModel;

// The alert and weekly report functions the administration's monitoring
// screens may call, in this order.
inline constexpr std::array<std::string_view, 5> kMonitoringFunctions{
    "listAiAlerts", "getAiAlert", "updateAiAlert", "bulkUpdateAiAlerts", "listWeeklyAiReports"};

// Calls one of kMonitoringFunctions for the administration: the guard at
// the administrator-or-teacher level before and after the call, the
// payload sent with "tenant" (the model's tenant key) and "env"
// ("production") over whatever the caller put there. Throws unavailable()
// for another name (before anything else) and for an answer that is no
// map; the guard's and the backend's errors pass unchanged. Leaves the
// model's busy flag and messages to the caller. Blocking.
core::JSONValue callMonitoringFunction(NativeAdminModel& model, const std::string& name,
                                       const core::JSONValue& payload, std::stop_token stop = {});

}  // namespace corvane::app::admin
