// The rules of the remote MCP server editor: when Save may run, when a save
// only renames, and what a registration hands back.

#include "admin/policy/remote_mcp_editor.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// The shared stored entry for the save, rename and registration tests. Its id and connectorId
// differ on purpose, so a mix-up of the two shows, and it is switched off, so a lost off switch
// shows as well. It has no url, so the rename cases leave the address empty.
const char* const kStored =
    R"({"id": "row-1", "connectorId": "c-1", "name": "CRM", "transport": "http", "authType": "bearer",
        "enabled": false, "environments": {"school": true}, "timeout": 30})";

// Repeats whole byte sequences, so a multi-byte character stays intact. A count of zero or less
// gives an empty string.
std::string repeated(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

TEST(RemoteMcpEditorTest, TheEditorStartsFromTheEntry) {
  const auto fields = mcpEditorFields(
      JSONValue::parse(R"({"name": "Notion", "url": "https://mcp.notion.com/mcp", "authType": "oauth",
                           "requiredScopes": ["read", 3, "write"]})"));
  EXPECT_EQ(fields.name, "Notion");
  EXPECT_EQ(fields.endpoint, "https://mcp.notion.com/mcp");
  EXPECT_EQ(fields.auth, "oauth");
  // The number 3 between the two scopes is skipped rather than turned into text, and the remaining
  // strings are joined with a comma and a space.
  EXPECT_EQ(fields.scopes, "read, write");
  // The header name is filled in even though this entry signs in with oauth and names no header.
  EXPECT_EQ(fields.header, "X-API-Key");
  // An empty object stands for a new server: the sign-in falls back to "none" and the text fields
  // stay empty.
  const auto blank = mcpEditorFields(JSONValue::object());
  EXPECT_EQ(blank.auth, "none");
  EXPECT_TRUE(blank.name.empty() && blank.endpoint.empty() && blank.scopes.empty());
}

TEST(RemoteMcpEditorTest, SaveNeedsANameOfAtMostTwoHundredUtf16UnitsAndAnAcceptableRegistration) {
  struct Case {
    const char* label;
    const char* entry;
    McpEditorFields fields;
    // The two expectations are independent: a 201-unit rename still keeps the registration, yet it
    // can't be saved.
    bool canSave;
    bool keeps;
  };
  // Tells the possible ways of counting apart: 100 of these are 400 bytes but 200 units, so a byte
  // count would wrongly refuse them, while 101 are 202 units, so a code point count would wrongly
  // accept them.
  const std::string two = "\xF0\x9F\x98\x80";  // one emoji: two UTF-16 units, four bytes
  const Case cases[] = {
      {"200 units", "{}", {std::string(200, 'a'), "https://crm.example/mcp", "none", "", "", false}, true, false},
      {"201 units", "{}", {std::string(201, 'a'), "https://crm.example/mcp", "none", "", "", false}, false, false},
      {"100 emoji are 200 units", "{}", {repeated(two, 100), "https://crm.example/mcp", "none", "", "", false}, true, false},
      {"101 emoji are 202 units", "{}", {repeated(two, 101), "https://crm.example/mcp", "none", "", "", false}, false, false},
      {"spaces only", "{}", {"   ", "https://crm.example/mcp", "none", "", "", false}, false, false},
      {"capital scheme", "{}", {"CRM", "HTTPS://crm.example/mcp", "none", "", "", false}, true, false},
      {"plain http", "{}", {"CRM", "http://crm.example/mcp", "none", "", "", false}, false, false},
      {"user in the address", "{}", {"CRM", "https://me@crm.example/mcp", "none", "", "", false}, false, false},
      {"fragment", "{}", {"CRM", "https://crm.example/mcp#x", "none", "", "", false}, false, false},
      {"no host", "{}", {"CRM", "https://", "none", "", "", false}, false, false},
      {"bearer without secret", "{}", {"CRM", "https://crm.example/mcp", "bearer", "", "", false}, false, false},
      {"bearer with secret", "{}", {"CRM", "https://crm.example/mcp", "bearer", "", "", true}, true, false},
      {"api-key without secret", "{}", {"CRM", "https://crm.example/mcp", "api-key", "", "", false}, false, false},
      {"rename keeps the registration", kStored, {"CRM 2", "", "bearer", "", "", false}, true, true},
      {"rename past the limit", kStored, {std::string(201, 'a'), "", "bearer", "", "", false}, false, true},
      {"another type needs the address", kStored, {"CRM", "", "oauth", "", "", false}, false, false},
      {"a typed secret registers again", kStored, {"CRM", "", "bearer", "", "", true}, false, false},
      {"a typed address registers again", kStored, {"CRM", "https://crm.example/v2", "bearer", "", "", false}, false, false},
      {"unknown stored type renamed", R"({"connectorId": "c", "authType": "magic"})", {"X", "", "magic", "", "", false}, true, true},
      {"a local entry never keeps", R"({"id": "l", "connectorId": "c", "transport": "stdio"})", {"X", "", "none", "", "", false}, false, false},
      {"an entry without connector id", R"({"id": "x", "authType": "none"})", {"X", "", "none", "", "", false}, false, false},
  };
  // Both functions get the same entry and fields. The label names the failing row, and EXPECT lets
  // the remaining rows still run.
  for (const auto& c : cases) {
    const JSONValue entry = JSONValue::parse(c.entry);
    EXPECT_EQ(mcpEditorCanSave(entry, c.fields), c.canSave) << c.label;
    EXPECT_EQ(mcpEditorKeepsRegistration(entry, c.fields), c.keeps) << c.label;
  }
}

TEST(RemoteMcpEditorTest, ARenameKeepsEverythingOfTheStoredFormButTheName) {
  // The blanks and the newline around the typed name are trimmed, so "CRM 2" is what gets stored.
  const auto renamed = renamedMcpServer(JSONValue::parse(kStored), "  CRM 2 \n");
  // Has to be an ASSERT, because the next check dereferences the optional.
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(*renamed, JSONValue::parse(R"({"id": "row-1", "connectorId": "c-1", "name": "CRM 2", "transport": "http",
                                          "enabled": false, "environments": {"school": true}, "authType": "bearer",
                                          "timeout": 30})"));
  // An entry with neither id nor connectorId yields no value instead of a partly filled form.
  EXPECT_FALSE(renamedMcpServer(JSONValue::parse(R"({"name": "no id"})"), "x").has_value());
}

TEST(RemoteMcpEditorTest, ARegistrationReusesTheConnectorIdAndKeepsTheRowsIdAndItsOffSwitch) {
  const JSONValue stored = JSONValue::parse(kStored);
  // The stored connectorId wins over the fresh token passed as second argument. The token is used
  // only when the stored one is missing or, like the number 4 below, not a string.
  EXPECT_EQ(mcpEditorConnectorId(stored, "TOKEN"), "c-1");
  EXPECT_EQ(mcpEditorConnectorId(JSONValue::object(), "TOKEN"), "TOKEN");
  EXPECT_EQ(mcpEditorConnectorId(JSONValue::parse(R"({"connectorId": 4})"), "TOKEN"), "TOKEN");

  // This result carries the connector id as its row id and is switched on, so both values must be
  // replaced from the stored entry. Without that, the edit would change the row's id and turn a
  // disabled server back on.
  const JSONValue registered = JSONValue::parse(
      R"({"id": "c-1", "connectorId": "c-1", "name": "CRM", "transport": "http", "authType": "oauth", "enabled": true})");
  const JSONValue kept = registeredMcpServer(registered, stored);
  EXPECT_EQ(kept.string("id"), std::optional<std::string>("row-1"));
  EXPECT_EQ(kept.flag("enabled"), std::optional<bool>(false));
  EXPECT_EQ(kept.member("timeout"), nullptr);  // only the id and the off switch are taken over
  // With no stored id and the switch on there is nothing to carry over, so the registration comes
  // back unchanged, with its own id "c-1".
  EXPECT_EQ(registeredMcpServer(registered, JSONValue::parse(R"({"enabled": true})")), registered);
}

TEST(RemoteMcpEditorTest, APresetOpensWithItsNameAddressAndSignIn) {
  NativeAdminToolsCatalog::Preset zapier{"zapier", "Zapier", NativeAdminToolsCatalog::Template{"https://z.example", "bearer"}};
  EXPECT_EQ(presetMcpServer(zapier),
            JSONValue::parse(R"({"name": "Zapier", "url": "https://z.example", "authType": "bearer"})"));
  // Without a template the url is still present as an empty string, and the sign-in becomes oauth,
  // unlike the "none" the editor picks for an entry that has no authType.
  NativeAdminToolsCatalog::Preset custom{"custom", "Eigen", std::nullopt};
  EXPECT_EQ(presetMcpServer(custom), JSONValue::parse(R"({"name": "Eigen", "url": "", "authType": "oauth"})"));
  // A template that has an address but no sign-in type falls back to oauth too.
  NativeAdminToolsCatalog::Preset urlOnly{"u", "U", NativeAdminToolsCatalog::Template{"https://u.example", std::nullopt}};
  EXPECT_EQ(presetMcpServer(urlOnly).string("authType"), std::optional<std::string>("oauth"));
}

}  // namespace
}  // namespace corvane::app::admin
