// The identity and the stored remote form of connector and MCP server
// records.

#include "corvane/foundation/mcp_server_entries.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;
using foundation::connectorRecordID;
using foundation::normalizedRemoteMcpServer;

// Only a text counts as an id: the number 3 is passed over and "b" is used. With no usable text in
// either field the result is an empty string, not an error.
TEST(McpServerEntriesTest, TheIdentityIsTheIdThenTheConnectorId) {
  EXPECT_EQ(connectorRecordID(JSONValue::parse(R"({"id": "a", "connectorId": "b"})")), "a");
  EXPECT_EQ(connectorRecordID(JSONValue::parse(R"({"id": 3, "connectorId": "b"})")), "b");
  EXPECT_EQ(connectorRecordID(JSONValue::parse(R"({"id": null})")), "");
}

// Optional fields that are missing or of the wrong type get a default, while an unusable
// connectorId or a local transport refuses the whole entry.
TEST(McpServerEntriesTest, RemoteEntriesAreCleanedIntoTheStoredForm) {
  struct Case {
    const char* entry;
    const char* stored;  // nullptr: refused
  };
  // In the third case "SSE" is not "sse" and becomes "http", "no" is no boolean and becomes true,
  // and the name 5 becomes empty. In the second, a given environments map stays as it is, without
  // the missing keys being filled in, and the address and secret fall away.
  const Case cases[] = {
      {R"({"connectorId": "crm"})",
       R"({"id": "crm", "connectorId": "crm", "name": "", "transport": "http", "enabled": true,
           "environments": {"school": true, "corporate": true, "public": true}})"},
      {R"({"id": "x", "connectorId": "crm", "name": "CRM", "transport": "sse", "enabled": false,
           "environments": {"school": false}, "authType": "bearer", "timeout": 30, "url": "https://dropped",
           "secret": "dropped"})",
       R"({"id": "x", "connectorId": "crm", "name": "CRM", "transport": "sse", "enabled": false,
           "environments": {"school": false}, "authType": "bearer", "timeout": 30})"},
      {R"({"connectorId": "crm", "transport": "SSE", "enabled": "no", "name": 5})",
       R"({"id": "crm", "connectorId": "crm", "name": "", "transport": "http", "enabled": true,
           "environments": {"school": true, "corporate": true, "public": true}})"},
      {R"({"connectorId": "a/b"})", nullptr},
      {R"({"connectorId": ""})", nullptr},
      {R"({"connectorId": 7})", nullptr},
      {R"({"connectorId": "local", "transport": "stdio"})", nullptr},
      {R"({})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto stored = normalizedRemoteMcpServer(JSONValue::parse(c.entry));
    if (!c.stored) {
      EXPECT_FALSE(stored.has_value());
      // A refused entry has no value, so the comparison below must be skipped.
      continue;
    }
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, JSONValue::parse(c.stored)) << stored->jsonString();
  }
}

}  // namespace
}  // namespace corvane::app::admin
