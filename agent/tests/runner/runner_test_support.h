// A scripted in-process model, small test tools and a fixture that wires a
// real runtime store (SQLite in a temporary folder) to the runner.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/runner/agent_runner.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/core/data_protection.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::agent::test {

// One scripted model turn: an answer (text and tool calls), a failure, or a
// turn that waits until the run is stopped.
struct ScriptedTurn {
  std::string text{};
  std::vector<ToolCall> calls{};
  // Checked before any output is sent: a turn with a failure throws it and drops its text and
  // calls.
  std::optional<AgentError> failure{};
  // Takes precedence over the other three fields, since stream tests it first and leaves by
  // throwing.
  bool hangUntilStopped = false;

  static ScriptedTurn answer(std::string text) { return {std::move(text), {}, {}, false}; }
  static ScriptedTurn toolCalls(std::vector<ToolCall> calls, std::string text = {}) {
    return {std::move(text), std::move(calls), {}, false};
  }
  static ScriptedTurn fail(AgentError error) { return {{}, {}, std::move(error), false}; }
  static ScriptedTurn hang() { return {{}, {}, {}, true}; }
};

// Without args the call carries an empty JSON object, so a tool's own value_or fallback supplies
// the missing argument.
inline ToolCall call(std::string id, std::string name, core::JSONValue args = core::JSONValue::object()) {
  return ToolCall{std::move(id), std::move(name), std::move(args)};
}

// Replays its turns in order (the summariser's own calls included) and
// keeps every request it got. Answers "script ran out" past the end.
class ScriptedModel final : public ChatModel {
 public:
  explicit ScriptedModel(std::vector<ScriptedTurn> turns, bool local = false,
                         std::optional<int> maxInputTokens = std::nullopt)
      : turns_(std::move(turns)), local_(local), maxInputTokens_(maxInputTokens) {}

  std::string identifier() const override { return "scripted-model"; }
  std::string provider() const override { return local_ ? "Ollama" : "Scripted"; }
  bool isLocal() const override { return local_; }
  std::optional<int> maxInputTokens() const override { return maxInputTokens_; }

  void stream(const ModelRequest& request, const ModelEventSink& onEvent,
              std::stop_token stop) const override {
    // Copied under the lock and used after its release, so that a hanging turn or a slow onEvent
    // does not block requests, callCount or waitForCalls.
    ScriptedTurn turn;
    {
      std::lock_guard lock(mutex_);
      // Recorded before the script is checked for its end, so a call that throws "script ran out"
      // still counts in callCount. With one scripted turn and two calls, callCount is 2 while
      // next_ stays at 1.
      requests_.push_back(request);
      called_.notify_all();
      if (next_ >= turns_.size()) throw AgentError::model("script ran out");
      turn = turns_[next_++];
    }
    if (turn.hangUntilStopped) {
      // The mutex and condition variable are local and nobody notifies them, and the predicate is
      // constantly false. A stop request on the token is what ends the wait, so a test using hang
      // must stop the run or it blocks here.
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      cv.wait(lock, stop, [] { return false; });
      throw AgentError::aborted();
    }
    if (turn.failure) throw *turn.failure;
    // Text goes out as one chunk and again in the final message, which also carries the calls.
    // answer("Done.") gives the chunk "Done." and then the message; a turn of tool calls with no
    // text gives just the message.
    if (!turn.text.empty()) {
      ModelChunk chunk;
      chunk.text = turn.text;
      onEvent(ModelEvent::chunk(chunk));
    }
    onEvent(ModelEvent::finalMessage(AgentMessage::ai(turn.text, turn.calls)));
  }

