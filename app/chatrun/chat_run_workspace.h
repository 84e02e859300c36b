#pragma once

#include <optional>
#include <string>

#include "chatrun/run_finishing.h"
#include "corvane/agent/model/desktop_goal.h"

namespace corvane::chatrun {

// What the coordinator asks of its window's workspace and run tracker. The
// workspace model implements it; until that lands the defaults do nothing.
// Called on the GUI thread only.
class ChatRunWorkspace {
 public:
  virtual ~ChatRunWorkspace() = default;

  virtual bool offlineMode() const { return false; }
  virtual void setOfflineModeAllowed(bool /*allowed*/) {}
  virtual void runDidEnd(const std::string& /*chatId*/, bool /*success*/) {}
  virtual void trackerStart(const std::string& /*messageId*/, const std::string& /*chatId*/,
                            const std::optional<std::string>& /*folder*/) {}
  virtual void trackerFinish(const std::string& /*chatId*/, const std::string& /*messageId*/, TrackerEnd /*state*/) {}
  virtual void trackerRemove(const std::string& /*chatId*/) {}
  // The chat's running entry waits for the user (a command to approve), or
  // runs again.
  virtual void trackerUpdate(const std::string& /*chatId*/, bool /*waiting*/) {}
  // A desktop notification of that text key for the chat.
  virtual void notify(const std::string& /*kindKey*/, const std::string& /*chatId*/) {}
  // The chat's goal as a run's goal tool left it.
  virtual void updateGoal(const std::string& /*chatId*/, const agent::DesktopGoal& /*goal*/) {}
};

}  // namespace corvane::chatrun
