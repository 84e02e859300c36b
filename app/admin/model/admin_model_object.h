#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "admin/model/native_admin_model.h"

namespace corvane::app::admin {

// The administration model as the screens bind to it, on the GUI thread.
// It holds the shared NativeAdminModel; its properties follow the model's
// state (a change made on a worker reaches the screens as a queued signal)
// and `perform` runs an action in the administration's operation frame
// (admin_operation_frame.h): one operation at a time, on this object's
// worker thread, with the access guard before and after it and the
// failure's message left in `error`.
class AdminModelObject : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the administration workspace")
  Q_PROPERTY(bool canOpen READ canOpen CONSTANT)
  Q_PROPERTY(QString tenantKey READ tenantKey CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
  Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY noticeChanged)
  Q_PROPERTY(QString schoolID READ schoolID WRITE setSchoolID NOTIFY schoolIDChanged)
  Q_PROPERTY(QVariantList schools READ schools NOTIFY schoolsChanged)
  Q_PROPERTY(QVariantList roles READ roles NOTIFY rolesChanged)
  Q_PROPERTY(qint64 importCompleted READ importCompleted NOTIFY importProgressChanged)
  Q_PROPERTY(qint64 importTotal READ importTotal NOTIFY importProgressChanged)

 public:
  using Operation = std::function<void(NativeAdminModel& model, std::stop_token stop)>;
  // Told on the GUI thread when an operation of `perform` ended: whether it
  // ran and completed.
  using Done = std::function<void(bool completed)>;

  explicit AdminModelObject(std::shared_ptr<NativeAdminModel> model, QObject* parent = nullptr);
  ~AdminModelObject() override;

  NativeAdminModel& model() const noexcept { return *model_; }
  std::shared_ptr<NativeAdminModel> sharedModel() const { return model_; }

  bool canOpen() const { return model_->canOpen(); }
  QString tenantKey() const { return QString::fromStdString(model_->tenantKey()); }
  bool busy() const { return model_->busy(); }
  QString error() const;
  void setError(const QString& value);
  QString notice() const;
  void setNotice(const QString& value);
  QString schoolID() const;
  void setSchoolID(const QString& value);
  // [{"id", "name"}] each.
  QVariantList schools() const;
  QVariantList roles() const;
  qint64 importCompleted() const { return model_->importCompleted(); }
  qint64 importTotal() const { return model_->importTotal(); }

  // The operation frame. Returns false at once, running nothing and
  // leaving the messages, while another operation runs. Otherwise sets
  // busy, clears error and notice and runs the operation on a worker:
  // the guard at `level`, the operation, the guard again; a failure of any
  // puts its message in `error`. `done` then runs on the GUI thread.
  bool perform(AccessLevel level, Operation operation, Done done = {});
  Q_INVOKABLE void clearMessages();

 Q_SIGNALS:
  void busyChanged();
  void errorChanged();
  void noticeChanged();
  void schoolIDChanged();
  void schoolsChanged();
  void rolesChanged();
  void importProgressChanged();
  void adminTenantsChanged();
  void ownTeacherIDChanged();
  void videoUploadChanged();

 private:
  // This object as the worker's tasks see it: they run on the GUI thread
  // (core::postToUi), where it is also destroyed, and find it gone then.
  struct Target {
    std::mutex mutex;
    AdminModelObject* object = nullptr;
    AdminModelObject* live() {
      std::lock_guard lock(mutex);
      return object;
    }
  };
  void notify(NativeAdminModel::Field field);

  std::shared_ptr<NativeAdminModel> model_;
  std::shared_ptr<Target> target_;
  std::uint64_t observer_ = 0;
  // The running (or last) operation; stopped and joined with this object.
  std::jthread worker_;
};

}  // namespace corvane::app::admin
