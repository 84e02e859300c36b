/*
 * Plays the model's side of an agent run from a script, so a test decides what each turn says or
 * calls. The chat route set up in the constructor parses the request, picks the reply under
 * mutex_, waits if the turn is held, and streams one message line and the closing line. The route
 * runs on the server's side while the test calls the setters and getters, so both go through
 * mutex_. The getters about the last request work on a copy of the kept requests.
 */
#include "testing/scripted_model.h"

#include <chrono>
#include <optional>

#include "testing/road_support.h"

namespace corvane::app::testing {

using core::JSONValue;

namespace {

const JSONValue* messagesOf(const JSONValue& request) {
  const JSONValue* messages = request.member("messages");
  return messages != nullptr && messages->arrayValue() != nullptr ? messages : nullptr;
}

}  // namespace

ScriptedModel::ScriptedModel(std::string title) : title_(std::move(title)) {
  addLocalModelRoutes(server);
  server.route("POST", "/api/chat", [this](const corvane::testing::LoopbackRequest& request,
                                           corvane::testing::LoopbackResponseWriter& out) {
    const JSONValue body = JSONValue::parse(request.body);
    std::string text;
    std::optional<JSONValue> scripted;
    bool held = false;
    {
      std::lock_guard lock(mutex_);
      text = title_;
      // The presence of "tools" alone tells an agent turn from a title request; title requests are
      // neither recorded nor held.
      if (body.member("tools") != nullptr) {
        std::size_t answers = 0;
        if (const JSONValue* messages = messagesOf(body)) {
          // The position in the script comes from the request itself, not from a counter here.
          // With a script of two, a request holding one tool message gets script_[1]; one holding
          // two gets answer_.
          for (const auto& m : *messages->arrayValue()) answers += m.string("role") == "tool" ? 1 : 0;
        }
        // Recorded before any wait, so a test can read a held request through requests() while the
        // turn still hangs.
        requests_.push_back(body);
        text = answer_;
        if (answers < script_.size()) scripted = script_[answers];
        held = hold_ && answers == 0;
        holding_ = held;
      }
    }
    // A held turn waits for the test's release, or for the client to leave.
    while (held) {
      {
        std::lock_guard lock(mutex_);
        if (!hold_) break;
      }
      // Waits without mutex_, so release() can get in; its effect is noticed within about 50 ms.
      // On a stop the handler returns without sending anything.
      if (out.waitForStop(std::chrono::milliseconds(50))) {
        std::lock_guard lock(mutex_);
        holding_ = false;
        return;
      }
    }
    if (held) {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
    out.writeChunk(scripted ? JSONValue::object({{"message", *scripted}}).jsonString() + "\n" : modelAnswerLine(text));
    out.writeChunk(kModelDoneLine);
    out.finishChunked();
  });
}

JSONValue ScriptedModel::toolCall(const std::string& name, JSONValue arguments) {
  return JSONValue::object(
      {{"role", "assistant"},
       {"content", ""},
       {"tool_calls", JSONValue::array({JSONValue::object(
                          {{"function", JSONValue::object({{"name", name}, {"arguments", std::move(arguments)}})}})})}});
}

void ScriptedModel::setScript(std::vector<JSONValue> script) {
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
}

void ScriptedModel::holdFirstTurn() {
  std::lock_guard lock(mutex_);
  hold_ = true;
}

void ScriptedModel::release() {
  std::lock_guard lock(mutex_);
  // Stays off for later runs too, until holdFirstTurn() is called again.
  hold_ = false;
}

bool ScriptedModel::holding() {
  std::lock_guard lock(mutex_);
  return holding_;
}

void ScriptedModel::setAnswer(std::string text) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(text);
}

std::vector<JSONValue> ScriptedModel::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> ScriptedModel::toolAnswers() {
  std::vector<std::string> out;
  // requests() takes mutex_ itself, so this method must not hold it: std::mutex cannot be locked
  // twice by one thread.
  const auto all = requests();
  if (all.empty()) return out;
  if (const JSONValue* messages = messagesOf(all.back())) {
    for (const auto& m : *messages->arrayValue()) {
      // A tool message without content still adds an empty string, which keeps the answers in step
      // with the messages.
      if (m.string("role") == "tool") out.push_back(m.string("content").value_or(""));
    }
  }
  return out;
}

std::set<std::string> ScriptedModel::lastOfferedTools() {
  std::set<std::string> offered;
  const auto all = requests();
  if (all.empty()) return offered;
  if (const auto* tools = all.back().member("tools"); tools != nullptr && tools->arrayValue() != nullptr) {
    for (const auto& tool : *tools->arrayValue()) {
      if (const auto* function = tool.member("function")) offered.insert(function->string("name").value_or(""));
    }
  }
  return offered;
}

std::string ScriptedModel::lastSystemPrompt() {
  const auto all = requests();
  if (all.empty()) return {};
  if (const JSONValue* messages = messagesOf(all.back())) {
    for (const auto& m : *messages->arrayValue()) {
      if (m.string("role") == "system") return m.string("content").value_or("");
    }
  }
  return {};
}

}  // namespace corvane::app::testing
