#pragma once

#include <deque>
#include <functional>
#include <mutex>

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

// Runs tasks on the thread this object lives on (move it to a thread that
// runs an event loop) for callers on other threads, and waits for them. As
// with the GUI relay, the tasks travel under our own mutex and Qt's queued
// call, made by name inside Qt, only wakes the thread, so the thread checker
// sees the order both ways.
class ThreadTasks final : public QObject {
  Q_OBJECT

 public:
  ThreadTasks() = default;

  // Runs `task` on this object's thread and returns once it has run;
  // directly when called there. Thread-safe. `task` must not throw.
  void call(std::function<void()> task);
  // Queues `task` to run on this object's thread after the tasks queued
  // before it, and returns at once (from that thread too). Thread-safe.
  // `task` must not throw.
  void post(std::function<void()> task);

  Q_INVOKABLE void drain();

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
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
