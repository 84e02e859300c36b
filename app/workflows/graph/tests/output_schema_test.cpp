/*
 * Checks how an output field travels between its stored text and its editable form, and how a list
 * of such fields becomes the output keys of an evaluate step. Stored text goes in through
 * SchemaField::fromStored and comes out through storedValue, while fields built with added have no
 * stored text behind them and are written from their type and values. encodeEvaluateOutput then
 * combines fields with an existing config. Schemas are compared as JSON text, so the order of
 * their keys is part of what is checked.
 */
#include "workflows/graph/output_schema.h"

#include <gtest/gtest.h>

namespace corvane::workflows {
namespace {

using core::JSONObject;
using core::JSONValue;

SchemaField added(std::string name, std::string type, std::string values = {}) {
  SchemaField f;
  f.name = std::move(name);
  f.type = std::move(type);
  f.values = std::move(values);
  return f;
}

TEST(OutputSchema, ReadsStoredEntries) {
  struct Case {
    JSONValue stored;
    std::string type;
    std::string values;
  } cases[] = {
      {JSONValue("z.string()"), "string", ""},
      {JSONValue(" number "), "number", ""},
      {JSONValue("z.boolean()"), "boolean", ""},
      {JSONValue("z.enum(['low', \"high\",,  'mid' ])"), "enum", "low, high, mid"},
      {JSONValue("z.string().min(3)"), "custom", ""},
      {JSONValue("z.string()\n"), "custom", ""},  // a line break is not trimmed
      {JSONValue::object({{"type", "string"}}), "custom", ""},
  };
  // The enum row shows why both directions matter: its values read as "low, high, mid", without
  // the doubled comma and mixed quotes, yet storedValue still returns the text exactly as it was
  // stored.
  for (const auto& c : cases) {
    const SchemaField f = SchemaField::fromStored("x", c.stored);
    EXPECT_EQ(f.type, c.type) << c.stored.jsonString();
    EXPECT_EQ(f.values, c.values) << c.stored.jsonString();
    EXPECT_EQ(f.storedValue(), c.stored) << "an untouched field is written as stored";
  }
}

TEST(OutputSchema, WritesEditedFields) {
  // Changing the type to number and back keeps the stored expression available. The detour through
  // enum also changes values to "a", and after that custom yields z.string() instead of the old
  // expression.
  SchemaField custom = SchemaField::fromStored("c", JSONValue("z.string().min(3)"));
  custom.type = "number";
  EXPECT_EQ(custom.storedValue(), JSONValue("z.number()"));
  custom.type = "custom";
  EXPECT_EQ(custom.storedValue(), JSONValue("z.string().min(3)"));
  custom.type = "enum";
  custom.values = "a";
  custom.type = "custom";
  EXPECT_EQ(custom.storedValue(), JSONValue("z.string()"));
  // The text splits at its commas into " x ", " ", "y" and "", which are trimmed, and the blank
  // ones are dropped; if none is left, the enum is written with an empty list.
  EXPECT_EQ(added("e", "enum", " x , ,y,").storedValue(), JSONValue("z.enum(['x', 'y'])"));
  EXPECT_EQ(added("e", "enum", " , ").storedValue(), JSONValue("z.enum([])"));
}

TEST(OutputSchema, EncodesTheContractOfAnEvaluateStep) {
  // New fields b and a: the schema and the contract's sorted required keys.
  const JSONObject made = encodeEvaluateOutput(JSONObject{{"systemPrompt", "P"}}, "structured_json",
                                               {added("b", "string"), added(" a ", "enum", "x, y"), added("  ", "number")}, 3);
  // Names are trimmed before they become keys, so " a " is stored as a, and the field whose name
  // is blank is left out.
  const JSONValue config(made);
  EXPECT_EQ(config.member("outputSchema")->jsonString(), R"j({"a":"z.enum(['x', 'y'])","b":"z.string()"})j");
  EXPECT_EQ(config.member("outputContract")->member("required")->jsonString(), R"(["a","b"])");
  EXPECT_EQ(config.string("outputType"), "structured_json");
  EXPECT_EQ(config.integer("maxIterations"), 3);
  EXPECT_EQ(config.string("systemPrompt"), "P");

  // Another contract drops the schema; a negative count is no count.
  const JSONValue plain(encodeEvaluateOutput(made, "boolean", {added("b", "string")}, -1));
  // The input is the config made above, so its schema and its count of 3 have to be removed, not
  // merely left unwritten.
  EXPECT_EQ(plain.member("outputSchema"), nullptr);
  EXPECT_EQ(plain.member("outputContract")->jsonString(), R"({"type":"boolean"})");
  EXPECT_EQ(plain.member("maxIterations"), nullptr);

  // Two unnamed fields store no schema; the same name twice keeps the later.
  const JSONValue none(encodeEvaluateOutput({}, "structured_json", {added("", "string"), added(" ", "number")}, 0));
  EXPECT_EQ(none.member("outputSchema"), nullptr);
  // Zero is a real count and is stored, unlike the -1 above.
  EXPECT_EQ(none.integer("maxIterations"), 0);
  const JSONValue twice(encodeEvaluateOutput({}, "structured_json", {added("k", "string"), added(" k", "number")}, {}));
  EXPECT_EQ(twice.member("outputSchema")->jsonString(), R"j({"k":"z.number()"})j");
}

}  // namespace
}  // namespace corvane::workflows
