/*
 * Checks how a run keeps its conversation within the model's input limit, and what it reports
 * about files and failures. A scripted model fixes both the input limit and the reply, so each
 * threshold can be worked out by hand. The summariser and the eviction functions change the state
 * or message they are given, so the tests inspect that object after the call as well as the return
 * value. Where the order of events matters, it is read from a testing::EventLog.
 */
#include "corvane/agent/runner/summariser.h"

#include <gtest/gtest.h>

#include "corvane/agent/runner/message_eviction.h"
#include "corvane/agent/runner/run_reporting.h"
#include "corvane/agent/runner/token_estimates.h"
#include "support.h"

namespace corvane::agent::runner {
namespace {

using core::JSONValue;

// Answers every request with a fixed text and remembers the prompt.
class SummaryModel final : public ChatModel {
 public:
  SummaryModel(std::optional<int> limit, std::string reply) : limit_(limit), reply_(std::move(reply)) {}
  std::string identifier() const override { return "s"; }
  std::string provider() const override { return "test"; }
  bool isLocal() const override { return false; }
  std::optional<int> maxInputTokens() const override { return limit_; }
  // Sends the whole reply as one final message, with no partial events before it. Only the first
  // message of the request is read, and at() throws if there is none.
  void stream(const ModelRequest& request, const ModelEventSink& onEvent, std::stop_token) const override {
    prompt = request.messages.at(0).text();
    onEvent(ModelEvent::finalMessage(AgentMessage::ai(reply_)));
  }
  mutable std::string prompt;

