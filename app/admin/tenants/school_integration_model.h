#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/unsaved_changes.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class AdminTexts;

// The link of one school to Somtoday or to eduV (chosen for the screen's
// life): the settings form with the discovery of the school's locations
// or units, the synchronisation buttons, and the run history with the
// changes of a chosen run. Saving, starting and stopping wait for the
// user's confirmation. One operation at a time; a request while one runs
// is dropped. While a synchronisation runs the screen reads its state
// again every five seconds, keeping unsaved edits.
class SchoolIntegrationModel final : public AdminFormState {
  Q_OBJECT
  Q_PROPERTY(bool eduV READ eduV CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString schoolName READ schoolName CONSTANT)
  Q_PROPERTY(QVariantMap config READ config NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  Q_PROPERTY(bool canDiscover READ canDiscover NOTIFY changed)
  Q_PROPERTY(QVariantList partners READ partners NOTIFY changed)
  Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
  Q_PROPERTY(bool syncRunning READ syncRunning NOTIFY changed)
  Q_PROPERTY(bool canSync READ canSync NOTIFY changed)
  Q_PROPERTY(QVariantList runs READ runs NOTIFY changed)
  Q_PROPERTY(bool moreRuns READ moreRuns NOTIFY changed)
  Q_PROPERTY(QVariantList changes READ changes NOTIFY changed)
  Q_PROPERTY(bool moreChanges READ moreChanges NOTIFY changed)
  Q_PROPERTY(QString pending READ pending NOTIFY changed)
  Q_PROPERTY(bool confirmation READ confirmation NOTIFY changed)
  Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY changed)
  Q_PROPERTY(bool leaveAsked READ leaveAsked NOTIFY changed)

 public:
  // `model` and `texts` outlive this object.
  SchoolIntegrationModel(NativeAdminModel& model, const AdminTexts& texts, AdminManagedRecord school, bool eduV,
                         QObject* parent = nullptr);
  ~SchoolIntegrationModel() override;

  bool eduV() const { return eduV_; }
  QString title() const;
  QString schoolName() const;
  bool busy() const override;
  QString error() const override { return error_; }
  QVariantMap config() const;
  bool dirty() const override { return unsaved_.dirty(); }
  bool configValid() const;
  bool canSave() const override { return configValid() && unsaved_.dirty(); }
  bool locked() const;
  bool canDiscover() const;
  QVariantList partners() const;
  QVariantList choices() const;
  bool syncRunning() const;
  bool canSync() const;
  QVariantList runs() const;
  bool moreRuns() const { return moreRuns_; }
  QVariantList changes() const;
  bool moreChanges() const { return cursor_.has_value() && selectedRun_.has_value(); }
  QString pending() const { return QString::fromStdString(pending_.value_or("")); }
  bool confirmation() const { return confirmation_; }
  QString confirmationTitle() const;
  bool leaveAsked() const { return unsaved_.leaveAsked(); }
  const core::JSONValue& configValue() const { return config_; }

  // Reads the school and the system's state; `replaceForm` also resets the
  // form to what is stored.
  Q_INVOKABLE void load(bool replaceForm = true);
  // The refresh button: the form is replaced only without unsaved edits.
  Q_INVOKABLE void refresh() { load(!unsaved_.dirty()); }
  // The form's controls: every write marks the form edited.
  Q_INVOKABLE void setText(const QString& key, const QString& value);
  Q_INVOKABLE void setFlag(const QString& key, bool value);
  // The picker of discovered schools: the location (Somtoday) or the
  // organisation id (eduV).
  Q_INVOKABLE void choose(const QString& id);
  Q_INVOKABLE void discover();
  Q_INVOKABLE void requestSave();
  Q_INVOKABLE void requestSync();
  Q_INVOKABLE void requestStop();
  Q_INVOKABLE void confirmPending();
  Q_INVOKABLE void cancelConfirmation();
  Q_INVOKABLE void selectRun(const QString& id);
  Q_INVOKABLE void loadMoreChanges();
  Q_INVOKABLE void loadMoreRuns();
  // Close: at once without unsaved edits, else after the user agrees.
  Q_INVOKABLE void close();
  Q_INVOKABLE void confirmLeave();
  Q_INVOKABLE void stay();

 Q_SIGNALS:
  // The screen is done; its owner closes it.
  void closeRequested();

 private:
  struct Loaded;
  void write(const std::string& key, core::JSONValue value);
  void react(const core::JSONValue& before);
  void loadChanges(const std::string& run, bool append);
  void request(const char* somtodayKey, const char* eduVKey);
  template <class Work, class Take>
  bool startStep(Work work, Take take);
  void updatePoll();
  QString text(const std::string& key) const;

  NativeAdminModel& model_;
  const AdminTexts& texts_;
  const AdminManagedRecord school_;
  const bool eduV_;
  std::optional<AdminManagedRecord> original_;
  core::JSONValue config_ = core::JSONValue::object();
  std::optional<core::JSONValue> savedEduV_;
  core::JSONValue state_ = core::JSONValue::object();
  std::vector<AdminManagedRecord> runs_;
  bool syncActive_ = false;
  std::map<std::string, std::string> choiceTypes_;
  std::vector<AdminSchool> choices_;
  core::JSONValue partners_ = core::JSONValue::array();
  std::vector<core::JSONValue> changes_;
  std::optional<std::string> selectedRun_;
  std::optional<std::string> cursor_;
  bool moreRuns_ = false;
  UnsavedChanges unsaved_;
  // A step (a reading, a discovery, a link action) runs; its answer counts
  // while it is the current one of `steps_`.
  bool busy_ = false;
  AdminLoads steps_;
  QString error_;
  std::optional<std::string> pending_;
  bool confirmation_ = false;
  QTimer poll_;
  std::uint64_t observer_ = 0;

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
