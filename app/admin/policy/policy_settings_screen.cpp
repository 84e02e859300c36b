/*
 * Runs the load, save and leave steps for a screen that edits one policy record. A load begins
 * with startLoad and ends in loadEnded or loadFailed, the two methods here that lower loading_.
 * askSave raises the question and save hands saving() to the frame; a stored answer calls load(),
 * another leaves the working copy alone. Until that answer saving_ keeps busy() true, which holds
 * back close.
 */
#include "admin/policy/policy_settings_screen.h"

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

PolicySettingsScreenModel::PolicySettingsScreenModel(NativeAdminModel& model, const AdminTexts& texts,
                                                     QObject* parent)
    : AdminFormState(parent), model_(model), texts_(texts) {}

PolicySettingsScreenModel::~PolicySettingsScreenModel() = default;

bool PolicySettingsScreenModel::busy() const { return model_.busy() || saving_; }

bool PolicySettingsScreenModel::startLoad() {
  if (loading_) return false;
  loading_ = true;
  Q_EMIT changed();
  return true;
}

void PolicySettingsScreenModel::loadEnded(NativeAiPolicyTarget target) {
  target_ = std::move(target);
  loadError_.clear();
  unsaved_.clear();
  loading_ = false;
  Q_EMIT changed();
}

void PolicySettingsScreenModel::loadFailed(std::exception_ptr error) {
  // Without a record loaded() turns false and save() starts nothing, because it also tests
  // target_.
  target_.reset();
  loadError_ = toQString(foundation::nativeErrorMessage(error));
  loading_ = false;
  Q_EMIT changed();
}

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
  // canSave() is asked again here, since things may have changed between the question and the
  // answer.
  const bool started = canSave() && target_ &&
                       startFramed(jobs(), this, model_, saving(), [this](bool stored) {
                         saving_ = false;
                         if (stored) {
                           unsaved_.clear();
                           load();
                           return;
                         }
                         // The model's error says why; the working copy stays for another try.
                         Q_EMIT changed();
                       });
  // Set after startFramed returns, so the callback has to come later; run inside the call, its
  // reset of saving_ would be overwritten.
  saving_ = started;
  Q_EMIT changed();
}

void PolicySettingsScreenModel::close() {
  if (busy()) return;
  if (!unsaved_.requestLeave()) {
    Q_EMIT changed();
    return;
  }
  leaving();
  Q_EMIT leave();
}

void PolicySettingsScreenModel::confirmLeave() {
  unsaved_.clear();
  leaving();
  Q_EMIT changed();
  Q_EMIT leave();
}

void PolicySettingsScreenModel::stay() {
  unsaved_.stay();
  Q_EMIT changed();
}

}  // namespace corvane::app::admin
