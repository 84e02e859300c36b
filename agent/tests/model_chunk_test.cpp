/*
 * Checks how ModelChunk reads JSON from a model's stream into text, reasoning, server tool uses
 * and tool call fragments, and that missing or wrongly typed members are tolerated rather than
 * raised as errors. fromJSON reads a chunk itself, while fromStreamElement first decides whether
 * an element holds one. Both accept a value in place or moved in, and the tests compare the two
 * results field by field. Tables of JSON text drive most of the checks.
 */
#include "corvane/agent/model/model_chunk.h"

#include <gtest/gtest.h>

namespace corvane::agent {
namespace {

using core::JSONValue;
using Tool = ModelChunk::ServerToolUse;

// The parsed value is a temporary, so the tests built on this helper use the moving overload; a
// separate test ties that one to the in-place overload.
ModelChunk read(const char* text) { return ModelChunk::fromJSON(JSONValue::parse(text)); }

TEST(ModelChunkTest, ContentAndProviderToolsGiveTextReasoningAndLeadingText) {
  const struct {
    const char* name;
    const char* json;
    const char* text;
    // Reasoning parts are joined in order, with reasoning_content from additional_kwargs last,
    // hence "12345". The part whose "reasoning" is the number 5 falls back to its "text", which
    // supplies the "4".
    const char* reasoning;
    // Each entry is id, name and completed flag, and a missing id falls back to the name. From
    // tool_outputs, a type loses its "_call" ending, so "web_search_call" becomes "web_search";
    // function calls, types without that ending and entries without an id are dropped. The first
    // entry for an id wins: "ci" stays not completed although a later duplicate says "completed",
    // and a tool in the content beats one in tool_outputs.
    std::vector<Tool> tools;
    // The text that comes before the first server tool: for A, tool, B the text is "AB" but the
    // leading part is "A". With the tool in tool_outputs, plain string content leads with nothing,
    // while a text part marked "commentary" still counts as leading.
    const char* leading;
  } cases[] = {
      {"string content", R"({"content": "Hi"})", "Hi", "", {}, "Hi"},
      {"text before a server tool", R"({"content": [{"type": "text", "text": "A"},
          {"type": "server_tool_use", "name": "web_search", "id": "s1"}, {"type": "text", "text": "B"}]})",
       "AB", "", {{"s1", "web_search", false}}, "A"},
      {"web search call without name or id", R"({"content": [{"type": "web_search_call", "status": "completed"}]})",
       "", "", {{"web_search_call", "web_search_call", true}}, ""},
      {"server label joined", R"({"content": [{"type": "server_tool_call", "name": "search", "server_label": "docs"}]})",
       "", "", {{"docs:search", "docs:search", false}}, ""},
      {"server label already in name", R"({"content": [{"type": "server_tool_call", "name": "docs:search",
          "server_label": "docs", "id": "x"}]})",
       "", "", {{"x", "docs:search", false}}, ""},
      {"thought text is reasoning and phase ignored", R"({"content": [{"type": "text", "text": "hmm",
          "thought": true, "phase": "commentary"}, "plain"]})",
       "plain", "hmm", {}, "plain"},
      {"reasoning kinds then reasoning_content", R"({"content": [{"type": "reasoning", "reasoning": "1"},
          {"type": "reasoning", "text": "2"}, {"type": "thinking", "thinking": "3"},
          {"type": "reasoning", "reasoning": 5, "text": "4"}],
          "additional_kwargs": {"reasoning_content": "5"}})",
       "", "12345", {}, ""},
      {"tool_outputs object in response metadata", R"({"content": "", "response_metadata": {"tool_outputs":
          {"type": "web_search_call", "id": "ws1", "status": "completed"}}})",
       "", "", {{"ws1", "web_search", true}}, ""},
      {"tool_outputs filters", R"({"additional_kwargs": {"tool_outputs": [
          {"type": "function_call", "id": "f"}, {"type": "web_search", "id": "w"},
          {"type": "code_interpreter_call", "id": "ci"}, {"type": "file_search_call"},
          {"type": "code_interpreter_call", "id": "ci", "status": "completed"}]},
          "response_metadata": {"tool_outputs": [{"type": "x_call", "id": "ci"}]}})",
       "", "", {{"ci", "code_interpreter", false}}, ""},
      {"content tool id wins over tool_outputs", R"({"content": [{"type": "server_tool_use", "id": "ws1",
          "name": "web_search"}], "response_metadata": {"tool_outputs": [{"type": "web_search_call", "id": "ws1",
          "status": "completed"}]}})",
       "", "", {{"ws1", "web_search", false}}, ""},
      {"string content with an output tool", R"({"content": "Hi", "additional_kwargs": {"tool_outputs":
          [{"type": "web_search_call", "id": "w"}]}})",
       "Hi", "", {{"w", "web_search", false}}, ""},
      {"commentary text with an output tool", R"({"content": [{"type": "text", "text": "Hi", "phase": "commentary"}],
          "additional_kwargs": {"tool_outputs": [{"type": "web_search_call", "id": "w"}]}})",
       "Hi", "", {{"w", "web_search", false}}, "Hi"},
      {"parts without a string type are skipped", R"({"content": [{"text": "x"}, {"type": 1, "text": "y"},
          {"type": "image", "text": "z"}, 7, null, "ok"]})",
       "ok", "", {}, "ok"},
      {"object content is no text", R"({"content": {"type": "text", "text": "x"}})", "", "", {}, ""},
      {"not an object", R"([1, 2])", "", "", {}, ""},
      {"empty object", R"({})", "", "", {}, ""},
  };
  for (const auto& c : cases) {
    const ModelChunk chunk = read(c.json);
    EXPECT_EQ(chunk.text, c.text) << c.name;
    EXPECT_EQ(chunk.reasoning, c.reasoning) << c.name;
    EXPECT_EQ(chunk.serverTools, c.tools) << c.name;
    EXPECT_EQ(chunk.leadingText(), c.leading) << c.name;
  }
}

