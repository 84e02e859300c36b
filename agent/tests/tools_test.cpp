/*
 * Pins the exact values, texts and refusals of the tool layer: argument readers, schema builders,
 * outputs, kinds and function tools. The argument tests share one parsed object, so a changed
 * member there can move several expectations at once. Two reading styles are kept apart:
 * ToolArguments throws a ToolFailure for a wrong type, while optional readers such as intArgument
 * answer nullopt and stringListArgument an empty list. Many checks compare whole strings, which
 * makes wording and JSON key order part of the contract.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "corvane/agent/model/decode_error.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/schema.h"
#include "corvane/agent/model/tool_arguments.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/model/tool_kind.h"
#include "corvane/agent/model/tool_output.h"

namespace corvane::agent {
namespace {

using core::JSONValue;

// The raw string keeps \t and \n as two characters each; the JSON parser turns them into a real
// tab and line break. "minimum" is the lowest 64-bit integer, and "tooBig" is one above the
// highest.
const JSONValue kArguments = JSONValue::parse(R"({
  "five": 5, "empty": "", "text": "hi", "int": 42, "negSeven": -7.0, "half": 0.5,
  "tiny": 0.00001, "twoHalf": 2.5, "four": 4.0, "flag": true, "nothing": null, "huge": 1e20,
  "threeNine": 3.9, "spaced": " 12\t", "junk": "12abc", "lineBreak": "12\n", "plus": "+7",
  "minimum": "-9223372036854775808", "tooBig": "9223372036854775808", "sign": "-",
  "TRUE": "TRUE", "False": "False", "yes": "yes", "one": 1,
  "list": ["a", {"text": "b"}, {"type": "image"}, 3, {"text": 4}, "c"], "single": "only"
})");

// The typed reader: each reader's accepted values, and the refusal of every
// other JSON type, worded with the argument, the tool and both types.
TEST(ToolArgumentsTest, TypedReaderRefusesEveryOtherType) {
  // The name given here comes back in the refusal texts below as "for demo".
  const ToolArguments read("demo", kArguments);
  EXPECT_EQ(read.string("text"), "hi");
  // A missing member is simply absent, but an explicit null is refused unless the caller passes
  // Null::absent, as the "nothing" rows below show.
  EXPECT_EQ(read.string("missing"), std::nullopt);
  EXPECT_EQ(read.string("nothing", ToolArguments::Null::absent), std::nullopt);
  // The fraction is cut off, not rounded: 3.9 gives 3. Decimal text is accepted as well, so "
  // 12\t" gives 12.
  EXPECT_EQ(read.integer("threeNine"), 3);
  EXPECT_EQ(read.integer("spaced"), 12);
  EXPECT_EQ(read.integer("negSeven"), -7);
  // The second argument is a lower bound: 42 passes a bound of 0, while -7 with the same bound is
  // refused in the table below.
  EXPECT_EQ(read.integer("int", 0), 42);
  EXPECT_EQ(read.boolean("flag"), true);
  EXPECT_EQ(read.boolean("False"), false);
  EXPECT_EQ(read.array("list")->size(), 6u);
  // An empty string counts as present; a required argument fails when it is missing or of another
  // type.
  EXPECT_EQ(read.requiredString("empty"), "");

  struct Case {
    // Wrapping the read in a function delays it until the loop, where the exception can be caught
    // and compared row by row.
    std::function<void()> read;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {[&] { read.string("five"); }, "Invalid argument 'five' for demo: expected a string, got a number."},
      {[&] { read.string("nothing"); }, "Invalid argument 'nothing' for demo: expected a string, got null."},
      {[&] { read.string("flag", ToolArguments::Null::absent); },
       "Invalid argument 'flag' for demo: expected a string or null, got a boolean."},
      {[&] { read.requiredString("list"); }, "Invalid argument 'list' for demo: expected a string, got an array."},
      {[&] { read.requiredString("missing"); }, "Missing required argument 'missing' (a string)."},
      {[&] { read.integer("junk"); }, "Invalid argument 'junk' for demo: expected a number, got a string."},
      {[&] { read.integer("flag"); }, "Invalid argument 'flag' for demo: expected a number, got a boolean."},
      {[&] { read.integer("nothing"); }, "Invalid argument 'nothing' for demo: expected a number, got null."},
      {[&] { read.integer("negSeven", 0); },
       "Invalid argument 'negSeven' for demo: expected a number of at least 0, got -7."},
      {[&] { read.boolean("yes"); }, "Invalid argument 'yes' for demo: expected a boolean, got a string."},
      {[&] { read.boolean("one"); }, "Invalid argument 'one' for demo: expected a boolean, got a number."},
      {[&] { read.array("single"); }, "Invalid argument 'single' for demo: expected an array, got a string."},
  };
  // ADD_FAILURE records the miss and carries on, so one reader that wrongly accepts its value does
  // not hide the rows after it. The expected refusal is printed to identify the row.
  for (const auto& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.refusal;
    } catch (const ToolFailure& failure) {
      EXPECT_EQ(failure.message(), c.refusal);
    }
  }
}

TEST(ToolArgumentsTest, RequiredStringNamesTheArgumentWhenMissing) {
  try {
    // The member exists but holds the number 5. This free function words a wrong type as missing,
    // unlike ToolArguments, which names both types.
    requiredStringArgument("five", kArguments);
    FAIL();
  } catch (const ToolFailure& e) {
    EXPECT_EQ(e.message(), "Missing required argument 'five' (a string).");
  }
  EXPECT_EQ(requiredStringArgument("empty", kArguments), "");
  // Arguments that are no object at all end in the same kind of failure, not in a different
  // exception.
  EXPECT_THROW(requiredStringArgument("text", JSONValue("not an object")), ToolFailure);
}

// Whole doubles lose their point (4.0 gives "4", -7.0 gives "-7"), and very small or large ones
// use an exponent. Booleans, null and lists are not turned into text.
TEST(ToolArgumentsTest, StringArgumentWritesNumbersAsText) {
  const struct {
    const char* name;
    std::optional<std::string> expected;
  } cases[] = {
      {"text", "hi"}, {"int", "42"},      {"negSeven", "-7"}, {"half", "0.5"},   {"twoHalf", "2.5"},
      {"four", "4"},  {"tiny", "1e-05"},  {"flag", std::nullopt}, {"nothing", std::nullopt},
      {"missing", std::nullopt}, {"list", std::nullopt}, {"huge", "1e+20"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stringArgument(c.name, kArguments), c.expected) << c.name;
  }
}

// Text must be a whole decimal number with an optional sign; a space or tab around it is
// tolerated, a line break is not. Values outside 64 bits give nullopt instead of wrapping, both as
// text ("tooBig") and as a number (1e20).
TEST(ToolArgumentsTest, IntArgumentTruncatesNumbersAndReadsDecimalText) {
  const struct {
    const char* name;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"threeNine", 3}, {"spaced", 12}, {"junk", std::nullopt}, {"lineBreak", std::nullopt},
      {"plus", 7}, {"minimum", INT64_MIN}, {"tooBig", std::nullopt}, {"sign", std::nullopt},
      {"huge", std::nullopt}, {"flag", std::nullopt}, {"empty", std::nullopt}, {"missing", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intArgument(c.name, kArguments), c.expected) << c.name;
  }
}

TEST(ToolArgumentsTest, BoolArgumentReadsFlagsAndTrueFalseTexts) {
  EXPECT_EQ(boolArgument("flag", kArguments), true);
  EXPECT_EQ(boolArgument("TRUE", kArguments), true);
  EXPECT_EQ(boolArgument("False", kArguments), false);
  EXPECT_EQ(boolArgument("yes", kArguments), std::nullopt);
  EXPECT_EQ(boolArgument("one", kArguments), std::nullopt);
  EXPECT_EQ(boolArgument("missing", kArguments), std::nullopt);
}

// A lone string becomes a list of one. Inside a list, an object counts when its "text" is a
// string, so the image object, the 3 and {"text": 4} are skipped and the order of the rest is
// kept.
TEST(ToolArgumentsTest, StringListArgumentTakesStringsAndTextMembers) {
  EXPECT_EQ(stringListArgument("single", kArguments), std::vector<std::string>{"only"});
  EXPECT_EQ(stringListArgument("list", kArguments), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(stringListArgument("five", kArguments).empty());
  EXPECT_TRUE(stringListArgument("missing", kArguments).empty());
}

// Unset options leave their key out instead of writing null, and an empty required list is left
// out too. An empty list of choices is different from none: it still writes "enum":[].
TEST(SchemaTest, BuildersWriteExactlyTheirKeys) {
  const struct {
    JSONValue built;
    const char* expected;
  } cases[] = {
      {Schema::object({{"p", Schema::number("n")}}, {}, true),
       R"({"properties":{"p":{"description":"n","type":"number"}},"type":"object"})"},
      {Schema::object({{"p", Schema::boolean("b")}}, {"p"}, false),
       R"({"additionalProperties":false,"properties":{"p":{"description":"b","type":"boolean"}},"required":["p"],"type":"object"})"},
      {Schema::string("s", std::vector<std::string>{}), R"({"description":"s","enum":[],"type":"string"})"},
      {Schema::string("s"), R"({"description":"s","type":"string"})"},
      {Schema::string("s", std::vector<std::string>{"a", "b"}), R"({"description":"s","enum":["a","b"],"type":"string"})"},
      {Schema::integer("i", 1, std::nullopt), R"({"description":"i","minimum":1,"type":"integer"})"},
      {Schema::integer("i", std::nullopt, 9), R"({"description":"i","maximum":9,"type":"integer"})"},
      {Schema::array(Schema::string("e"), "list", 3),
       R"({"description":"list","items":{"description":"e","type":"string"},"maxItems":3,"type":"array"})"},
      {Schema::array(Schema::string("e"), "list"),
       R"({"description":"list","items":{"description":"e","type":"string"},"type":"array"})"},
      {Schema::anyObject(), R"({"additionalProperties":true,"type":"object"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.built.jsonString(), c.expected);
  }
}

// Callers may keep the address of the shared schema, so concurrent first calls must all get the
// same object.
TEST(SchemaTest, AnyObjectIsBuiltOnceAcrossThreads) {
  const JSONValue* seen[4] = {};
  std::vector<std::thread> threads;
  // Each thread writes its own slot, and the slots are read after the joins, so the test itself
  // has no data race.
  for (auto& s : seen) threads.emplace_back([&s] { s = &Schema::anyObject(); });
  for (auto& t : threads) t.join();
  for (const JSONValue* s : seen) EXPECT_EQ(s, seen[0]);
}

// The limit applies to the message alone: the "Error: " prefix comes on top of the 2000
// characters.
TEST(ToolOutputTest, ErrorKeepsTheFirstTwoThousandCharacters) {
  const std::string long2500(2500, 'a');
  const ToolOutput out = ToolOutput::error(long2500);
  EXPECT_EQ(out.content, JSONValue("Error: " + std::string(2000, 'a')));
  EXPECT_TRUE(out.isError);
  EXPECT_FALSE(out.endsRun);
  EXPECT_EQ(ToolOutput::error("short").content, JSONValue("Error: short"));

  // Characters, not bytes: 2001 "é" (2 bytes each) keep 2000 of them whole.
  std::string accents;
  for (int i = 0; i < 2001; ++i) accents += "\xc3\xa9";
  // The prefix is 7 bytes and each kept letter is 2, so 4007 bytes remain; a cut by bytes would
  // give another size.
  EXPECT_EQ(ToolOutput::errorText(accents).size(), 7u + 4000u);
  // A flag with its two regional indicators counts as one character.
  std::string flags;
  for (int i = 0; i < 2001; ++i) flags += "\xf0\x9f\x87\xb3\xf0\x9f\x87\xb1";
  // One flag is two code points of 4 bytes each, so 2000 flags take 16000 bytes after the prefix.
  EXPECT_EQ(ToolOutput::errorText(flags).size(), 7u + 2000u * 8u);
}

TEST(ToolOutputTest, MalformedUTF8IsCarriedNotDropped) {
  // The first two bytes can't occur in UTF-8, and the last one opens a sequence that never
  // continues. Cutting by characters must still pass such bytes on unchanged.
  const std::string bytes = "\xff\xfe ok \xc3";
  EXPECT_EQ(ToolOutput::errorText(bytes), "Error: " + bytes);
}

TEST(ToolOutputTest, ConstructorsSetContentAndFlags) {
  EXPECT_EQ(ToolOutput::text("done", false, true), (ToolOutput{JSONValue("done"), false, true}));
  const JSONValue::Array parts{JSONValue::object({{"type", "text"}, {"text", "x"}})};
  EXPECT_EQ(ToolOutput::contentParts(parts, true), (ToolOutput{JSONValue(parts), true, false}));
}

TEST(ToolKindTest, RawTextsRoundTripExactly) {
  const struct {
    ToolKind kind;
    const char* raw;
  } cases[] = {{ToolKind::readOnly, "read_only"}, {ToolKind::repeatable, "repeatable"},
               {ToolKind::tracked, "tracked"}, {ToolKind::unknown, "unknown"}};
  for (const auto& c : cases) {
    EXPECT_EQ(rawText(c.kind), c.raw);
    EXPECT_EQ(parseToolKind(c.raw), c.kind);
    EXPECT_EQ(toolKindFromJSON(toJSON(c.kind)), c.kind);
  }
  // Parsing takes the stored spelling alone: neither the enumerator's name nor a capitalised form
  // matches. The JSON reader differs in throwing where this one answers nullopt.
  EXPECT_EQ(parseToolKind("readOnly"), std::nullopt);
  EXPECT_EQ(parseToolKind("Tracked"), std::nullopt);
  EXPECT_THROW(toolKindFromJSON(JSONValue("READ_ONLY")), DecodeError);
}

TEST(FunctionToolTest, RunPassesArgumentsContextResultAndErrorsThrough) {
  std::vector<AgentEvent::Case> events;
  ToolContext context([&](AgentEvent e) { events.push_back(e.kind()); });
  const FunctionTool echo(
      {"echo", "Echoes its text.", Schema::object({{"text", Schema::string("what to echo")}}, {"text"})},
      ToolKind::readOnly, [](const JSONValue& args, ToolContext& ctx) {
        // The event goes out before the argument is read, so even a run that then fails has
        // already emitted it.
        ctx.emitEvent(AgentEvent::browser("https://example.org/"));
        return ToolOutput::text(requiredStringArgument("text", args));
      });
  EXPECT_EQ(echo.name(), "echo");
  EXPECT_EQ(echo.kind(), ToolKind::readOnly);
  EXPECT_EQ(echo.run(JSONValue::object({{"text", "hi"}}), context), ToolOutput::text("hi"));
  // Checked before the failing run below, which would add a second browser event to the list.
  EXPECT_EQ(events, std::vector<AgentEvent::Case>{AgentEvent::Case::browser});
  try {
    // The handler's own ToolFailure must leave run() with its message unchanged.
    echo.run(JSONValue::object(), context);
    FAIL();
  } catch (const ToolFailure& e) {
    EXPECT_EQ(e.message(), "Missing required argument 'text' (a string).");
  }
}

TEST(ToolDefinitionTest, JSONFormWrapsTheFunction) {
  const ToolDefinition d{"ls", "Lists a folder.", Schema::anyObject()};
  EXPECT_EQ(d.toJSON().jsonString(),
            R"({"function":{"description":"Lists a folder.","name":"ls","parameters":{"additionalProperties":true,"type":"object"}},"type":"function"})");
  EXPECT_EQ(d, (ToolDefinition{"ls", "Lists a folder.", Schema::anyObject()}));
  // Equality covers the description too: name and parameters are the same here.
  EXPECT_NE(d, (ToolDefinition{"ls", "Lists.", Schema::anyObject()}));
}

}  // namespace
}  // namespace corvane::agent
