/*
 * Converts the list of configured MCP servers to and from JSON and keeps it in the runtime store
 * as a single setting. Writing goes from records to JSON, through the store's sealEncoded and then
 * base64; reading takes the same steps backwards. Decoding is strict: Reader throws a DecodeError
 * that names the record and key. A key added to one of the toJSON functions therefore needs its
 * counterpart in the matching reader, and lists stored earlier will lack it.
 */
#include "corvane/integrations/mcp/mcp_stored_list.h"

#include "corvane/agent/model/decode_error.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/base64.h"

namespace corvane::integrations {
namespace {

using agent::DecodeError;
using agent::DecodeErrorCode;
using core::JSONValue;

// Strict member reading for one record type.
class Reader {
 public:
  Reader(const JSONValue& value, const char* record) : value_(value), record_(record) {
    // Checked once here, so the member lookups below can rely on an object.
    if (!value.isObject())
      throw DecodeError(DecodeErrorCode::notAnObject, record_, "", std::string(record_) + " is not an object");
  }
  // Null counts as missing, so an absent key and a null one give the same missingKey error; a
  // value of another type gives wrongType instead.
  const JSONValue& required(const char* key) const {
    const JSONValue* member = value_.member(key);
    if (!member || member->isNull())
      throw DecodeError(DecodeErrorCode::missingKey, record_, key, std::string(record_) + " lacks " + key);
    return *member;
  }
  // Returns the error instead of throwing it, so the throw stays visible where the check fails.
  DecodeError wrong(const char* key) const {
    return DecodeError(DecodeErrorCode::wrongType, record_, key, std::string(record_) + " has a wrong " + key);
  }
  std::string text(const char* key) const {
    const auto* s = required(key).stringValue();
    if (!s) throw wrong(key);
    return *s;
  }
  // One element that is not a string refuses the whole array, while an empty array is accepted.
  std::vector<std::string> texts(const char* key) const {
    const auto* array = required(key).arrayValue();
    if (!array) throw wrong(key);
    std::vector<std::string> out;
    for (const auto& element : *array) {
      if (!element.stringValue()) throw wrong(key);
      out.push_back(*element.stringValue());
    }
    return out;
  }

 private:
  // Only a reference is kept, so the JSON value has to outlive the Reader.
  const JSONValue& value_;
  const char* record_;
};

JSONValue textArray(const std::vector<std::string>& values) {
  JSONValue::Array out;
  for (const auto& value : values) out.emplace_back(value);
  return JSONValue(std::move(out));
}

}  // namespace

// Writes all eight keys even when a list or env is empty, because serverConfigFromJSON refuses a
// record that lacks one.
JSONValue toJSON(const MCPServerConfig& config) {
  JSONValue::Object env;
  for (const auto& [key, value] : config.env) env.set(key, JSONValue(value));
  JSONValue::Object out;
  out.set("id", JSONValue(config.id));
  out.set("presetId", JSONValue(config.presetId));
  out.set("name", JSONValue(config.name));
  out.set("command", JSONValue(config.command));
  out.set("args", textArray(config.args));
  out.set("env", JSONValue(std::move(env)));
  out.set("filesystemScopes", textArray(config.filesystemScopes));
  out.set("capabilities", textArray(config.capabilities));
  return JSONValue(std::move(out));
}

MCPServerConfig serverConfigFromJSON(const JSONValue& value) {
  const Reader read(value, "MCPServerConfig");
  MCPServerConfig config;
  config.id = read.text("id");
  config.presetId = read.text("presetId");
  config.name = read.text("name");
  config.command = read.text("command");
  config.args = read.texts("args");
  const auto* env = read.required("env").objectValue();
  if (!env) throw read.wrong("env");
  for (const auto& [key, member] : *env) {
    // The error names "env" as a whole, not the variable at fault.
    if (!member.stringValue()) throw read.wrong("env");
    config.env[key] = *member.stringValue();
  }
  config.filesystemScopes = read.texts("filesystemScopes");
  config.capabilities = read.texts("capabilities");
  return config;
}

JSONValue toJSON(const MCPStoredServer& server) {
  JSONValue::Object out;
  out.set("config", toJSON(server.config));
  out.set("approvedAt", JSONValue(server.approvedAt));
  out.set("approvalFingerprint", JSONValue(server.approvalFingerprint));
  out.set("enabled", JSONValue(server.enabled));
  return JSONValue(std::move(out));
}

MCPStoredServer storedServerFromJSON(const JSONValue& value) {
  const Reader read(value, "MCPStoredServer");
  MCPStoredServer server;
  // A fault inside the config is reported under MCPServerConfig, since the nested call uses a
  // Reader of its own.
  server.config = serverConfigFromJSON(read.required("config"));
  server.approvedAt = read.text("approvedAt");
  server.approvalFingerprint = read.text("approvalFingerprint");
  const std::optional<bool> enabled = read.required("enabled").boolValue();
  // Tests whether a boolean was present, not its value: a stored false passes and leaves the
  // server disabled.
  if (!enabled) throw read.wrong("enabled");
  server.enabled = *enabled;
  return server;
}

JSONValue toJSON(const MCPStoredList& list) {
  JSONValue::Array servers;
  for (const auto& server : list.servers) servers.push_back(toJSON(server));
  JSONValue::Object out;
  out.set("version", JSONValue(list.version));
  out.set("servers", JSONValue(std::move(servers)));
  return JSONValue(std::move(out));
}

MCPStoredList storedListFromJSON(const JSONValue& value) {
  const Reader read(value, "MCPStoredList");
  MCPStoredList list;
  const auto version = read.required("version").intValue();
  if (!version) throw read.wrong("version");
  list.version = static_cast<int>(*version);
  const auto* servers = read.required("servers").arrayValue();
  if (!servers) throw read.wrong("servers");
  // One faulty server throws and so refuses the whole list; no partial list is returned.
  for (const auto& server : *servers) list.servers.push_back(storedServerFromJSON(server));
  return list;
}

// A setting that is absent or is not base64 reads as an empty list. Content that openDecoded
// yields no value for, or that breaks the record rules, throws instead, so a caller can tell a
// damaged list from one never saved.
std::vector<MCPStoredServer> MCPStoredList::read(agent::RuntimeStore& store) {
  const std::optional<std::string> text = store.setting(kSettingKey);
  if (!text) return {};
  const std::optional<core::Bytes> bytes = core::base64Decode(*text);
  if (!bytes) return {};
  const std::optional<JSONValue> value = store.openDecoded(*bytes);
  if (!value) throw DecodeError(DecodeErrorCode::notAnObject, "MCPStoredList", "", "MCPStoredList is not JSON text");
  return storedListFromJSON(*value).servers;
}

// The setting holds the complete list, so a caller that changes one server has to pass the others
// along too.
void MCPStoredList::write(agent::RuntimeStore& store, const std::vector<MCPStoredServer>& servers) {
  const MCPStoredList list{kVersion, servers};
  store.setSetting(kSettingKey, core::base64Encode(store.sealEncoded(toJSON(list))));
}

}  // namespace corvane::integrations