  // Returns a copy taken under the lock, so a test may inspect it while another thread is still
  // calling stream.
  std::vector<ModelRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t callCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }
  // Blocks until the model has been asked `count` times.
  void waitForCalls(std::size_t count) const {
    // Compares with >=, so a model that was already asked often enough returns at once. There is
    // no timeout: a run that ends with fewer calls leaves the waiting test blocked.
    std::unique_lock lock(mutex_);
    called_.wait(lock, [&] { return requests_.size() >= count; });
  }

 private:
  std::vector<ScriptedTurn> turns_;
  bool local_;
  std::optional<int> maxInputTokens_;
  // Mutable, like the members below, because stream is const in the ChatModel interface but has to
  // advance the script and record the request.
  mutable std::mutex mutex_;
  mutable std::condition_variable called_;
  mutable std::size_t next_ = 0;
  mutable std::vector<ModelRequest> requests_;
};

// Counts how often each test tool really ran.
struct ToolRuns {
  // Atomic because a test may run the runner on a worker thread and read the counts from its own.
  std::atomic<int> lookup{0};
  std::atomic<int> repeatable{0};
  std::atomic<int> appended{0};
  std::atomic<int> finish{0};
};

// The schema asks for an object and names no properties, so arguments such as "line" or "query"
// are not declared in it.
inline ToolDefinition definitionOf(std::string name) {
  return ToolDefinition{std::move(name), "test tool",
                        core::JSONValue::object({{"type", "object"}})};
}

// "lookup" (read-only): answers "found <query>".
inline std::shared_ptr<const AgentTool> lookupTool(ToolRuns& runs) {
  // The lambda holds runs by reference, as in the other tool helpers, so the counters must outlive
  // the tool and each request that holds it.
  return std::make_shared<FunctionTool>(
      definitionOf("lookup"), ToolKind::readOnly,
      [&runs](const core::JSONValue& args, ToolContext&) {
        ++runs.lookup;
        return ToolOutput::text("found " + args.string("query").value_or(""));
      });
}

// "touch" (repeatable): answers "touched".
inline std::shared_ptr<const AgentTool> repeatableTool(ToolRuns& runs) {
  return std::make_shared<FunctionTool>(definitionOf("touch"), ToolKind::repeatable,
                                        [&runs](const core::JSONValue&, ToolContext&) {
                                          ++runs.repeatable;
                                          return ToolOutput::text("touched");
                                        });
}

// "append_line" (tracked): appends its "line" to `file` after announcing
// the side effect.
inline std::shared_ptr<const AgentTool> appendTool(ToolRuns& runs, std::filesystem::path file) {
  return std::make_shared<FunctionTool>(
      definitionOf("append_line"), ToolKind::tracked,
      [&runs, file](const core::JSONValue& args, ToolContext& context) {
        // Must come before the write. A call interrupted after this point is reported by recovery
        // as uncertain instead of being run again; without the announcement a stopped write could
        // not be told from one that had not begun.
        context.prepareSideEffect();
        // The stream is a temporary, so it is flushed and closed at the end of this statement: the
        // line is in the file before the call is counted and its result returned. Append mode
        // keeps earlier lines, so a repeated call would show up as a second line.
        std::ofstream(file, std::ios::app) << args.string("line").value_or("") << "\n";
        ++runs.appended;
        return ToolOutput::text("appended");
      });
}

