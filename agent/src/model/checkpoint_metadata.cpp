#include "corvane/agent/model/checkpoint_metadata.h"

#include "hashing.h"
#include "json_read.h"

namespace corvane::agent {

using core::JSONObject;
using core::JSONValue;

JSONValue CheckpointMetadata::toJSON() const {
  JSONObject o{{"threadId", threadId},
               {"runId", runId},
               {"modelIdentifier", modelIdentifier},
               {"agentRuntime", agentRuntime},
               {"status", status}};
  if (inputCheckpointId) o.set("inputCheckpointId", JSONValue(*inputCheckpointId));
  if (outputCheckpointId) o.set("outputCheckpointId", JSONValue(*outputCheckpointId));
  return JSONValue(std::move(o));
}

CheckpointMetadata CheckpointMetadata::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "CheckpointMetadata");
  return {.threadId = r.string("threadId"),
          .inputCheckpointId = r.optionalString("inputCheckpointId"),
          .outputCheckpointId = r.optionalString("outputCheckpointId"),
          .runId = r.string("runId"),
          .modelIdentifier = r.string("modelIdentifier"),
          .agentRuntime = r.string("agentRuntime"),
          .status = r.string("status")};
}

std::size_t CheckpointMetadata::hash() const noexcept {
  return detail::hashFields(threadId, inputCheckpointId, outputCheckpointId, runId,
                            modelIdentifier, agentRuntime, status);
}

}  // namespace corvane::agent
