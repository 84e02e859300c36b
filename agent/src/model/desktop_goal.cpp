#include "corvane/agent/model/desktop_goal.h"

#include "json_read.h"

namespace corvane::agent {

using core::JSONObject;
using core::JSONValue;

std::string_view DesktopGoal::rawText(Status status) noexcept {
  switch (status) {
    case Status::active: return "active";
    case Status::paused: return "paused";
    case Status::achieved: return "achieved";
  }
  return "active";
}

std::optional<DesktopGoal::Status> DesktopGoal::parseStatus(std::string_view text) noexcept {
  for (Status s : {Status::active, Status::paused, Status::achieved}) {
    if (rawText(s) == text) return s;
  }
  return std::nullopt;
}

JSONValue DesktopGoal::toJSON() const {
  JSONValue::Array list;
  list.reserve(criteria.size());
  for (const DesktopGoalCriterion& c : criteria) {
    list.push_back(JSONValue::object({{"text", c.text}, {"met", c.met}}));
  }
  JSONObject o{{"chatId", chatId},
               {"text", text},
               {"criteria", JSONValue(std::move(list))},
               {"status", rawText(status)}};
  if (blockedReason) o.set("blockedReason", JSONValue(*blockedReason));
  if (updatedAt) o.set("updatedAt", JSONValue(*updatedAt));
  return JSONValue(std::move(o));
}

DesktopGoal DesktopGoal::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "DesktopGoal");
  DesktopGoal goal;
  goal.chatId = r.string("chatId");
  goal.text = r.string("text");
  for (const JSONValue& c : r.array("criteria")) {
    const detail::RecordReader cr(c, "DesktopGoalCriterion");
    goal.criteria.push_back({cr.string("text"), cr.boolean("met")});
  }
  const std::string statusText = r.string("status");
  const auto status = parseStatus(statusText);
  if (!status) r.fail(DecodeErrorCode::invalidValue, "status", "unknown status \"" + statusText + "\"");
  goal.status = *status;
  goal.blockedReason = r.optionalString("blockedReason");
  // Every key but "blockedReason" is required; a goal without its time is
  // not one this system stored.
  goal.updatedAt = r.integer("updatedAt");
  return goal;
}

}  // namespace corvane::agent
