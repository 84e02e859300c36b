#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "corvane/agent/model/command_event.h"
#include "corvane/agent/runtime/account_scope.h"

namespace corvane::app {

// The command events of the one command manager, handed to every open
// workspace. Each workspace keeps its own registration for as long as it
// lives, so a second window or role view appearing cannot take the events
// (and an approval card) away from the first one. Events may come from any
// thread; observers are called on the GUI thread, through core::postToUi,
// with the chat the command belongs to.
class CommandObservers {
 public:
  using Observer = std::function<void(const agent::ChatScope&, const agent::CommandEvent&)>;

  // Ends the registration when destroyed.
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&&) noexcept = default;
    Registration& operator=(Registration&&) noexcept = default;
    ~Registration();

   private:
    friend class CommandObservers;
    std::shared_ptr<Observer> observer_;
  };

  CommandObservers() = default;
  CommandObservers(const CommandObservers&) = delete;
  CommandObservers& operator=(const CommandObservers&) = delete;

  [[nodiscard]] Registration add(Observer observer);
  // What the command manager's observer calls.
  void dispatch(const agent::ChatScope& scope, const agent::CommandEvent& event);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<Observer>> observers_;
};

}  // namespace corvane::app
