#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>

#include <QObject>
#include <QString>

#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/unsaved_changes.h"
#include "admin/values/ai_policy.h"

namespace corvane::app::admin {

class AdminTexts;
class NativeAdminModel;

// The base of the settings screens over the tenant's policy record (model
// defaults, onboarding, tools): the load state, the working copy's unsaved
// changes, the save after a confirmation in the administration's frame
// (admin_screen_support.h) and the guarded leave. A screen gives what it
// may save and the save itself; a stored save reads the record again, a
// refused or failed one keeps the working copy for another try with the
// model's error saying why.
class PolicySettingsScreenModel : public AdminFormState {
  Q_OBJECT
  Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
  Q_PROPERTY(bool saveAsked READ saveAsked NOTIFY changed)
  Q_PROPERTY(bool leaveAsked READ leaveAsked NOTIFY changed)

 public:
  ~PolicySettingsScreenModel() override;

  bool loading() const override { return loading_; }
  QString loadError() const { return loadError_; }
  virtual bool loaded() const { return target_.has_value(); }
  virtual bool canEdit() const = 0;
  // An operation of the model, or this screen's save, runs.
  bool busy() const override;
  bool dirty() const override { return unsaved_.dirty(); }
  bool canSave() const override = 0;
  bool saveAsked() const { return saveAsked_; }
  bool leaveAsked() const { return unsaved_.leaveAsked(); }

  Q_INVOKABLE virtual void load() = 0;
  Q_INVOKABLE void askSave();
  Q_INVOKABLE void cancelSave();
  Q_INVOKABLE void save();
  // Goes back at once without changes, else asks first (leaveAsked).
  Q_INVOKABLE void close();
  Q_INVOKABLE void confirmLeave();
  Q_INVOKABLE void stay();

 Q_SIGNALS:
  // The screen asks the administration to go back (after a confirmed close).
  void leave();

 protected:
  PolicySettingsScreenModel(NativeAdminModel& model, const AdminTexts& texts, QObject* parent = nullptr);

  // The save of the working copy as it stands now: the operation the frame
  // runs on a job's thread, throwing when it is not stored.
  virtual std::function<void(NativeAdminModel&, std::stop_token)> saving() const = 0;
  // Before the screen asks to go back.
  virtual void leaving() {}
  // A load starts: false, changing nothing, while one runs; else the
  // screen shows it loading (told).
  bool startLoad();
  // The end of a load that read `target`: the working copy, set by the
  // screen, is the stored one again.
  void loadEnded(NativeAiPolicyTarget target);
  // A load that failed: nothing to edit, `loadError` says why.
  void loadFailed(std::exception_ptr error);
  // The screen's jobs (a member of the screen, so they end before it goes).
  virtual AdminJobs& jobs() = 0;

  NativeAdminModel& model_;
  // The administration's texts the screen's messages come from.
  const AdminTexts& texts_;
  std::optional<NativeAiPolicyTarget> target_;
  bool loading_ = false;
  QString loadError_;
  UnsavedChanges unsaved_;

 private:
  bool saveAsked_ = false;
  bool saving_ = false;
};

}  // namespace corvane::app::admin
