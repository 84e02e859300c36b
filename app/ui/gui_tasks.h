#pragma once

#include <functional>

#include <QObject>

namespace corvane::app {

// Runs tasks that worker threads hand in on the thread this object lives on
// (the GUI thread), in order. Tasks still queued when the object goes are
// dropped with it, so an owner that joins its workers before it is
// destroyed needs no further guard. It travels by posted event, whose
// ownership passes through Qt's queue lock, rather than a shared functor.
class GuiTasks final : public QObject {
 public:
  explicit GuiTasks(QObject* parent = nullptr) : QObject(parent) {}

  // Thread-safe.
  void post(std::function<void()> task);

 protected:
  bool event(QEvent* event) override;
};

}  // namespace corvane::app
