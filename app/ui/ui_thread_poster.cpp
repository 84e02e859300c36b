#include "ui/ui_thread_poster.h"

#include <memory>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

#include "corvane/core/ui_dispatcher.h"
#include "ui/gui_tasks.h"

namespace corvane::app {

// The target of queued tasks, shared with the installed poster. A worker
// may still run a copy of the poster after it was uninstalled (the
// dispatcher calls it outside its lock), so the poster posts only under
// `mutex` while `receiver` is set, and the destructor clears it under the
// same lock before the object goes: a task posted meanwhile is queued while
// the receiver lives (and dropped with it) or not at all.
struct UiThreadPoster::Target {
  std::mutex mutex;
  QObject* receiver = nullptr;
};

UiThreadPoster::UiThreadPoster(QObject* parent) : QObject(parent), target_(std::make_shared<Target>()) {
  target_->receiver = this;
  core::setUiPoster([target = target_](core::UiTask task) {
    std::lock_guard lock(target->mutex);
    if (target->receiver == nullptr) return;
    postQueued(target->receiver, std::move(task));
  });
}

UiThreadPoster::~UiThreadPoster() {
  core::setUiPoster(nullptr);
  std::lock_guard lock(target_->mutex);
  target_->receiver = nullptr;
}

}  // namespace corvane::app