TEST(ModelChunkTest, ToolCallFragmentsKeepEveryElement) {
  // An index of 1.9 is cut to 1, while the string "1" and the out-of-range 1e300 give no index.
  // The element that is no object still takes a slot with empty fields, so positions match the
  // input and the size is 4.
  const ModelChunk chunk = read(R"({"id": "msg1", "tool_call_chunks": [
      {"index": 1.9, "id": "c1", "name": "ls", "args": "{\"p\""},
      {"index": "1", "id": 5, "args": ":1}"},
      "not an object",
      {"index": 1e300}]})");
  EXPECT_EQ(chunk.messageID, "msg1");
  // ASSERT, because the lines below index up to element 3.
  ASSERT_EQ(chunk.toolCallChunks.size(), 4u);
  EXPECT_EQ(chunk.toolCallChunks[0].index, 1);
  EXPECT_EQ(chunk.toolCallChunks[0].id, "c1");
  EXPECT_EQ(chunk.toolCallChunks[0].name, "ls");
  EXPECT_EQ(chunk.toolCallChunks[0].args, "{\"p\"");
  EXPECT_EQ(chunk.toolCallChunks[1].index, std::nullopt);
  EXPECT_EQ(chunk.toolCallChunks[1].id, std::nullopt);
  EXPECT_EQ(chunk.toolCallChunks[1].args, ":1}");
  EXPECT_EQ(chunk.toolCallChunks[2].index, std::nullopt);
  EXPECT_EQ(chunk.toolCallChunks[2].args, std::nullopt);
  EXPECT_EQ(chunk.toolCallChunks[3].index, std::nullopt);
  EXPECT_EQ(read(R"({"id": 3, "tool_call_chunks": {}})").toolCallChunks.size(), 0u);
  // A numeric id is treated as absent, not converted to text.
  EXPECT_EQ(read(R"({"id": 3})").messageID, std::nullopt);
}

