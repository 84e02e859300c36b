#pragma once

// The local model server of the road tests that drive agent runs: the n-th
// agent turn of a run (n tool answers so far) gets script[n], the turns
// after the script a closing text; a request without tools (the chat's
// title) gets the title text. It keeps every agent request.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/testing/loopback_http_server.h"

namespace corvane::app::testing {

class ScriptedModel {
 public:
  explicit ScriptedModel(std::string title = "Titel");
  ScriptedModel(const ScriptedModel&) = delete;
  ScriptedModel& operator=(const ScriptedModel&) = delete;

  // An assistant turn that calls `name` with `arguments`.
  static core::JSONValue toolCall(const std::string& name, core::JSONValue arguments);

  void setScript(std::vector<core::JSONValue> script);
  // What the turns after the script say ("Klaar." unless set).
  void setAnswer(std::string text);
  // Holds the first agent turn of every run until release(): the run stays
  // under way meanwhile, while the test moves the window elsewhere.
  void holdFirstTurn();
  void release();
  // A held turn waits now.
  bool holding();
  std::vector<core::JSONValue> requests();
  // The content of the tool answers of the last agent request.
  std::vector<std::string> toolAnswers();
  // The names of the tools the last agent request offered.
  std::set<std::string> lastOfferedTools();
  // The system message of the last agent request.
  std::string lastSystemPrompt();
  std::string baseUrl() const { return server.baseUrl(); }

  corvane::testing::LoopbackServer server;

 private:
  std::mutex mutex_;
  std::string title_;
  std::string answer_ = "Klaar.";
  std::vector<core::JSONValue> script_;
  std::vector<core::JSONValue> requests_;
  bool hold_ = false;
  bool holding_ = false;
};

}  // namespace corvane::app::testing
