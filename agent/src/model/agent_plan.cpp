#include "corvane/agent/model/agent_plan.h"

#include "hashing.h"
#include "json_read.h"

namespace corvane::agent {

using core::JSONValue;

JSONValue AgentPlan::toJSON() const {
  return JSONValue::object({{"goal", goal},
                            {"steps", JSONValue(steps)},
                            {"successCriteria", JSONValue(successCriteria)},
                            {"risks", JSONValue(risks)},
                            {"status", status}});
}

AgentPlan AgentPlan::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "AgentPlan");
  return {r.string("goal"), r.stringList("steps"), r.stringList("successCriteria"),
          r.stringList("risks"), r.string("status")};
}

std::size_t AgentPlan::hash() const noexcept {
  return detail::hashFields(goal, steps, successCriteria, risks, status);
}

}  // namespace corvane::agent
