/*
 * Forwards a request to one of a fixed list of backend functions, with the access guard run on
 * both sides of the call.
 */
#include "admin/monitoring/monitoring_calls.h"

#include <algorithm>

#include "admin/model/admin_types.h"
#include "admin/model/native_admin_model.h"
#include "admin/monitoring/monitoring_values.h"

namespace corvane::app::admin {

core::JSONValue callMonitoringFunction(NativeAdminModel& model, const std::string& name,
                                       const core::JSONValue& payload, std::stop_token stop) {
  if (std::find(kMonitoringFunctions.begin(), kMonitoringFunctions.end(), name) == kMonitoringFunctions.end())
    throw unavailable("not a monitoring function");
  model.ensureAccess(AccessLevel::teachers());
  core::JSONValue answer =
      model.services().call(name, monitoring::monitoringPayload(payload, model.tenantKey()), std::nullopt, stop);
  // The call blocks, so access may have changed meanwhile; when this guard throws, the answer
  // already received is not handed out.
  model.ensureAccess(AccessLevel::teachers());
  if (!answer.isObject()) throw unavailable("the monitoring function answered no map");
  return answer;
}

}  // namespace corvane::app::admin
