#include "ui/ui_thread_poster.h"

#include <memory>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

#include "corvane/core/ui_dispatcher.h"
#include "ui/gui_tasks.h"

namespace corvane::app {

namespace {

// The target of queued tasks. Kept behind a shared guard so a task posted by
// a worker while the poster is being destroyed finds either a live target
// or none, never a dangling one.
struct PosterTarget {
  std::mutex mutex;
  QPointer<QObject> receiver;
};

}  // namespace

UiThreadPoster::UiThreadPoster(QObject* parent) : QObject(parent) {
  auto target = std::make_shared<PosterTarget>();
  target->receiver = this;
  core::setUiPoster([target](core::UiTask task) {
    std::lock_guard lock(target->mutex);
    if (!target->receiver) {
      return;
    }
    postQueued(target->receiver.data(), std::move(task));
  });
}

UiThreadPoster::~UiThreadPoster() { core::setUiPoster(nullptr); }

}  // namespace corvane::app
