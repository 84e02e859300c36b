/*
 * Turns a tool call into the stored record form and back, and derives two comparison values from
 * it: a text signature and a hash.
 */
#include "corvane/agent/model/tool_call.h"

#include "hashing.h"
#include "json_read.h"

namespace corvane::agent {

using core::JSONValue;

// The id is left out, so two calls with equal name and arguments share a signature.
std::string ToolCall::signature() const {
  return JSONValue::array({JSONValue(name), args}).jsonString(false);
}

JSONValue ToolCall::toRecord() const {
  return JSONValue::object({{"id", id}, {"name", name}, {"args", args}});
}

ToolCall ToolCall::fromRecord(const JSONValue& value) {
  const detail::RecordReader r(value, "ToolCall");
  return {r.string("id"), r.string("name"), r.value("args")};
}

std::size_t ToolCall::hash() const noexcept { return detail::hashFields(id, name, args); }

}  // namespace corvane::agent
