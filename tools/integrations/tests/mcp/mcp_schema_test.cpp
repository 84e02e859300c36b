/*
 * Checks how a tool's input schema, as a server lists it, is turned into the parameter schema
 * handed to the model. The schema text is parsed into an OrderedJSON, normalizedToolSchema gives
 * it an object form and replaces local "$ref" entries by their definitions, and the result is
 * compared with expected JSON. The definition tables disappear when no reference is left
 * unresolved and stay when one still needs them. Small cases pin down single rules, and a table of
 * realistic schemas then runs them together.
 */
#include <gtest/gtest.h>

#include "corvane/integrations/mcp/mcp_schema.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

// Parses the text first, so it must be valid JSON; a tool without any schema is tested by passing
// std::nullopt directly.
JSONValue normalized(const char* schema) { return normalizedToolSchema(OrderedJSON::parse(schema)); }

TEST(MCPSchema, TopLevelBecomesAnObjectSchema) {
  const JSONValue empty = JSONValue::parse(R"({"type":"object","properties":{}})");
  EXPECT_EQ(normalizedToolSchema(std::nullopt), empty);
  EXPECT_EQ(normalized("[1]"), empty);
  EXPECT_EQ(normalized(R"("text")"), empty);
  EXPECT_EQ(normalized(R"({"type":"object"})"), empty);
  EXPECT_EQ(normalized(R"({"properties":{"a":{}}})"), JSONValue::parse(R"({"type":"object","properties":{"a":{}}})"));
  // A type that is already there is kept even when it is not "object"; just the missing
  // "properties" is added.
  EXPECT_EQ(normalized(R"({"type":"array"})"), JSONValue::parse(R"({"type":"array","properties":{}})"));
}

