/*
 * Tests the chat message type: its constructors, the text and image views of its content, and its
 * two serialised forms. Content is free JSON, either a string or an array of parts, so the views
 * must skip whatever they do not recognise. The toJSON/fromJSON pair is lenient on reading: it
 * accepts several role names, repairs tool calls and returns an empty optional when no message can
 * be made. The toRecord/fromRecord pair is strict and throws a DecodeError naming the key. A
 * counting UUID source makes generated ids predictable where a test needs exact values.
 */
#include "corvane/agent/model/agent_message.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/decode_error.h"
#include "corvane/core/uuid.h"
#include "json_test_support.h"
#include "test_ids.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using Role = AgentMessage::Role;

using testing::json;

// Sets just the id, role and content; the other fields keep their defaults, so a test can change
// one field and know that nothing else affects the result.
AgentMessage withContent(JSONValue content, Role role = Role::ai) {
  AgentMessage m;
  m.id = "m1";
  m.role = role;
  m.content = std::move(content);
  return m;
}

bool isLowerUuid(const std::string& text) {
  return testing::matchesHexPattern(text, testing::kLowerUuidPattern);
}

// Record decoding accepts the exact raw text of a role and nothing else. Aliases such as "user"
// and "assistant" are refused here, although fromJSON takes them, and a trailing space as in "tool
// " is enough to fail.
TEST(AgentMessageRoleTest, RawTextsAreExactAndCaseSensitive) {
  for (Role r : {Role::system, Role::human, Role::ai, Role::tool}) {
    EXPECT_EQ(AgentMessage::parseRole(AgentMessage::rawText(r)), r);
    EXPECT_EQ(AgentMessage::roleFromRecord(AgentMessage::roleToRecord(r)), r);
  }
  for (const char* text : {"Human", "user", "assistant", "AI", "", "tool "}) {
    EXPECT_EQ(AgentMessage::parseRole(text), std::nullopt) << text;
  }
  EXPECT_THROW(AgentMessage::roleFromRecord(JSONValue("user")), DecodeError);
  EXPECT_THROW(AgentMessage::roleFromRecord(JSONValue(1)), DecodeError);
}

TEST(AgentMessageTest, ConstructorsFillTheRoleFieldsAndFreshIds) {
  testing::CountingUuidSource ids;
  const AgentMessage system = AgentMessage::system("be brief", ids);
  EXPECT_EQ(system.role, Role::system);
  // The counting source numbers its UUIDs from 1, so this id also shows that building the message
  // drew exactly one.
  EXPECT_EQ(system.id, "00000001-0000-4000-8000-000000000001");
  EXPECT_EQ(system.content, JSONValue("be brief"));

  const AgentMessage human = AgentMessage::human("hi", std::string("given"));
  EXPECT_EQ(human.id, "given");
  EXPECT_EQ(human.role, Role::human);

  const AgentMessage ai = AgentMessage::ai("ok", {{"c1", "ls", JSONValue::object()}}, ids);
  EXPECT_EQ(ai.toolCalls.size(), 1u);
  EXPECT_FALSE(ai.requestOnly);

  const AgentMessage failed = AgentMessage::tool("boom", "c1", "ls", true, ids);
  EXPECT_EQ(failed.status, "error");
  EXPECT_EQ(failed.toolCallID, "c1");
  EXPECT_EQ(failed.name, "ls");
  EXPECT_EQ(AgentMessage::tool("fine", "c1", "ls", false, ids).status, "success");

  // Without a source argument the id is random. The pattern is checked, and then a second message
  // with the same text must get another id, so the id cannot depend on the content.
  const AgentMessage random = AgentMessage::system("x");
  EXPECT_TRUE(isLowerUuid(random.id)) << random.id;
  EXPECT_NE(random.id, AgentMessage::system("x").id);
}

