#pragma once

#include <memory>

#include <QObject>
#include <QPointer>

namespace corvane::app {

// Installs the poster behind core::postToUi: worker threads hand tasks to the
// GUI thread's event loop. Tasks posted after the poster is gone are dropped
// (the application is shutting down). One per process, owned by the
// application object; destroying it restores the inline default.
class UiThreadPoster final : public QObject {
  Q_OBJECT
 public:
  explicit UiThreadPoster(QObject* parent = nullptr);
  ~UiThreadPoster() override;

  UiThreadPoster(const UiThreadPoster&) = delete;
  UiThreadPoster& operator=(const UiThreadPoster&) = delete;

 private:
  struct Target;
  // Shared with the installed poster, which a worker may still be running
  // after this object uninstalled it.
  std::shared_ptr<Target> target_;
};

}  // namespace corvane::app
