#include "ui/gui_tasks.h"

#include <deque>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace corvane::app {

namespace {

// Carries tasks from worker threads to the GUI thread. The tasks themselves
// travel through a queue under our own mutex; the Qt event only wakes the
// GUI thread and is made and freed inside Qt (a queued call by name). That
// keeps every byte of a task ordered by a lock the thread checker can see,
// which an uninstrumented Qt's own futex-based queue is not.
class GuiRelay final : public QObject {
  Q_OBJECT

 public:
  struct Entry {
    bool bound = false;
    QPointer<QObject> context;
    std::function<void()> task;
  };

  void post(Entry entry) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      entries_.push_back(std::move(entry));
      wake = !scheduled_;
      scheduled_ = true;
    }
    if (wake) QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
  }

  Q_INVOKABLE void drain() {
    std::deque<Entry> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(entries_);
      scheduled_ = false;
    }
    for (Entry& entry : batch) {
      if (entry.bound && !entry.context) continue;  // its object went meanwhile
      entry.task();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<Entry> entries_;
  bool scheduled_ = false;
};

// One relay per process, made on the application's thread as the
// application starts, before any worker can post. It is never destroyed: a
// worker may still post while the application shuts down.
std::mutex relayMutex;
GuiRelay* relayInstance = nullptr;

void createRelay() {
  std::lock_guard lock(relayMutex);
  if (relayInstance == nullptr) relayInstance = new GuiRelay;
}

GuiRelay* relay() {
  std::lock_guard lock(relayMutex);
  return relayInstance;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(createRelay)

void GuiTasks::post(std::function<void()> task) { postQueued(this, std::move(task)); }

void ThreadTasks::call(std::function<void()> task) {
  if (QThread::currentThread() == thread()) {
    task();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Every task queued before this wake-up has run when it returns: a drain
  // runs all that are queued, and this call's own drain comes after its push.
  QMetaObject::invokeMethod(this, "drain", Qt::BlockingQueuedConnection);
  // Orders the task's writes before what the caller reads next.
  std::lock_guard lock(mutex_);
}

void ThreadTasks::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void ThreadTasks::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
  }
  for (auto& task : batch) task();
  std::lock_guard lock(mutex_);
}

void postToGuiThread(std::function<void()> task) {
  if (GuiRelay* target = relay()) target->post({false, {}, std::move(task)});
}

void postQueued(QObject* context, std::function<void()> task) {
  if (context == nullptr) return;
  if (GuiRelay* target = relay()) target->post({true, QPointer<QObject>(context), std::move(task)});
}

}  // namespace corvane::app

#include "gui_tasks.moc"