// Plain strings and parts of type "text" with a string "text" are joined without a separator. A
// part is left out as reasoning only when "thought" is the boolean true: the first array gives
// "ab", while the same array with "thought": "yes" gives "abc". A lone object is not wrapped into
// an array, so it yields no text.
TEST(AgentMessageTest, PlainTextJoinsStringsAndNonReasoningTextParts) {
  const struct {
    const char* content;
    const char* text;
  } cases[] = {
      {R"("plain")", "plain"},
      {R"(["a", {"type": "text", "text": "b"}, {"type": "text", "text": "c", "thought": true},
          {"type": "image_url", "image_url": {"url": "u"}}])", "ab"},
      {R"(["a", {"type": "text", "text": "b"}, {"type": "text", "text": "c", "thought": "yes"},
          {"type": "image_url", "image_url": {"url": "u"}}])", "abc"},
      {R"([{"text": "no type"}, {"type": "text"}, {"type": "text", "text": 5}, "z"])", "z"},
      {R"([{"type": "text", "text": "x", "thought": false}])", "x"},
      {"3", ""},
      {"null", ""},
      {"[]", ""},
      {R"({"type": "text", "text": "an object is not content"})", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withContent(json(c.content)).text(), c.text) << c.content;
  }
}

// The URL may sit in an object under "url" or be the string itself. The type decides first, so a
// text part with an "image_url" member adds nothing, and neither does a non-string or missing URL.
// Order follows the parts.
TEST(AgentMessageTest, ImageURLsReadObjectAndStringForms) {
  const AgentMessage m = withContent(json(R"([
      {"type": "image_url", "image_url": {"url": "a"}},
      {"type": "image_url", "image_url": "b"},
      {"type": "image_url", "image_url": {"url": 5}},
      {"type": "text", "text": "t", "image_url": "not an image part"},
      {"type": "image_url"}])"));
  EXPECT_EQ(m.imageURLs(), (std::vector<std::string>{"a", "b"}));
  // String content is text even if it looks like a URL, so no image is reported.
  EXPECT_TRUE(withContent(JSONValue("https://x/y.png")).imageURLs().empty());
}

// A tool message is an error by status "error" or, failing that, by its first word. Leading
// whitespace and letter case are ignored, and the word must end there: "Error." counts, but
// "Errors", "Foutief", "Error_code" and "Errorś" go on with a letter or underscore and do not. The
// last of these shows that non-ASCII letters count as letters too. Other roles are never errors,
// whatever their status says.
TEST(AgentMessageTest, ErrorResultByStatusOrByLeadingWord) {
  const struct {
    Role role;
    std::optional<std::string> status;
    const char* text;
    bool isError;
  } cases[] = {
      {Role::tool, "error", "all went well", true},
      {Role::tool, "success", "  error: disk full", true},
      {Role::tool, "success", "Fout: bestand ontbreekt", true},
      {Role::tool, "success", "Errors were found in 0 files", false},
      {Role::tool, "success", "ERROR", true},
      {Role::tool, "success", "Error invoking tool ls", true},
      {Role::tool, std::nullopt, "\t\nError.", true},
      {Role::tool, "success", "Foutief", false},
      {Role::tool, "success", "No error", false},
      {Role::tool, "success", "Error_code", false},
      {Role::tool, "success", "Errorś", false},
      {Role::ai, "error", "Error", false},
      {Role::ai, std::nullopt, "Error", false},
  };
  for (const auto& c : cases) {
    AgentMessage m = withContent(JSONValue(c.text), c.role);
    m.status = c.status;
    EXPECT_EQ(m.isErrorResult(), c.isError) << c.text;
  }
}

// The prefix is used up part by part: "Hel" empties the first part, the image is passed over, and
// "lo" comes off "lo world", leaving " world". The emptied part stays in the array with its other
// members, so the number and order of parts do not change.
TEST(AgentMessageTest, RemoveLeadingTextAcrossParts) {
  AgentMessage m = withContent(json(R"([{"type": "text", "text": "Hel", "extra": 1},
      {"type": "image_url", "image_url": {"url": "u"}}, "lo world"])"));
  m.removeLeadingText("Hello");
  EXPECT_EQ(m.content, json(R"([{"type": "text", "text": "", "extra": 1},
      {"type": "image_url", "image_url": {"url": "u"}}, " world"])"));
}

