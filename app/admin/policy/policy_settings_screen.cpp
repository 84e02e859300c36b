#include "admin/policy/policy_settings_screen.h"

#include "admin/model/native_admin_model.h"

namespace corvane::app::admin {

PolicySettingsScreenModel::PolicySettingsScreenModel(NativeAdminModel& model, QObject* parent)
    : QObject(parent), model_(model) {}

PolicySettingsScreenModel::~PolicySettingsScreenModel() = default;

bool PolicySettingsScreenModel::busy() const { return model_.busy() || saving_; }

void PolicySettingsScreenModel::askSave() {
  if (!canSave()) return;
  saveAsked_ = true;
  Q_EMIT changed();
}

void PolicySettingsScreenModel::cancelSave() {
  saveAsked_ = false;
  Q_EMIT changed();
}

void PolicySettingsScreenModel::save() {
  saveAsked_ = false;
  if (!canSave() || !target_) {
    Q_EMIT changed();
    return;
  }
  saving_ = true;
  Q_EMIT changed();
  jobs().run(
      this, saving(),
      [this](bool stored) {
        saving_ = false;
        if (stored) {
          unsaved_.clear();
          load();
          return;
        }
        // The model's error says why; the working copy stays for another try.
        Q_EMIT changed();
      },
      [this](std::exception_ptr error) {
        saving_ = false;
        model_.setError(model_.errorMessage(error));
        Q_EMIT changed();
      });
}

void PolicySettingsScreenModel::close() {
  if (busy()) return;
  if (!unsaved_.requestLeave()) {
    Q_EMIT changed();
    return;
  }
  Q_EMIT leave();
}

void PolicySettingsScreenModel::confirmLeave() {
  unsaved_.clear();
  Q_EMIT changed();
  Q_EMIT leave();
}

void PolicySettingsScreenModel::stay() {
  unsaved_.stay();
  Q_EMIT changed();
}

}  // namespace corvane::app::admin
