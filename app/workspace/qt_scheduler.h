#pragma once

#include <QObject>

#include "workspace/follow_up_queue.h"

namespace corvane::workspace {

// Runs the follow-up queue's steps on the Qt event loop. Steps still waiting
// when the scheduler goes are dropped (its timers go with it).
class QtScheduler final : public QObject, public Scheduler {
  Q_OBJECT
 public:
  explicit QtScheduler(QObject* parent = nullptr) : QObject(parent) {}
  void after(std::chrono::milliseconds delay, std::function<void()> step) override;
};

}  // namespace corvane::workspace