// Removal is all or nothing. "Hello world!" matches the whole text but is one character longer, so
// even the matching beginning must stay in place.
TEST(AgentMessageTest, RemoveLeadingTextChangesNothingUnlessTheTextBeginsWithIt) {
  const JSONValue content = json(R"(["Hello", " world"])");
  for (const char* prefix : {"", "world", "Hello world!", "hello"}) {
    AgentMessage m = withContent(content);
    m.removeLeadingText(prefix);
    EXPECT_EQ(m.content, content) << prefix;
  }
  // Numeric content has no text, so the prefix "5" finds nothing to match and the number is kept.
  AgentMessage number = withContent(JSONValue(5));
  number.removeLeadingText("5");
  EXPECT_EQ(number.content, JSONValue(5));
}

TEST(AgentMessageTest, RemoveLeadingTextCountsUserPerceivedCharacters) {
  // "é" written as e + combining accent is one character of two code points.
  AgentMessage m = withContent(JSONValue("e\xcc\x81t\xc3\xa9 done"));
  // The prefix spells the first é as one code point and the content as two, so the byte lengths
  // differ. Cutting the content by the prefix's byte count would leave part of the word behind.
  m.removeLeadingText("\xc3\xa9t\xc3\xa9");  // composed form of the same word
  EXPECT_EQ(m.content, JSONValue(" done"));

  // A prefix that would end inside a character does not match.
  AgentMessage partial = withContent(JSONValue("e\xcc\x81tude"));
  partial.removeLeadingText("e");
  EXPECT_EQ(partial.content, JSONValue("e\xcc\x81tude"));

  // Reasoning text is neither matched nor removed. "abc" is therefore compared with "ab" and "cd":
  // it empties the first, takes "c" from the second and leaves "d".
  AgentMessage skipsReasoning = withContent(json(R"([{"type": "text", "text": "think", "thought": true}, "ab", "cd"])"));
  skipsReasoning.removeLeadingText("abc");
  EXPECT_EQ(skipsReasoning.content, json(R"([{"type": "text", "text": "think", "thought": true}, "", "d"])"));
}

// Empty objects and arrays are written out even when the message has nothing to put in them, so a
// reader finds these members on each ai message.
TEST(AgentMessageJSONTest, AiMessageWithoutCallsOrMetadataHasTheFixedMembers) {
  const JSONValue j = withContent(JSONValue("hi")).toJSON();
  EXPECT_EQ(j, json(R"({"type": "ai", "data": {"content": "hi", "additional_kwargs": {},
      "response_metadata": {}, "id": "m1", "tool_calls": [], "invalid_tool_calls": []}})"));
}

TEST(AgentMessageJSONTest, WritesToolCallsUsageAndName) {
  AgentMessage m = withContent(JSONValue("x"));
  m.toolCalls = {{"c1", "ls", json(R"({"path": "."})")}};
  m.usageMetadata = json(R"({"input_tokens": 3})");
  m.name = "planner";
  m.additionalKwargs = json(R"({"k": 1})");
  // Compares the exact text, which fixes the sorted key order at each level and the "type":
  // "tool_call" member added to each call.
  EXPECT_EQ(m.toJSON().jsonString(),
            R"({"data":{"additional_kwargs":{"k":1},"content":"x","id":"m1","invalid_tool_calls":[],)"
            R"("name":"planner","response_metadata":{},"tool_calls":[{"args":{"path":"."},"id":"c1",)"
            R"("name":"ls","type":"tool_call"}],"usage_metadata":{"input_tokens":3}},"type":"ai"})");
}

// Both members are written even when unset: an empty call id and "success". An unset status is
// thus read back as "success", which the round-trip test below relies on. The ai members are left
// out.
TEST(AgentMessageJSONTest, ToolMessageDefaultsCallIdAndStatus) {
  const JSONValue j = withContent(JSONValue("out"), Role::tool).toJSON();
  EXPECT_EQ(*j.member("data")->member("tool_call_id"), JSONValue(""));
  EXPECT_EQ(*j.member("data")->member("status"), JSONValue("success"));
  EXPECT_EQ(j.member("data")->member("tool_calls"), nullptr);
}