// "finish" (read-only): ends the run after its step.
inline std::shared_ptr<const AgentTool> finishTool(ToolRuns& runs) {
  return std::make_shared<FunctionTool>(definitionOf("finish"), ToolKind::readOnly,
                                        [&runs](const core::JSONValue&, ToolContext&) {
                                          ++runs.finish;
                                          return ToolOutput::text("done", false, true);
                                        });
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Binary mode
// keeps line ends as written, so tests can compare exact contents.
inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text(static_cast<std::size_t>(std::filesystem::file_size(file)), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// Events of one run, collected in order.
class EventLog {
 public:
  // The returned function keeps a pointer to this log, so the log must outlive the context it is
  // given to. The lock allows events to arrive from another thread than the one reading them.
  ToolContext::EmitFunction emitter() {
    return [this](AgentEvent event) {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    };
  }
  std::vector<AgentEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // A compact trace: "status:initialiseren", "toolStart:a,b", "step:tool:c1:running", ...
  std::vector<std::string> trace() const;
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<AgentEvent> events_;
};

inline std::vector<std::string> EventLog::trace() const {
  // Walks the copy that events() returns, so the lock is not held while the strings are built. An
  // event of a type not listed below adds no entry.
  std::vector<std::string> out;
  for (const AgentEvent& event : events()) {
    if (const auto* e = event.get<AgentEvent::Status>()) {
      out.push_back("status:" + std::string(rawText(e->status)));
    } else if (const auto* c = event.get<AgentEvent::Checkpoint>()) {
      out.push_back("checkpoint:" + c->checkpoint.status);
    } else if (const auto* t = event.get<AgentEvent::ToolStart>()) {
      std::string names;
      // The comma goes before each name but the first: "a" and "b" become "a,b".
      for (const auto& n : t->names) names += (names.empty() ? "" : ",") + n;
      out.push_back("toolStart:" + names);
    } else if (const auto* t2 = event.get<AgentEvent::ToolEnd>()) {
      // Unlike toolStart, this writes just the first name; an empty list gives "toolEnd:".
      out.push_back("toolEnd:" + (t2->names.empty() ? std::string() : t2->names.front()));
    } else if (const auto* s = event.get<AgentEvent::Step>()) {
      out.push_back("step:" + s->step.id + ":" +
                    std::string(AgentTimelineStep::rawText(s->step.status)));
    } else if (event.get<AgentEvent::Retract>()) {
      out.push_back("retract");
    } else if (event.get<AgentEvent::Todos>()) {
      out.push_back("todos");
    } else if (event.get<AgentEvent::Token>()) {
      out.push_back("token");
    }
  }
  return out;
}

// A keyed file store in a temporary folder, one runner, and a helper that
// builds a fresh context per run.
class RunnerFixture : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, not as listed here: dir_ must exist
  // before store_, and store_ and active_ before runner_. The random key is not kept, so a test
  // that reopens its store needs a key of its own, as RunKillTest has.
  RunnerFixture()
      : store_(std::make_unique<RuntimeStore>(dir_.path() / "runtime",
                                              core::DataProtection(core::SymmetricKey::random()))),
        runner_(*store_, active_) {
    scope_.account = AccountScope{"user-1", "default", "production"};
    scope_.chatId = "chat-1";
  }

  AgentRunRequest request(std::string prompt, AgentRunRequest::ToolList tools = {},
                          std::string message = "message-1") {
    return AgentRunRequest::make(scope_, std::move(message), std::move(prompt), "You are a test.",
                                 std::move(tools), scope_.threadID());
  }

  // Each context starts with an empty ThreadState, so a recovering run gets none of the earlier
  // run's state through it; store_ is what both runs share.
  std::unique_ptr<ToolContext> context(EventLog& log, const std::string& message = "message-1") {
    return std::make_unique<ToolContext>(scope_, message, "en", false, std::nullopt, *store_,
                                         nullptr, std::nullopt, CommandAdminPolicy{}, approvals_,
                                         ThreadState{}, log.emitter());
  }

  AgentRunResult run(const AgentRunRequest& request, const ChatModel& model, EventLog& log,
                     std::stop_token stop = {}) {
    // Takes the message id from the request so that context and request agree. The call returns
    // when the run ends, so a test that stops a run from outside has to call it on another thread.
    auto ctx = context(log, request.chatberichtId);
    return runner_.run(request, model, *ctx, std::move(stop));
  }

  // Declared first and so destroyed last, after the store that keeps its files in this folder.
  testing::TempDir dir_;
  ChatScope scope_;
  std::unique_ptr<RuntimeStore> store_;
  ActiveRuns active_;
  ApprovalCenter approvals_;
  AgentRunner runner_;
  // Shared by all runs of one test and not reset between them, so a count of 1 after a stopped run
  // and its recovery shows that the tool ran once across both.
  ToolRuns runs_;
};

}  // namespace corvane::agent::test
