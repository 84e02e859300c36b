#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chatmodel/desktop_model.h"
#include "corvane/core/json_value.h"

namespace corvane::workspace {

// What the workspace needs of the run coordinator of its window: whether a
// chat runs, handing it a prompt, and stopping it. The coordinator
// implements it; tests use a recording fake.
class ChatRunner {
 public:
  // A plain text prompt with everything the coordinator needs to run it.
  struct Submission {
    std::string text;
    std::string chatId;
    chatmodel::DesktopModel model;
    std::optional<std::string> folder;
    std::vector<std::string> seedTodos;
    // The chat's stored tool settings, so a queued prompt, "send now" and a
    // plan run obey them as a typed prompt does.
    core::JSONValue toolSettings = core::JSONValue::object();
  };

  virtual ~ChatRunner() = default;
  virtual bool isRunning(const std::string& chatId) const = 0;
  // False when the coordinator refuses the request.
  virtual bool submit(const Submission& submission) = 0;
  virtual void stop(const std::string& chatId, const std::string& reason) = 0;
  // Takes the chat out of plan mode (a plan is being carried out).
  virtual void leavePlanMode(const std::string& chatId) { (void)chatId; }
  // A transient notice the chat screen shows.
  virtual void setNotice(const std::string& text) { (void)text; }
};

}  // namespace corvane::workspace
