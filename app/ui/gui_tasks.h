#pragma once

#include <functional>

#include <QObject>

namespace corvane::app {

// Runs tasks that worker threads hand in on the thread this object lives on
// (the GUI thread), in order. Tasks still queued when the object goes are
// dropped with it, so an owner that joins its workers before it is
// destroyed needs no further guard.
class GuiTasks final : public QObject {
 public:
  explicit GuiTasks(QObject* parent = nullptr) : QObject(parent) {}

  // Thread-safe.
  void post(std::function<void()> task);
};

// Queues `task` on the GUI thread from any thread. The application object is
// the context, so posting never touches an object that may be going away;
// the task checks its own guard (a QPointer copied on the GUI thread) when
// it runs. Without an application the task is dropped.
void postToGuiThread(std::function<void()> task);

// Queues `task` on the GUI thread for `context`, a GUI-thread object that
// is alive when this is called; the task is dropped if `context` has gone
// by the time it would run.
void postQueued(QObject* context, std::function<void()> task);

}  // namespace corvane::app
