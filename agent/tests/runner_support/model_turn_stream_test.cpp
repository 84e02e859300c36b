/*
 * Plays scripted model events through streamModelTurn and checks its two results: the events sent
 * to the sink while streaming, and the message returned at the end. ScriptedModel supplies the
 * events, run collects what the sink received, and describe turns each event into a short line, so
 * a test can compare a whole turn, order included. The two results may differ on purpose, since
 * text already shown can be retracted or turned into a note.
 */
#include "corvane/agent/runner/model_turn_stream.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/agent_error.h"
#include "support.h"

namespace corvane::agent::runner {
namespace {

// A model that plays back a fixed list of events.
class ScriptedModel final : public ChatModel {
 public:
  explicit ScriptedModel(std::vector<ModelEvent> events) : events_(std::move(events)) {}
  std::string identifier() const override { return "scripted"; }
  std::string provider() const override { return "test"; }
  bool isLocal() const override { return false; }
  std::optional<int> maxInputTokens() const override { return std::nullopt; }
  // Events are delivered on the calling thread, in list order, and the stop token is ignored, so a
  // run gives the same sequence each time.
  void stream(const ModelRequest&, const ModelEventSink& onEvent, std::stop_token) const override {
    for (const auto& e : events_) onEvent(e);
  }

 private:
  std::vector<ModelEvent> events_;
};

ModelChunk chunk(std::optional<std::string> id, std::string text,
                 std::vector<ModelChunk::ServerToolUse> tools = {}, std::string leading = {}) {
  ModelChunk c(std::move(id), std::move(text), "");
  c.serverTools = std::move(tools);
  // A plain text chunk keeps the default leadingPart. With a tool it is set even when empty, which
  // says that no text of this chunk came before the tool.
  if (!c.serverTools.empty() || !leading.empty()) c.leadingPart = leading;
  return c;
}

// Kinds without a branch become "other", so an unexpected event still adds a line and breaks the
// comparison. Only the first name of a tool start is shown, and that list must not be empty.
std::string describe(const AgentEvent& e) {
  if (auto t = e.get<AgentEvent::Token>()) return "token:" + t->text;
  if (e.get<AgentEvent::Retract>()) return "retract";
  if (auto s = e.get<AgentEvent::ToolStart>()) return "toolStart:" + s->names.at(0);
  if (auto s = e.get<AgentEvent::Step>()) {
    return "step:" + s->step.id + ":" + s->step.label + ":" +
           std::string(AgentTimelineStep::rawText(s->step.status));
  }
  return "other";
}

std::vector<std::string> run(std::vector<ModelEvent> events, AgentMessage* result = nullptr) {
  testing::EventLog log;
  ScriptedModel model(std::move(events));
  AgentMessage out = streamModelTurn(model, ModelRequest{}, log.sink());
  if (result) *result = out;
  std::vector<std::string> lines;
  for (const auto& e : log.events) lines.push_back(describe(e));
  return lines;
}

TEST(ModelTurnStream, OnlyAFinalMessageEmitsNothing) {
  AgentMessage out;
  EXPECT_TRUE(run({ModelEvent::finalMessage(AgentMessage::ai("hi"))}, &out).empty());
  EXPECT_EQ(out.text(), "hi");
}

// Text of message A is withdrawn when id B appears. The chunk without an id counts as part of the
// current message, so it causes no second retract. The answer comes from the final message, not
// from the streamed text.
TEST(ModelTurnStream, NewMessageIdRetractsOnceAndKeepsTheAnswer) {
  AgentMessage out;
  const auto lines = run({ModelEvent::chunk(chunk("A", "one ")), ModelEvent::chunk(chunk("A", "two")),
                          ModelEvent::chunk(chunk("B", "three")), ModelEvent::chunk(chunk(std::nullopt, "x")),
                          ModelEvent::finalMessage(AgentMessage::ai("one two"))},
                         &out);
  EXPECT_EQ(lines, (std::vector<std::string>{"token:one ", "token:two", "retract", "token:three", "token:x"}));
  EXPECT_EQ(out.text(), "one two");
}

TEST(ModelTurnStream, TextBeforeAServerToolBecomesANote) {
  AgentMessage out;
  const auto lines = run(
      {ModelEvent::chunk(chunk("A", "Let me search. Found it", {{"s1", "lookup", false}}, "Let me search. ")),
       ModelEvent::chunk(chunk("A", "", {{"s1", "lookup", true}})),
       ModelEvent::finalMessage(AgentMessage::ai("Let me search. Found it"))},
      &out);
  // The leading part splits the first chunk: "Let me search. " is shown, saved as a trimmed note
  // and retracted, then the tool starts, and only then does the rest, "Found it", follow. The last
  // field of the tool use marks it as finished, which sends a second tool start and the completed
  // step.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "token:Let me search. ", "step:note-s1:Let me search.:completed", "retract",
                       "toolStart:lookup", "step:tool:s1:lookup:running", "token:Found it",
                       "toolStart:lookup", "step:tool:s1:lookup:completed"}));
  // The note is taken off the front of the final text, so the answer doesn't repeat it.
  EXPECT_EQ(out.text(), "Found it");
}

TEST(ModelTurnStream, NoteLengthsAndBlankPendingText) {
  struct Case {
    std::size_t length;
    std::size_t labelCharacters;
  } cases[] = {{600, 600}, {601, 600}};
  for (const auto& c : cases) {
    const std::string text(c.length, 'a');
    AgentMessage out;
    const auto lines = run({ModelEvent::chunk(chunk("A", text)),
                            ModelEvent::chunk(chunk("A", "", {{"s", "t", false}})),
                            ModelEvent::finalMessage(AgentMessage::ai(text))},
                           &out);
    ASSERT_GE(lines.size(), 2u);
    // A label holds at most 600 characters, ellipsis included: 601 letters become 599 plus the
    // ellipsis, while 600 stay whole.
    const std::string expected = c.length > 600 ? std::string(599, 'a') + "\u2026" : text;
    EXPECT_EQ(lines[1], "step:note-s:" + expected + ":completed");
    // The note text is all the answer has: it stays the answer.
    EXPECT_EQ(out.text(), text);
  }
  // Whitespace before a tool gives neither a note nor a retract; the token already sent simply
  // stays.
  const auto blank = run({ModelEvent::chunk(chunk("A", "  \n")),
                          ModelEvent::chunk(chunk("A", "", {{"s", "t", false}})),
                          ModelEvent::finalMessage(AgentMessage::ai("  \nok"))});
  EXPECT_EQ(blank, (std::vector<std::string>{"token:  \n", "toolStart:t", "step:tool:s:t:running"}));
}

TEST(ModelTurnStream, StreamWithoutFinalMessageThrows) {
  ScriptedModel model({ModelEvent::chunk(chunk("A", "partial"))});
  try {
    // Partial text doesn't count as an answer: a stream that ends without a final message must
    // throw. FAIL is reached only if the call returns.
    streamModelTurn(model, ModelRequest{}, [](AgentEvent) {});
    FAIL();
  } catch (const AgentError& e) {
    EXPECT_EQ(e.code(), AgentErrorCode::model);
    EXPECT_STREQ(e.what(), "Het model gaf geen antwoord.");
  }
}

}  // namespace
}  // namespace corvane::agent::runner