 private:
  std::optional<int> limit_;
  std::string reply_;
};

// Builds 2 * pairs messages, user and assistant in turn, each `size` characters long. Only the
// user messages get a fixed id here: h0, h1 and so on.
ThreadState thread(int pairs, std::size_t size) {
  ThreadState s;
  for (int i = 0; i < pairs; ++i) {
    s.messages.push_back(AgentMessage::human(std::string(size, 'q'), "h" + std::to_string(i)));
    s.messages.push_back(AgentMessage::ai(std::string(size, 'a')));
  }
  return s;
}

TEST(Summariser, CompactsAboveThresholdAndKeepsATailStartingWithAUserMessage) {
  ThreadState state = thread(10, 320);  // 100 tokens per message, 2000 in all
  SummaryModel model(3000, "the summary");  // threshold 2550
  testing::EventLog log;
  EXPECT_FALSE(summarizeIfNeeded(state, model, log.sink(), false));
  EXPECT_TRUE(log.events.empty());

  // The same untouched state now meets a limit of 1000, half of its 2000 tokens, so it has to be
  // compacted.
  SummaryModel smaller(1000, "the summary");
  ASSERT_TRUE(summarizeIfNeeded(state, smaller, log.sink(), false));
  EXPECT_EQ(state.summary, "the summary");
  EXPECT_EQ(state.messages.front().role, AgentMessage::Role::human);
  // No message gets lost: each of the 20 is either counted as summarised or still in the thread.
  EXPECT_EQ(state.summarizedCount + static_cast<std::int64_t>(state.messages.size()), 20);
  ASSERT_EQ(log.events.size(), 2u);
  const auto* running = log.events[0].get<AgentEvent::Step>();
  const auto* closing = log.events[1].get<AgentEvent::Step>();
  ASSERT_TRUE(running != nullptr && closing != nullptr);
  EXPECT_EQ(closing->step.status, AgentTimelineStep::Status::completed);
  // Both steps carry one id, which ties the closing step to the running step it finishes.
  EXPECT_EQ(closing->step.id, running->step.id);
  EXPECT_TRUE(running->step.id.starts_with("memory-"));
}

TEST(Summariser, EmptyReplyAndTinyThreadsChangeNothing) {
  ThreadState state = thread(10, 320);
  const ThreadState before = state;
  SummaryModel empty(1000, "");
  // The thread is large enough to compact, but an empty summary must not replace real messages, so
  // the whole state has to equal the copy taken before.
  EXPECT_FALSE(summarizeIfNeeded(state, empty, {}, false));
  EXPECT_EQ(state, before);
  ThreadState one;
  one.messages.push_back(AgentMessage::human("x", "h"));
  SummaryModel model(10, "s");
  // A single message is left alone, even with the last argument true.
  EXPECT_FALSE(summarizeIfNeeded(one, model, {}, true));
}

TEST(Summariser, TranscriptFitsTheModelsInputLimit) {
  const std::string transcript(100000, 'x');
  const std::string tail = transcriptTail(transcript, 8000);
  // The tail may take at most half of the limit, 4000 of 8000 tokens. The cut is made at the
  // front, so the newest text survives.
  EXPECT_LE(TokenEstimate::text(tail), 4000);
  EXPECT_TRUE(transcript.ends_with(tail));
  // Without a limit the cap is 400000 characters: 100000 of the 500000 are dropped.
  EXPECT_EQ(transcriptTail(std::string(500000, 'y'), std::nullopt).size(), 400000u);
}

TEST(Summariser, TranscriptLineFormat) {
  AgentMessage m = AgentMessage::ai("Checking", {{"c", "read_file", JSONValue::object({{"path", "/a"}})}});
  EXPECT_EQ(transcriptLine(m), "Assistant: Checking\n\u2192 read_file({\"path\":\"/a\"})");
}

TEST(Eviction, OversizedToolOutputMovesToAVirtualFile) {
  core::SequenceUuidSource ids;
  std::map<std::string, std::string> files;
  AgentMessage result = AgentMessage::tool(std::string(200000, 'z'), "c", "read_file", false);
  const auto path = evictOversizedToolMessage(result, files, 100000, ids);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->size(), std::string("/conversation_history/").size() + 12);
  EXPECT_EQ(files.at(*path).size(), 200000u);
  // The call shortens the message itself, and the full text moves to `files` under the returned
  // path. A second call sees the short text and returns no path.
  EXPECT_LT(result.text().size(), 4000u);
  EXPECT_FALSE(evictOversizedToolMessage(result, files, 100000, ids));
}

TEST(Eviction, NewestHumanMessageOnlyWhenReadFileExists) {
  ThreadState state;
  state.messages.push_back(AgentMessage::human(std::string(400000, 'w'), "h"));
  evictOversizedHumanMessage(state, std::nullopt, false);
  EXPECT_TRUE(state.files.empty());
  evictOversizedHumanMessage(state, std::nullopt, true);
  ASSERT_EQ(state.files.size(), 1u);
  EXPECT_TRUE(state.messages[0].text().starts_with(
      "Message content too large and was saved to the filesystem at: /conversation_history/"));
  // The message now holds the short notice, so repeating the call adds no second file.
  evictOversizedHumanMessage(state, std::nullopt, true);
  EXPECT_EQ(state.files.size(), 1u);
}

// Doubled slashes and "." segments are tidied away. A relative path, a ".." segment, a backslash
// or a path of 1025 characters gives no path at all. The argument that holds the path depends on
// the tool: file_path for write_file, source for create_local_document.
TEST(RunReporting, ToolFilePathTable) {
  struct Case {
    std::string tool;
    JSONValue args;
    std::optional<std::string> path;
  } cases[] = {
      {"write_file", JSONValue::object({{"file_path", "/docs//./report.docx"}}), "/docs/report.docx"},
      {"write_file", JSONValue::object({{"file_path", "/"}}), "/"},
      {"write_file", JSONValue::object({{"file_path", "docs/a"}}), std::nullopt},
      {"write_file", JSONValue::object({{"file_path", "/a/../b"}}), std::nullopt},
      {"write_file", JSONValue::object({{"file_path", "/a\\b"}}), std::nullopt},
      {"write_file", JSONValue::object({{"file_path", "/" + std::string(1024, 'a')}}), std::nullopt},
      {"create_local_document", JSONValue::object({{"source", "/in/a.docx"}}), "/in/a.docx"},
      {"read_file", JSONValue::object({{"path", "/a"}}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(toolFilePath(c.tool, c.args), c.path) << c.tool;
}

TEST(RunReporting, FailedResultEmitsCheckpointThenStatus) {
  testing::EventLog log;
  const AgentRunResult r = failedResult(CheckpointMetadata{}, log.sink(), "kapot");
  ASSERT_EQ(log.events.size(), 2u);
  const auto* checkpoint = log.events[0].get<AgentEvent::Checkpoint>();
  const auto* status = log.events[1].get<AgentEvent::Status>();
  ASSERT_TRUE(checkpoint != nullptr && status != nullptr);
  EXPECT_EQ(checkpoint->checkpoint.status, "error");
  EXPECT_EQ(status->status, RunStatus::error);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.message, "kapot");
}

}  // namespace
}  // namespace corvane::agent::runner
