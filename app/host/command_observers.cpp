/*
 * Fans command events out to registered observers, holding them only weakly so that dropping a
 * registration is enough to end it. Adding prunes dead entries; dispatching posts one UI task per
 * entry.
 */
#include "host/command_observers.h"

#include "corvane/core/ui_dispatcher.h"

namespace corvane::app {

CommandObservers::Registration::~Registration() = default;

CommandObservers::Registration CommandObservers::add(Observer observer) {
  Registration registration;
  registration.observer_ = std::make_shared<Observer>(std::move(observer));
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
  observers_.push_back(registration.observer_);
  return registration;
}

void CommandObservers::dispatch(const agent::ChatScope& scope, const agent::CommandEvent& event) {
  std::vector<std::weak_ptr<Observer>> observers;
  {
    // Copying under the lock lets the posting below run without holding the mutex.
    std::lock_guard lock(mutex_);
    observers = observers_;
  }
  for (auto& weak : observers) {
    // A workspace that closed before the task runs is skipped.
    core::postToUi([weak, scope, event] {
      // The locked pointer keeps the observer alive until its call returns.
      if (const auto observer = weak.lock()) (*observer)(scope, event);
    });
  }
}

std::size_t CommandObservers::size() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& weak : observers_) count += weak.expired() ? 0 : 1;
  return count;
}

}  // namespace corvane::app