// The role decides which members are written, not which fields are filled. All the fields set here
// would be lost in a write and read of a human message.
TEST(AgentMessageJSONTest, HumanMessageLeavesOutAiAndToolMembers) {
  AgentMessage m = withContent(JSONValue("q"), Role::human);
  m.toolCalls = {{"c1", "ls", JSONValue::object()}};
  m.usageMetadata = json(R"({"n": 1})");
  m.toolCallID = "c1";
  m.status = "error";
  m.requestOnly = true;
  EXPECT_EQ(m.toJSON(), json(R"({"type": "human", "data": {"content": "q",
      "additional_kwargs": {}, "response_metadata": {}, "id": "m1"}})"));
}

// Calls without an id get "call_" plus the first eight hex digits of a new UUID. The call is read
// before the message id is filled in, so it draws UUID 1 and the message draws UUID 2; swapping
// those steps would change both expected ids. Arguments given as a string are parsed as JSON.
TEST(AgentMessageJSONTest, ReadsAChunkWithTextArgumentsAndMadeUpIds) {
  testing::CountingUuidSource ids;
  const auto m = AgentMessage::fromJSON(
      json(R"({"type": "AIMessageChunk", "data": {"content": "hi",
          "tool_calls": [{"name": "ls", "args": "{\"path\": \".\"}"}]}})"),
      ids);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->role, Role::ai);
  EXPECT_EQ(m->content, JSONValue("hi"));
  ASSERT_EQ(m->toolCalls.size(), 1u);
  EXPECT_EQ(m->toolCalls[0].args, json(R"({"path": "."})"));
  EXPECT_EQ(m->toolCalls[0].id, "call_00000001");
  EXPECT_EQ(m->id, "00000002-0000-4000-8000-000000000002");
  EXPECT_FALSE(m->requestOnly);

  // Two calls in one message must not share a made-up id, since the results refer to their call by
  // it.
  const auto random = AgentMessage::fromJSON(
      json(R"({"type": "ai", "data": {"tool_calls": [{"name": "a"}, {"name": "b"}]}})"));
  ASSERT_TRUE(random);
  EXPECT_TRUE(testing::matchesHexPattern(random->toolCalls[0].id, "call_hhhhhhhh"));
  EXPECT_NE(random->toolCalls[0].id, random->toolCalls[1].id);
  EXPECT_TRUE(isLowerUuid(random->id));
  EXPECT_EQ(random->content, JSONValue(""));
}

// Five of the seven entries survive. Text that does not parse and missing arguments both become an
// empty object, while [1] and null are kept as they are. Entry "d" is dropped for its numeric name
// and "garbage" for not being an object. The last entry stays, and its numeric id is replaced by a
// generated one.
TEST(AgentMessageJSONTest, ToolCallArgumentsAreRepairedNotLost) {
  const auto m = AgentMessage::fromJSON(json(R"({"type": "assistant", "data": {"tool_calls": [
      {"id": "a", "name": "x", "args": "{not json"},
      {"id": "b", "name": "x"},
      {"id": "c", "name": "x", "args": [1]},
      {"id": "d", "name": 7, "args": {}},
      {"id": "e", "name": "x", "args": null},
      "garbage",
      {"id": 9, "name": "y", "args": {"k": true}, "type": "ignored"}]}})"));
  ASSERT_TRUE(m);
  // Fatal on purpose: the lines below index the vector and would read past its end if fewer calls
  // survived.
  ASSERT_EQ(m->toolCalls.size(), 5u);
  EXPECT_EQ(m->toolCalls[0], (ToolCall{"a", "x", JSONValue::object()}));
  EXPECT_EQ(m->toolCalls[1], (ToolCall{"b", "x", JSONValue::object()}));
  EXPECT_EQ(m->toolCalls[2], (ToolCall{"c", "x", json("[1]")}));
  EXPECT_EQ(m->toolCalls[3], (ToolCall{"e", "x", JSONValue()}));
  EXPECT_EQ(m->toolCalls[4].name, "y");
  EXPECT_TRUE(m->toolCalls[4].id.starts_with("call_"));
}

