#include "corvane/agent/model/agent_timeline_step.h"

#include "hashing.h"
#include "json_read.h"

namespace corvane::agent {

using core::JSONObject;
using core::JSONValue;

std::string_view AgentTimelineStep::rawText(Status status) noexcept {
  switch (status) {
    case Status::running: return "running";
    case Status::completed: return "completed";
    case Status::error: return "error";
  }
  return "completed";
}

std::string_view AgentTimelineStep::rawText(Kind kind) noexcept {
  switch (kind) {
    case Kind::tool: return "tool";
    case Kind::agent: return "agent";
    case Kind::memory: return "memory";
    case Kind::status: return "status";
    case Kind::note: return "note";
  }
  return "tool";
}

std::optional<AgentTimelineStep::Status> AgentTimelineStep::parseStatus(std::string_view text) noexcept {
  for (Status s : {Status::running, Status::completed, Status::error}) {
    if (rawText(s) == text) return s;
  }
  return std::nullopt;
}

std::optional<AgentTimelineStep::Kind> AgentTimelineStep::parseKind(std::string_view text) noexcept {
  for (Kind k : {Kind::tool, Kind::agent, Kind::memory, Kind::status, Kind::note}) {
    if (rawText(k) == text) return k;
  }
  return std::nullopt;
}

JSONValue AgentTimelineStep::toJSON() const {
  JSONObject o{{"id", id}, {"label", label}, {"status", rawText(status)}, {"kind", rawText(kind)}};
  if (detail) o.set("detail", JSONValue(*detail));
  if (filePath) o.set("filePath", JSONValue(*filePath));
  return JSONValue(std::move(o));
}

AgentTimelineStep AgentTimelineStep::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "AgentTimelineStep");
  AgentTimelineStep step;
  step.id = r.string("id");
  step.label = r.optionalString("label").value_or(std::string());
  // Old and foreign records carry states we do not know; they still show.
  const auto statusText = value.string("status");
  step.status = (statusText ? parseStatus(*statusText) : std::nullopt).value_or(Status::completed);
  const auto kindText = value.string("kind");
  step.kind = (kindText ? parseKind(*kindText) : std::nullopt).value_or(Kind::tool);
  step.detail = r.optionalString("detail");
  step.filePath = r.optionalString("filePath");
  return step;
}

std::size_t AgentTimelineStep::hash() const noexcept {
  return detail::hashFields(id, label, status, kind, detail, filePath);
}

}  // namespace corvane::agent
