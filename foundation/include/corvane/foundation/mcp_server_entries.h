#pragma once

#include <optional>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::foundation {

// The records of connectors and MCP servers as the tenant record and the
// user's settings store them ("mcpServers" entries). The user's connection
// settings, the agent host and the administration identify and clean them
// by these rules.

// The identity of a connector or server record: its "id" text, else its
// "connectorId" text, else the empty text.
inline std::string connectorRecordID(const core::JSONValue& entry) {
  if (auto id = entry.string("id")) return *id;
  return entry.string("connectorId").value_or("");
}

// The stored form of a remote server entry, or none for an entry without a
// usable connector id (missing, not text, empty or holding "/") or one that
// runs on the user's machine ("transport" "stdio"): "id" (the entry's text
// "id", else the connector id), "connectorId", "name" (text, else empty),
// "transport" ("sse" for exactly "sse", else "http"), "enabled" (the
// entry's Bool, else true), "environments" (the entry's value, else every
// edition on), then "description", "authType", "timeout" and "maxRetries"
// as given when present. Every other key is dropped.
inline std::optional<core::JSONValue> normalizedRemoteMcpServer(const core::JSONValue& entry) {
  if (!entry.isObject() || entry.objectValue()->empty()) return std::nullopt;
  const auto* connector = entry.member("connectorId");
  if (!connector || !connector->isString()) return std::nullopt;
  const std::string& connectorId = *connector->stringValue();
  if (connectorId.empty() || connectorId.find('/') != std::string::npos) return std::nullopt;
  const auto* transport = entry.member("transport");
  if (transport && transport->isString() && *transport->stringValue() == "stdio") return std::nullopt;

  core::JSONValue out = core::JSONValue::object();
  out["id"] = entry.string("id").value_or(connectorId);
  out["connectorId"] = connectorId;
  out["name"] = entry.string("name").value_or("");
  out["transport"] = transport && transport->isString() && *transport->stringValue() == "sse" ? "sse" : "http";
  const auto* enabled = entry.member("enabled");
  out["enabled"] = enabled && enabled->isBool() ? *enabled->boolValue() : true;
  if (const auto* environments = entry.member("environments")) {
    out["environments"] = *environments;
  } else {
    out["environments"] = core::JSONValue::object({{"school", true}, {"corporate", true}, {"public", true}});
  }
  for (const char* key : {"description", "authType", "timeout", "maxRetries"})
    if (const auto* value = entry.member(key)) out[key] = *value;
  return out;
}

}  // namespace corvane::foundation