// A known role name and the presence of "data" decide whether there is a message at all. The value
// of "data" may be anything: 3 or null reads like an empty object, giving empty content and a
// fresh id. Role names are case-sensitive, so "Human" gives no message.
TEST(AgentMessageJSONTest, RoleNamesAndAbsentResults) {
  const struct {
    const char* json;
    std::optional<Role> role;
  } cases[] = {
      {R"({"type": "human", "data": {}})", Role::human},
      {R"({"type": "user", "data": {}})", Role::human},
      {R"({"type": "ai", "data": {}})", Role::ai},
      {R"({"type": "assistant", "data": {}})", Role::ai},
      {R"({"type": "AIMessageChunk", "data": {}})", Role::ai},
      {R"({"type": "system", "data": {}})", Role::system},
      {R"({"type": "developer", "data": {}})", Role::system},
      {R"({"type": "tool", "data": {}})", Role::tool},
      {R"({"type": "function", "data": {}})", std::nullopt},
      {R"({"type": "Human", "data": {}})", std::nullopt},
      {R"({"type": "human"})", std::nullopt},
      {R"({"type": 1, "data": {}})", std::nullopt},
      {R"({"data": {}})", std::nullopt},
      {R"("human")", std::nullopt},
      {R"({"type": "human", "data": 3})", Role::human},
      {R"({"type": "human", "data": null})", Role::human},
  };
  for (const auto& c : cases) {
    const auto m = AgentMessage::fromJSON(json(c.json));
    EXPECT_EQ(m.has_value(), c.role.has_value()) << c.json;
    if (m && c.role) {
      EXPECT_EQ(m->role, *c.role) << c.json;
    }
  }
  const auto three = AgentMessage::fromJSON(json(R"({"type": "human", "data": 3})"));
  EXPECT_EQ(three->content, JSONValue(""));
  EXPECT_TRUE(isLowerUuid(three->id));
}

TEST(AgentMessageJSONTest, MembersOfTheWrongTypeReadAsAbsentAndNullMetadataIsKept) {
  const auto m = AgentMessage::fromJSON(json(R"({"type": "tool", "data": {"id": "t",
      "status": 1, "tool_call_id": ["c"], "name": "ls", "usage_metadata": null,
      "additional_kwargs": 5, "content": {"odd": true}}})"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->status, std::nullopt);
  EXPECT_EQ(m->toolCallID, std::nullopt);
  EXPECT_EQ(m->name, "ls");
  // A null that was present is kept as a JSON null, unlike responseMetadata below, which was
  // missing and stays an empty optional. Metadata and content are taken over whatever their JSON
  // type, as the 5 and the object show.
  EXPECT_EQ(m->usageMetadata, JSONValue());
  EXPECT_EQ(m->additionalKwargs, JSONValue(5));
  EXPECT_EQ(m->responseMetadata, std::nullopt);
  EXPECT_EQ(m->content, json(R"({"odd": true})"));
}

// The first message sets what the writer would otherwise fill in and comes back equal. The bare
// tool message does not: it gains empty metadata objects, an empty call id and "success", and
// loses requestOnly, which is not part of this form.
TEST(AgentMessageJSONTest, WriteThenReadGivesTheMessageBackUpToTheWriterDefaults) {
  AgentMessage ai = withContent(json(R"(["a", {"type": "text", "text": "b"}])"));
  ai.toolCalls = {{"c1", "ls", json(R"({"p": 1})")}, {"c2", "cat", json(R"({})")}};
  ai.additionalKwargs = json(R"({"x": 1})");
  ai.responseMetadata = json(R"({"model": "m"})");
  ai.usageMetadata = json(R"({"t": 2})");
  ai.name = "n";
  EXPECT_EQ(AgentMessage::fromJSON(ai.toJSON()), ai);

  AgentMessage bare = withContent(JSONValue("x"), Role::tool);
  bare.requestOnly = true;
  AgentMessage expected = bare;
  expected.additionalKwargs = JSONValue::object();
  expected.responseMetadata = JSONValue::object();
  expected.toolCallID = "";
  expected.status = "success";
  expected.requestOnly = false;
  EXPECT_EQ(AgentMessage::fromJSON(bare.toJSON()), expected);
}

