#pragma once

#include <optional>
#include <string>

#include "admin/policy/tools_catalog.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The rules of the remote MCP server editor, apart from the screen.
//
// The editor is opened for a token: an id (a fresh UUID for a new server,
// the row's identity for an existing one) and the entry it starts from
// (empty, a preset's "name"/"url"/"authType", or the stored entry).

// What the administrator typed. The secret itself stays with the screen;
// only whether one was typed matters here.
struct McpEditorFields {
  std::string name;
  std::string endpoint;
  std::string auth = "none";
  std::string header = "X-API-Key";
  std::string scopes;
  bool secretTyped = false;
};

// The names of a server: at most this many UTF-16 code units as typed.
inline constexpr int kMcpServerNameLimit = 200;

// The fields the editor starts with: "name", "url", "authType" (else
// "none") and the "requiredScopes" joined with ", "; header and secret keep
// their defaults.
McpEditorFields mcpEditorFields(const core::JSONValue& entry);

// True when saving only renames the stored remote entry: the entry has a
// stored remote form, no address and no secret were typed and the sign-in
// type is the entry's own ("none" when it has none).
bool mcpEditorKeepsRegistration(const core::JSONValue& entry, const McpEditorFields& fields);

// Whether Save may run: a name (trimmed) of at most kMcpServerNameLimit
// units as typed, then either a kept registration or an acceptable address
// (as typed) and, for "bearer" and "api-key", a secret.
bool mcpEditorCanSave(const core::JSONValue& entry, const McpEditorFields& fields);

// The entry a rename hands back: the stored remote form with the trimmed
// name; none when the entry has no stored remote form.
std::optional<core::JSONValue> renamedMcpServer(const core::JSONValue& entry, const std::string& name);

// The connector id a registration uses: the entry's text "connectorId",
// else the token's id (so a retry registers under the same id).
std::string mcpEditorConnectorId(const core::JSONValue& entry, const std::string& tokenId);

// A registered entry as the list keeps it: the edited entry's text "id"
// and a false "enabled" are taken over; nothing else.
core::JSONValue registeredMcpServer(core::JSONValue registered, const core::JSONValue& edited);

// The entry a preset opens the editor with: its "name", the template's
// "url" (else "") and "authType" (else "oauth").
core::JSONValue presetMcpServer(const NativeAdminToolsCatalog::Preset& preset);

}  // namespace corvane::app::admin
