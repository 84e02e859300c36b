#include "ui/gui_tasks.h"

#include <QCoreApplication>
#include <QEvent>

namespace corvane::app {

namespace {

const QEvent::Type kTaskEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TaskEvent final : public QEvent {
 public:
  explicit TaskEvent(std::function<void()> task) : QEvent(kTaskEvent), task_(std::move(task)) {}
  void run() { task_(); }

 private:
  std::function<void()> task_;
};

}  // namespace

void GuiTasks::post(std::function<void()> task) {
  QCoreApplication::postEvent(this, new TaskEvent(std::move(task)));
}

bool GuiTasks::event(QEvent* event) {
  if (event->type() == kTaskEvent) {
    static_cast<TaskEvent*>(event)->run();
    return true;
  }
  return QObject::event(event);
}

}  // namespace corvane::app
