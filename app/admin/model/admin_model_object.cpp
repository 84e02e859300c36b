#include "admin/model/admin_model_object.h"

#include <QVariantMap>

#include "admin/model/admin_operation_frame.h"
#include "corvane/core/ui_dispatcher.h"

namespace corvane::app::admin {

namespace {

QString toQString(const std::optional<std::string>& text) {
  return text ? QString::fromStdString(*text) : QString();
}

std::optional<std::string> fromQString(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

template <class Row>
QVariantList rows(const std::vector<Row>& values) {
  QVariantList list;
  for (const auto& value : values) {
    list.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(value.id)},
                            {QStringLiteral("name"), QString::fromStdString(value.name)}});
  }
  return list;
}

}  // namespace

AdminModelObject::AdminModelObject(std::shared_ptr<NativeAdminModel> model, QObject* parent)
    : QObject(parent), model_(std::move(model)), target_(std::make_shared<Target>()) {
  target_->object = this;
  // The model's state may change on a worker: the change reaches the
  // screens as a queued call on this object's thread, or not at all once
  // this object is gone.
  observer_ = model_->addObserver([target = target_](NativeAdminModel::Field field) {
    core::postToUi([target, field] {
      if (AdminModelObject* object = target->live()) object->notify(field);
    });
  });
}

AdminModelObject::~AdminModelObject() {
  worker_.request_stop();
  {
    std::lock_guard lock(target_->mutex);
    target_->object = nullptr;
  }
  model_->removeObserver(observer_);
  // The operation's backend calls end at the stop request.
  if (worker_.joinable()) worker_.join();
}

void AdminModelObject::notify(NativeAdminModel::Field field) {
  using Field = NativeAdminModel::Field;
  switch (field) {
    case Field::busy: Q_EMIT busyChanged(); break;
    case Field::error: Q_EMIT errorChanged(); break;
    case Field::notice: Q_EMIT noticeChanged(); break;
    case Field::schoolID: Q_EMIT schoolIDChanged(); break;
    case Field::schools: Q_EMIT schoolsChanged(); break;
    case Field::roles: Q_EMIT rolesChanged(); break;
    case Field::importFailures:
    case Field::importCompleted:
    case Field::importTotal: Q_EMIT importProgressChanged(); break;
    case Field::adminTenants: Q_EMIT adminTenantsChanged(); break;
    case Field::ownTeacherID: Q_EMIT ownTeacherIDChanged(); break;
    case Field::videoUploadProgress:
    case Field::videoUploadID: Q_EMIT videoUploadChanged(); break;
  }
}

QString AdminModelObject::error() const { return toQString(model_->error()); }
void AdminModelObject::setError(const QString& value) { model_->setError(fromQString(value)); }
QString AdminModelObject::notice() const { return toQString(model_->notice()); }
void AdminModelObject::setNotice(const QString& value) { model_->setNotice(fromQString(value)); }
QString AdminModelObject::schoolID() const { return QString::fromStdString(model_->schoolID()); }
void AdminModelObject::setSchoolID(const QString& value) { model_->setSchoolID(value.toStdString()); }
QVariantList AdminModelObject::schools() const { return rows(model_->schools()); }
QVariantList AdminModelObject::roles() const { return rows(model_->roles()); }

void AdminModelObject::clearMessages() {
  model_->setError(std::nullopt);
  model_->setNotice(std::nullopt);
}

bool AdminModelObject::perform(AccessLevel level, Operation operation, Done done) {
  // On the GUI thread, busy tested and set in one step, so two actions
  // cannot both start.
  if (!claimFrame(*model_)) return false;
  // The previous operation has ended (busy was free); its thread is
  // finishing its last step at most.
  if (worker_.joinable()) worker_.join();
  worker_ = std::jthread(
      [model = model_, target = target_, level, operation = std::move(operation),
       done = std::move(done)](std::stop_token stop) mutable {
        const bool completed = runFramed(*model, [&] { operation(*model, stop); }, level);
        if (!done) return;
        core::postToUi([target, done = std::move(done), completed] {
          if (target->live() != nullptr) done(completed);
        });
      });
  return true;
}

}  // namespace corvane::app::admin
