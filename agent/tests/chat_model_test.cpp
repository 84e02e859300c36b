/*
 * Checks how a model's events become one answer and how a reader pulls them one at a time. A
 * scripted model plays preset events into the sink and then returns, throws, or blocks until its
 * stop token fires. The first tests call complete() on it directly; the stream tests hand it to
 * ModelStream::start and pull with next(), where a failure or an end must arrive after the events
 * that came before it. The last test covers the text form of request roles.
 */
#include "corvane/agent/model/chat_model.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "model_test_support.h"

namespace corvane::agent {
namespace {

using test::agentErrorOf;

// A model that plays fixed events and then ends as told.
class ScriptedModel final : public ChatModel {
 public:
  std::vector<ModelEvent> events;
  std::optional<AgentError> failure;
  bool hangUntilStopped = false;

  std::string identifier() const override { return "scripted"; }
  std::string provider() const override { return "test"; }
  bool isLocal() const override { return true; }
  std::optional<int> maxInputTokens() const override { return std::nullopt; }

  void stream(const ModelRequest&, const ModelEventSink& onEvent,
              std::stop_token stop) const override {
    for (const auto& event : events) onEvent(event);
    if (hangUntilStopped) {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      // The predicate is never true, so only a stop request ends this wait. The mutex guards no
      // shared data; the wait simply needs a lock to release.
      cv.wait(lock, stop, [] { return false; });
      throw AgentError::aborted();
    }
    if (failure) throw *failure;
  }
};

AgentMessage answer(std::string text) { return AgentMessage::ai(std::move(text)); }

TEST(ChatModelComplete, ReturnsTheLastFinalMessage) {
  ScriptedModel model;
  model.events = {ModelEvent::chunk(ModelChunk("m", "a", "")),
                  ModelEvent::finalMessage(answer("first")),
                  ModelEvent::finalMessage(answer("second"))};
  EXPECT_EQ(model.complete({}).text(), "second");
}

TEST(ChatModelComplete, NoFinalMessageIsAModelError) {
  ScriptedModel model;
  model.events = {ModelEvent::chunk(ModelChunk("m", "a", ""))};
  auto error = agentErrorOf([&] { model.complete({}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::model("Het model gaf geen antwoord."));

  // The script still holds no final message, so the model's own error must win over the missing
  // answer error.
  model.failure = AgentError::provider("internal", "kapot");
  error = agentErrorOf([&] { model.complete({}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::provider("internal", "kapot"));
}

TEST(ModelStreamReading, DeliversEventsThenTheFailure) {
  auto model = std::make_shared<ScriptedModel>();
  model->events = {ModelEvent::chunk(ModelChunk("m", "a", "")),
                   ModelEvent::chunk(ModelChunk("m", "b", ""))};
  model->failure = AgentError::offline();
  auto stream = ModelStream::start(model, {});
  EXPECT_EQ(stream.next()->asChunk().text, "a");
  EXPECT_EQ(stream.next()->asChunk().text, "b");
  // Both chunks have been read by now, so this pull is the one that meets the failure.
  auto error = agentErrorOf([&] { stream.next(); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::offline());
}

TEST(ModelStreamReading, EndsAfterTheFinalMessage) {
  auto model = std::make_shared<ScriptedModel>();
  model->events = {ModelEvent::finalMessage(answer("x"))};
  auto stream = ModelStream::start(model, {});
  EXPECT_TRUE(stream.next()->isFinal());
  EXPECT_FALSE(stream.next());
}

TEST(ModelStreamReading, DroppingOrMovingOverAStreamStopsItsTurn) {
  auto model = std::make_shared<ScriptedModel>();
  model->events = {ModelEvent::chunk(ModelChunk("m", "a", ""))};
  model->hangUntilStopped = true;
  {
    auto stream = ModelStream::start(model, {});
    EXPECT_TRUE(stream.next()->isChunk());
  }  // would hang here if the turn were not stopped
  auto stream = ModelStream::start(model, {});
  // Assigning over the running stream has to stop its turn, because that model blocks until it is
  // told to stop.
  stream = ModelStream::start(model, {});
  EXPECT_TRUE(stream.next()->isChunk());
  // The model throws its aborted error on this stop, yet next() must report a plain end and not
  // throw.
  stream.cancel();
  EXPECT_FALSE(stream.next());
}

TEST(ModelRequestRole, ParsesOnlyTheThreeRawTexts) {
  for (auto role : {ModelRequest::Role::main, ModelRequest::Role::subagent, ModelRequest::Role::auxiliary}) {
    EXPECT_EQ(ModelRequest::parseRole(ModelRequest::rawText(role)), role);
  }
  // Matching is case-sensitive, and an unknown text gives an empty result, not a default role.
  EXPECT_FALSE(ModelRequest::parseRole("Main"));
  EXPECT_FALSE(ModelRequest::parseRole("tool"));
}

}  // namespace
}  // namespace corvane::agent