// Unlike toJSON, the record form keeps fields whatever the role: this tool message carries tool
// calls and requestOnly through unchanged.
TEST(AgentMessageRecordTest, RoundTripsEveryField) {
  AgentMessage m = withContent(json(R"([{"type": "text", "text": "t"}])"), Role::tool);
  m.toolCalls = {{"c1", "ls", json("[1, 2]")}};
  m.toolCallID = "c0";
  m.name = "ls";
  m.status = "error";
  m.additionalKwargs = json(R"({"a": 1})");
  m.responseMetadata = json("[]");
  m.usageMetadata = json(R"({"u": 1})");
  m.requestOnly = true;
  const JSONValue record = m.toRecord();
  EXPECT_EQ(*record.member("role"), JSONValue("tool"));
  EXPECT_EQ(*record.member("toolCallID"), JSONValue("c0"));
  EXPECT_EQ(AgentMessage::fromRecord(record), m);
  EXPECT_EQ(AgentMessage::fromRecord(record).hash(), m.hash());

  // A null metadata value is not written apart from "absent".
  AgentMessage withNull = withContent(JSONValue("x"));
  // The field holds a JSON null before writing and is an empty optional after reading, so such a
  // message does not come back equal.
  withNull.usageMetadata = JSONValue();
  AgentMessage back = AgentMessage::fromRecord(withNull.toRecord());
  EXPECT_EQ(back.usageMetadata, std::nullopt);
}

TEST(AgentMessageRecordTest, OptionalKeysMayBeMissingOrNull) {
  const AgentMessage m = AgentMessage::fromRecord(json(R"({"id": "m", "role": "ai",
      "content": "c", "toolCalls": [], "requestOnly": false, "name": null, "status": null})"));
  EXPECT_EQ(m.name, std::nullopt);
  EXPECT_EQ(m.status, std::nullopt);
  EXPECT_EQ(m.toolCallID, std::nullopt);
}

// Each row has a single fault, so the reported key can only come from that fault. "requestOnly"
// has no default here, and a faulty tool call is reported by its own inner key, "args", not by
// "toolCalls".
TEST(AgentMessageRecordTest, StrictDecodingNamesTheFaultyKey) {
  const struct {
    const char* json;
    const char* key;
  } cases[] = {
      {R"({"id": "m", "role": "ai", "content": "c", "toolCalls": []})", "requestOnly"},
      {R"({"role": "ai", "content": "c", "toolCalls": [], "requestOnly": false})", "id"},
      {R"({"id": "m", "role": "assistant", "content": "c", "toolCalls": [], "requestOnly": false})", "role"},
      {R"({"id": "m", "role": "ai", "toolCalls": [], "requestOnly": false})", "content"},
      {R"({"id": "m", "role": "ai", "content": "c", "requestOnly": false})", "toolCalls"},
      {R"({"id": "m", "role": "ai", "content": "c", "toolCalls": [], "requestOnly": "no"})", "requestOnly"},
      {R"({"id": "m", "role": "ai", "content": "c", "toolCalls": [], "requestOnly": false, "name": 3})", "name"},
      {R"({"id": "m", "role": "ai", "content": "c", "toolCalls": [{"id": "c", "name": "n"}], "requestOnly": false})", "args"},
  };
  for (const auto& c : cases) {
    try {
      AgentMessage::fromRecord(json(c.json));
      ADD_FAILURE() << "decoded " << c.json;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.key(), c.key) << c.json << ": " << e.what();
    }
  }
}

// The signature is the JSON text of [name, args] with sorted keys, so argument order and call id
// do not affect it. That lets two requests for the same work be matched although the calls
// themselves compare unequal.
TEST(ToolCallTest, SignatureDependsOnNameAndArgumentsOnly) {
  const ToolCall a{"c1", "ls", json(R"({"b": 1, "a": "x/y"})")};
  const ToolCall b{"c2", "ls", json(R"({"a": "x/y", "b": 1})")};
  EXPECT_EQ(a.signature(), R"(["ls",{"a":"x/y","b":1}])");
  EXPECT_EQ(a.signature(), b.signature());
  EXPECT_NE(a, b);
  EXPECT_NE(a.signature(), (ToolCall{"c1", "cat", a.args}).signature());
}

}  // namespace
}  // namespace corvane::agent