TEST(MCPSchema, ReferencesAreReplacedAndTheirDefinitionsDropped) {
  // The referring object's own members win over the definition's: "description" ends as "mine"
  // while "type" comes from Name. Since nothing refers to "$defs" any more, the table goes too.
  EXPECT_EQ(normalized(R"({"type":"object","properties":{"n":{"$ref":"#/$defs/Name","description":"mine"}},
                          "$defs":{"Name":{"type":"string","description":"theirs"}}})"),
            JSONValue::parse(R"({"type":"object","properties":{"n":{"type":"string","description":"mine"}}})"));
  // One name in both tables: "$defs" wins.
  EXPECT_EQ(normalized(R"({"properties":{"n":{"$ref":"#/definitions/X"}},"$defs":{"X":{"type":"string"}},
                          "definitions":{"X":{"type":"number"}}})"),
            JSONValue::parse(R"({"type":"object","properties":{"n":{"type":"string"}}})"));
  // A definition that is itself only a reference brings it along unfollowed.
  EXPECT_EQ(normalized(R"({"properties":{"a":{"$ref":"#/$defs/A"}},"$defs":{"A":{"$ref":"#/$defs/B"},"B":{"type":"string"}}})"),
            JSONValue::parse(R"({"type":"object","properties":{"a":{"$ref":"#/$defs/B"}}})"));
}

TEST(MCPSchema, UnresolvedReferencesKeepTheDefinitions) {
  // Recursive: replaced once, the inner reference stays, the table returns.
  const JSONValue recursive = normalized(
      R"({"properties":{"t":{"$ref":"#/$defs/Node"}},"$defs":{"Node":{"type":"object","properties":{"next":{"$ref":"#/$defs/Node"}}}}})");
  // The path walks into the one replaced copy of Node, under "t", and finds its "next" still a
  // plain reference. Replacing that as well would never end.
  EXPECT_EQ(*recursive.member("properties")->member("t")->member("properties")->member("next"),
            JSONValue::parse(R"({"$ref":"#/$defs/Node"})"));
  EXPECT_TRUE(recursive.member("$defs"));
  // The raw literals include the JSON quotes, so each value can be put straight after "$ref":
  // below. The three are a missing name, a path outside the definition tables and another
  // document; each stays in place and keeps "definitions" alive, although Y itself is never used.
  for (const char* ref : {R"("#/$defs/Missing")", R"("#/properties/x")", R"("other.json#/a")"}) {
    const JSONValue result = normalized(
        (std::string(R"({"properties":{"x":{"$ref":)") + ref + R"(}},"definitions":{"Y":{}}})").c_str());
    EXPECT_TRUE(result.member("definitions")) << ref;
    EXPECT_TRUE(result.member("properties")->member("x")->member("$ref")) << ref;
  }
  // A reference that is not a text changes nothing and marks nothing.
  const JSONValue numeric = normalized(R"({"properties":{"x":{"$ref":5}},"$defs":{"Y":{}}})");
  // The table is dropped here because a numeric "$ref" does not count as an unresolved reference.
  EXPECT_FALSE(numeric.member("$defs"));
  EXPECT_EQ(*numeric.member("properties")->member("x"), JSONValue::parse(R"({"$ref":5})"));
}

TEST(MCPSchema, ChainsAreReplacedThirtyTwoDeep) {
  std::string defs;
  // Builds D0 to D32, each with a "next" that refers to the following definition, so D0 points to
  // D1 and D32 to D33. D33 is added after the loop as a plain string that ends the chain. The
  // chain is therefore longer than the limit under test, and no definition refers back to an
  // earlier one, so recursion cannot be what stops the replacing.
  for (int i = 0; i < 33; ++i) {
    if (i) defs += ",";
    defs += "\"D" + std::to_string(i) + "\":{\"properties\":{\"next\":{\"$ref\":\"#/$defs/D" + std::to_string(i + 1) + "\"}}}";
  }
  defs += ",\"D33\":{\"type\":\"string\"}";
  const JSONValue result = normalized(("{\"properties\":{\"x\":{\"$ref\":\"#/$defs/D0\"}},\"$defs\":{" + defs + "}}").c_str());
  const JSONValue* level = result.member("properties")->member("x");
  int depth = 0;
  // Steps down through the replaced copies until a reference is left. "x" holds D0 at depth 0, its
  // "next" holds D1 at depth 1, and so on to D31; the 32nd step lands on the untouched reference
  // to D32.
  while (level && !level->member("$ref")) {
    level = level->member("properties")->member("next");
    ++depth;
  }
  EXPECT_EQ(depth, 32);
  // The loop also ends when a level is missing, and the pointer is dereferenced on the next line.
  ASSERT_TRUE(level);
  EXPECT_EQ(*level->member("$ref"), JSONValue("#/$defs/D32"));
  EXPECT_TRUE(result.member("$defs"));
}

// The name becomes part of the test's name through the lambda at the end of the instantiation, so
// it must be unique and made of characters GoogleTest accepts there, such as letters and digits.
struct RealSchemaCase {
  const char* name;
  const char* schema;    // as a server lists it
  const char* expected;  // the parameters the model gets
};

class MCPRealSchemas : public ::testing::TestWithParam<RealSchemaCase> {};

// Both sides are parsed before they are compared, so spacing in the literals does not matter. In
// PythonNestedModels the replacing goes on inside a definition: "task" becomes Task, whose
// "priority" becomes Priority with the local "default" of "low" added. In RecursiveTree "root" is
// opened once and "$defs" stays for the inner "children" reference.
TEST_P(MCPRealSchemas, NormaliseAsExpected) {
  EXPECT_EQ(normalized(GetParam().schema), JSONValue::parse(GetParam().expected));
}

// Shapes that common server kits produce: draft-07 schemas with "$schema" and
// "additionalProperties" from TypeScript servers, "$defs" with titles,
// nullable unions and defaults from Python servers, draft-04 "definitions",
// references into the schema's own properties (left as they are) and
// recursive trees.
INSTANTIATE_TEST_SUITE_P(
    Servers, MCPRealSchemas,
    ::testing::Values(
        RealSchemaCase{"TypeScriptReadFile",
                       R"({"type":"object","properties":{"path":{"type":"string"},"tail":{"type":"number","description":"If provided, returns only the last N lines of the file"}},"required":["path"],"additionalProperties":false,"$schema":"http://json-schema.org/draft-07/schema#"})",
                       R"({"type":"object","properties":{"path":{"type":"string"},"tail":{"type":"number","description":"If provided, returns only the last N lines of the file"}},"required":["path"],"additionalProperties":false,"$schema":"http://json-schema.org/draft-07/schema#"})"},
        RealSchemaCase{"TypeScriptNoArguments", R"({"type":"object","properties":{},"required":[]})",
                       R"({"type":"object","properties":{},"required":[]})"},
        RealSchemaCase{"PythonNestedModels",
                       R"({"$defs":{"Priority":{"enum":["low","high"],"title":"Priority","type":"string"},"Task":{"properties":{"title":{"title":"Title","type":"string"},"priority":{"$ref":"#/$defs/Priority","default":"low"}},"required":["title"],"title":"Task","type":"object"}},"properties":{"task":{"$ref":"#/$defs/Task"},"notes":{"anyOf":[{"type":"string"},{"type":"null"}],"default":null,"title":"Notes"}},"required":["task"],"title":"add_taskArguments","type":"object"})",
                       R"({"properties":{"task":{"properties":{"title":{"title":"Title","type":"string"},"priority":{"enum":["low","high"],"title":"Priority","type":"string","default":"low"}},"required":["title"],"title":"Task","type":"object"},"notes":{"anyOf":[{"type":"string"},{"type":"null"}],"default":null,"title":"Notes"}},"required":["task"],"title":"add_taskArguments","type":"object"})"},
        RealSchemaCase{"PythonListOfModels",
                       R"({"$defs":{"Edit":{"properties":{"oldText":{"type":"string"},"newText":{"type":"string"}},"required":["oldText","newText"],"type":"object"}},"properties":{"edits":{"items":{"$ref":"#/$defs/Edit"},"type":"array"}},"title":"edit_fileArguments"})",
                       R"({"properties":{"edits":{"items":{"properties":{"oldText":{"type":"string"},"newText":{"type":"string"}},"required":["oldText","newText"],"type":"object"},"type":"array"}},"title":"edit_fileArguments","type":"object"})"},
        RealSchemaCase{"DraftFourDefinitions",
                       R"({"type":"object","definitions":{"Point":{"type":"object","properties":{"x":{"type":"number"},"y":{"type":"number"}},"description":"A point"}},"properties":{"from":{"$ref":"#/definitions/Point"},"to":{"$ref":"#/definitions/Point","description":"End"}}})",
                       R"({"type":"object","properties":{"from":{"type":"object","properties":{"x":{"type":"number"},"y":{"type":"number"}},"description":"A point"},"to":{"type":"object","properties":{"x":{"type":"number"},"y":{"type":"number"}},"description":"End"}}})"},
        RealSchemaCase{"ReferenceIntoOwnProperties",
                       R"({"type":"object","properties":{"source":{"type":"string","minLength":1},"destination":{"$ref":"#/properties/source"}},"required":["source","destination"]})",
                       R"({"type":"object","properties":{"source":{"type":"string","minLength":1},"destination":{"$ref":"#/properties/source"}},"required":["source","destination"]})"},
        RealSchemaCase{"RecursiveTree",
                       R"({"$defs":{"Node":{"properties":{"name":{"type":"string"},"children":{"items":{"$ref":"#/$defs/Node"},"type":"array"}},"type":"object"}},"properties":{"root":{"$ref":"#/$defs/Node"}},"type":"object"})",
                       R"({"$defs":{"Node":{"properties":{"name":{"type":"string"},"children":{"items":{"$ref":"#/$defs/Node"},"type":"array"}},"type":"object"}},"properties":{"root":{"properties":{"name":{"type":"string"},"children":{"items":{"$ref":"#/$defs/Node"},"type":"array"}},"type":"object"}},"type":"object"})"}),
    [](const ::testing::TestParamInfo<RealSchemaCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvane::integrations
