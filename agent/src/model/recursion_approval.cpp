/*
 * Writes an approval to JSON, reads it back under the same four keys, and hashes it over those
 * four fields.
 */
#include "corvane/agent/model/recursion_approval.h"

#include "hashing.h"
#include "json_read.h"

namespace corvane::agent {

using core::JSONValue;

JSONValue RecursionApproval::toJSON() const {
  return JSONValue::object({{"checkpointId", checkpointId},
                            {"completedSteps", completedSteps},
                            {"additionalSteps", additionalSteps},
                            {"approvalCount", approvalCount}});
}

RecursionApproval RecursionApproval::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "RecursionApproval");
  // The values are assigned by position, so their order must match the struct's declaration; two
  // swapped integers would still compile.
  return {r.string("checkpointId"), r.integer("completedSteps"), r.integer("additionalSteps"),
          r.integer("approvalCount")};
}

std::size_t RecursionApproval::hash() const noexcept {
  return detail::hashFields(checkpointId, completedSteps, additionalSteps, approvalCount);
}

}  // namespace corvane::agent
