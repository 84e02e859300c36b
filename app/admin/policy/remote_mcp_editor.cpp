/*
 * Turns a remote MCP server's entry into editor fields and decides what a save means.
 * mcpEditorKeepsRegistration separates a mere rename, answered by renamedMcpServer, from a
 * registration, whose id comes from mcpEditorConnectorId and whose result registeredMcpServer
 * completes from the edited entry. The functions share no state and leave the caller's entry
 * unchanged.
 */
#include "admin/policy/remote_mcp_editor.h"

#include <QString>

#include "admin/policy/ai_policy_operations.h"
#include "corvane/foundation/mcp_server_entries.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {

bool needsMcpSecret(const std::string& auth) { return auth == "bearer" || auth == "api-key"; }

}  // namespace

McpEditorFields mcpEditorFields(const JSONValue& entry) {
  McpEditorFields fields;
  fields.name = entry.string("name").value_or("");
  fields.endpoint = entry.string("url").value_or("");
  fields.auth = entry.string("authType").value_or("none");
  if (const auto* scopes = entry.member("requiredScopes"); scopes && scopes->isArray()) {
    for (const auto& scope : *scopes->arrayValue()) {
      // Elements that are not text are skipped without leaving a gap: ["a", 5, "b"] gives "a, b".
      if (!scope.isString()) continue;
      if (!fields.scopes.empty()) fields.scopes += ", ";
      fields.scopes += *scope.stringValue();
    }
  }
  return fields;
}

bool mcpEditorKeepsRegistration(const JSONValue& entry, const McpEditorFields& fields) {
  // The sign-in type is compared with the normalized form, not with the entry as passed in.
  const auto stored = foundation::normalizedRemoteMcpServer(entry);
  return stored && fields.endpoint.empty() && !fields.secretTyped &&
         fields.auth == stored->string("authType").value_or("none");
}

bool mcpEditorCanSave(const JSONValue& entry, const McpEditorFields& fields) {
  // A QString counts UTF-16 units where the std::string would count bytes. Surrounding spaces
  // count towards the limit, although a name of spaces alone is refused.
  const QString name = QString::fromStdString(fields.name);
  if (name.trimmed().isEmpty() || name.size() > kMcpServerNameLimit) return false;
  // Has to precede the checks below: a kept registration has an empty address and no typed secret,
  // so a "bearer" server could not be renamed otherwise.
  if (mcpEditorKeepsRegistration(entry, fields)) return true;
  if (!isAcceptableMcpAddress(fields.endpoint)) return false;
  return !needsMcpSecret(fields.auth) || fields.secretTyped;
}

std::optional<JSONValue> renamedMcpServer(const JSONValue& entry, const std::string& name) {
  auto stored = foundation::normalizedRemoteMcpServer(entry);
  if (stored) (*stored)["name"] = QString::fromStdString(name).trimmed().toStdString();
  return stored;
}

std::string mcpEditorConnectorId(const JSONValue& entry, const std::string& tokenId) {
  return entry.string("connectorId").value_or(tokenId);
}

JSONValue registeredMcpServer(JSONValue registered, const JSONValue& edited) {
  if (auto id = edited.string("id")) registered["id"] = *id;
  // Only an explicit false is carried over; a true or missing "enabled" leaves the registered
  // entry's own value.
  if (edited.flag("enabled") == std::optional<bool>(false)) registered["enabled"] = false;
  return registered;
}

JSONValue presetMcpServer(const NativeAdminToolsCatalog::Preset& preset) {
  // The template and each of its fields may be absent, so each is tested before it is read.
  const auto& form = preset.serverTemplate;
  return JSONValue::object({{"name", preset.name},
                            {"url", form && form->url ? *form->url : std::string()},
                            {"authType", form && form->authType ? *form->authType : std::string("oauth")}});
}

}  // namespace corvane::app::admin