// The moving overload must read exactly what the in-place one reads, and
// the in-place one must leave its input alone.
TEST(ModelChunkTest, MovingOutReadsTheSameAsReadingInPlace) {
  // Some strings are made long enough to live on the heap, where a move takes the buffer and
  // leaves the source changed. A field read again after being moved out would then differ from the
  // in-place result.
  const char* const inputs[] = {
      R"({"id": "message-id-longer-than-small", "content": "an answer text longer than the small buffer"})",
      R"({"content": [{"type": "text", "text": "A"}, {"type": "server_tool_use", "name": "web", "id": "s1"},
          {"type": "text", "text": "B", "phase": "commentary"}], "id": "m"})",
      R"({"content": [{"type": "text", "text": "note", "phase": "commentary"}],
          "additional_kwargs": {"tool_outputs": [{"type": "web_search_call", "id": "w1", "status": "completed"}]}})",
      R"({"id": "m", "tool_call_chunks": [{"index": 0, "id": "call_0", "name": "read_file",
          "args": "{\"path\": \"/work/src/module_1/file.cpp\"}"}, {"index": 0, "args": "}"}]})",
      R"("not an object")",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    const JSONValue original = JSONValue::parse(input);
    const ModelChunk inPlace = ModelChunk::fromJSON(original);
    // The text is parsed afresh for this comparison, so a change made to original by the in-place
    // read would show up.
    EXPECT_EQ(original, JSONValue::parse(input));
    // The moving overload gets its own copy, because it may strip the value it is given.
    JSONValue owned = original;
    const ModelChunk moved = ModelChunk::fromJSON(std::move(owned));
    EXPECT_EQ(moved.messageID, inPlace.messageID);
    EXPECT_EQ(moved.text, inPlace.text);
    EXPECT_EQ(moved.reasoning, inPlace.reasoning);
    EXPECT_EQ(moved.serverTools, inPlace.serverTools);
    EXPECT_EQ(moved.leadingText(), inPlace.leadingText());
    // Equal sizes must be certain before one index is used on both lists.
    ASSERT_EQ(moved.toolCallChunks.size(), inPlace.toolCallChunks.size());
    for (std::size_t i = 0; i < moved.toolCallChunks.size(); ++i) {
      EXPECT_EQ(moved.toolCallChunks[i].index, inPlace.toolCallChunks[i].index);
      EXPECT_EQ(moved.toolCallChunks[i].id, inPlace.toolCallChunks[i].id);
      EXPECT_EQ(moved.toolCallChunks[i].name, inPlace.toolCallChunks[i].name);
      EXPECT_EQ(moved.toolCallChunks[i].args, inPlace.toolCallChunks[i].args);
    }
  }
}

TEST(ModelChunkTest, DirectConstructionLeadsWithTheWholeText) {
  // A chunk built directly carries no record of where its tools stood, so the whole text leads
  // even though a server tool is present. String content read from JSON beside an output tool
  // gives an empty leading text instead.
  const ModelChunk chunk(std::string("m"), "answer", "why", {{0, "c", "ls", "{}"}}, {{"s", "web", true}});
  EXPECT_EQ(chunk.leadingText(), "answer");
  EXPECT_EQ(chunk.toolCallChunks.size(), 1u);
  EXPECT_EQ(chunk.serverTools.size(), 1u);
}


TEST(ModelChunkTest, StreamElementsGiveAChunkOnlyForModelChunks) {
  const struct {
    const char* name;
    const char* element;
    // Whether a chunk is expected at all. The "chunk" member has to be present but need not be an
    // object: the number 5 gives an empty chunk, while leaving the member out gives none.
    bool chunk;
    const char* text;
  } cases[] = {
      {"a model chunk", R"({"type": "model_chunk", "chunk": {"content": "Hi", "id": "m"}})", true, "Hi"},
      {"members in any order", R"({"chunk": {"content": "Hi"}, "type": "model_chunk"})", true, "Hi"},
      {"a chunk that is no object reads as empty", R"({"type": "model_chunk", "chunk": 5})", true, ""},
      {"another element type", R"({"type": "status", "chunk": {"content": "Hi"}})", false, ""},
      {"a type that is no string", R"({"type": 1, "chunk": {"content": "Hi"}})", false, ""},
      {"no type", R"({"chunk": {"content": "Hi"}})", false, ""},
      {"no chunk", R"({"type": "model_chunk"})", false, ""},
      {"not an object", R"(["model_chunk"])", false, ""},
  };
  for (const auto& c : cases) {
    const JSONValue element = JSONValue::parse(c.element);
    const auto inPlace = ModelChunk::fromStreamElement(element);
    JSONValue owned = element;
    const auto moved = ModelChunk::fromStreamElement(std::move(owned));
    // Both results are asserted, since the checks below dereference them.
    ASSERT_EQ(inPlace.has_value(), c.chunk) << c.name;
    ASSERT_EQ(moved.has_value(), c.chunk) << c.name;
    if (!c.chunk) continue;
    EXPECT_EQ(inPlace->text, c.text) << c.name;
    EXPECT_EQ(moved->text, c.text) << c.name;
    EXPECT_EQ(moved->messageID, inPlace->messageID) << c.name;
    // None of the rows has a server tool, so the leading text equals the whole text.
    EXPECT_EQ(inPlace->leadingText(), c.text) << c.name;
  }
}

}  // namespace
}  // namespace corvane::agent
