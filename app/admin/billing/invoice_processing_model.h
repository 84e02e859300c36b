#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "admin/shell/admin_forward.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin::billing {

// The invoice processing of a tenant ("factuurverwerking"): the
// administrations (each a mailbox and a destination; new ones through the
// editor) and the work queue of received invoices with its state filter;
// the work detail of one item with its artifacts, history and review; every
// step one call of "invoiceProcessing" on a job thread inside the access
// guard, a review and a save also in the operation frame (the model's busy
// flag held for them). A queue's or a detail's answer that a later one
// overtook is dropped.
class InvoiceProcessingModel final : public AdminScreenState {
  Q_OBJECT
  Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
  Q_PROPERTY(bool hasEnvironment READ hasEnvironment NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
  // [{index, name, mailbox, destination, active}]
  Q_PROPERTY(QVariantList administrations READ administrations NOTIFY changed)
  Q_PROPERTY(QString state READ state WRITE setState NOTIFY changed)
  // [{value, label}]: all states first.
  Q_PROPERTY(QVariantList states READ states CONSTANT)
  // [{id, subject, sender, administration, state, delivery, selected}]
  Q_PROPERTY(QVariantList work READ work NOTIFY changed)
  // The work detail sheet.
  Q_PROPERTY(bool detailOpen READ detailOpen NOTIFY detailChanged)
  Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY detailChanged)
  Q_PROPERTY(QString detailFailure READ detailFailure NOTIFY detailChanged)
  Q_PROPERTY(QString detailReason READ detailReason NOTIFY detailChanged)
  Q_PROPERTY(QStringList warnings READ warnings NOTIFY detailChanged)
  Q_PROPERTY(QStringList artifacts READ artifacts NOTIFY detailChanged)
  Q_PROPERTY(QStringList history READ history NOTIFY detailChanged)
  Q_PROPERTY(bool reviewShown READ reviewShown NOTIFY detailChanged)
  Q_PROPERTY(bool deliveryOpen READ deliveryOpen NOTIFY detailChanged)
  Q_PROPERTY(bool approveAllowed READ approveAllowed NOTIFY detailChanged)
  Q_PROPERTY(bool reviewBusy READ reviewBusy NOTIFY detailChanged)
  Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY detailChanged)
  Q_PROPERTY(bool reasonGiven READ reasonGiven NOTIFY detailChanged)
  // A fetched artifact waiting for the save panel: its suggested name.
  Q_PROPERTY(QString pendingArtifact READ pendingArtifact NOTIFY detailChanged)
  // The administration editor.
  Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorChanged)
  Q_PROPERTY(QString editorTitle READ editorTitle NOTIFY editorChanged)
  Q_PROPERTY(QString editorID READ editorID WRITE setEditorID NOTIFY editorChanged)
  Q_PROPERTY(QString editorName READ editorName WRITE setEditorName NOTIFY editorChanged)
  Q_PROPERTY(QString editorMailbox READ editorMailbox WRITE setEditorMailbox NOTIFY editorChanged)
  Q_PROPERTY(QString editorDestination READ editorDestination WRITE setEditorDestination NOTIFY editorChanged)
  Q_PROPERTY(bool editorActive READ editorActive WRITE setEditorActive NOTIFY editorChanged)
  Q_PROPERTY(bool editorCanSave READ editorCanSave NOTIFY editorChanged)
  Q_PROPERTY(QString editorFailure READ editorFailure NOTIFY editorChanged)

 public:
  explicit InvoiceProcessingModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~InvoiceProcessingModel() override;

  QString tab() const { return QString::fromStdString(tab_); }
  void setTab(const QString& tab);
  bool hasEnvironment() const { return environment_.has_value(); }
  bool enabled() const;
  bool canCreate() const;
  bool loading() const override { return loading_; }
  // Loading, or an administration operation running.
  bool busy() const override;
  // A failed load's or queue read's text.
  QString error() const override { return QString::fromStdString(failure_.value_or("")); }
  QVariantList administrations() const;
  QString state() const { return QString::fromStdString(state_); }
  void setState(const QString& state);
  QVariantList states() const;
  QVariantList work() const;

  bool detailOpen() const { return detailRow_.has_value(); }
  QString detailTitle() const;
  QString detailFailure() const { return QString::fromStdString(detailFailure_.value_or("")); }
  QString detailReason() const;
  QStringList warnings() const;
  QStringList artifacts() const;
  QStringList history() const;
  bool reviewShown() const;
  bool deliveryOpen() const;
  bool approveAllowed() const;
  bool reviewBusy() const { return reviewBusy_; }
  QString reason() const { return QString::fromStdString(reason_); }
  void setReason(const QString& reason);
  bool reasonGiven() const;
  QString pendingArtifact() const { return QString::fromStdString(pendingName_); }

  bool editorOpen() const { return editorOpen_; }
  QString editorTitle() const;
  QString editorID() const { return QString::fromStdString(editorID_); }
  void setEditorID(const QString& v);
  QString editorName() const { return QString::fromStdString(editorName_); }
  void setEditorName(const QString& v);
  QString editorMailbox() const { return QString::fromStdString(editorMailbox_); }
  void setEditorMailbox(const QString& v);
  QString editorDestination() const { return QString::fromStdString(editorDestination_); }
  void setEditorDestination(const QString& v);
  bool editorActive() const { return editorActive_; }
  void setEditorActive(bool v);
  bool editorCanSave() const;
  QString editorFailure() const { return QString::fromStdString(editorFailure_.value_or("")); }

  Q_INVOKABLE QString text(const QString& key) const;
  Q_INVOKABLE void load();
  Q_INVOKABLE void loadWork();
  // A click on a work row: alone, or added to / taken from the selection.
  Q_INVOKABLE void clickWork(const QString& id, bool toggle);
  // A double click: the first selected row in queue order when the row is
  // selected, else the row itself.
  Q_INVOKABLE void openDetail(const QString& id);
  Q_INVOKABLE void closeDetail();
  // "approve", "retry", "reject" or "dryRun".
  Q_INVOKABLE void review(const QString& decision);
  Q_INVOKABLE void fetchArtifact(int index);
  // Writes the fetched artifact to the chosen file (a local file URL).
  Q_INVOKABLE void saveArtifact(const QString& fileUrl);
  Q_INVOKABLE void discardArtifact();
  Q_INVOKABLE void openEditor();
  Q_INVOKABLE void saveEditor();
  Q_INVOKABLE void closeEditor();

  // For tests.
  const std::set<std::string>& workSelection() const { return selection_; }
  const core::JSONValue& detail() const { return detail_; }

 Q_SIGNALS:
  void detailChanged();
  void editorChanged();
  // A load, work load, review, artifact or save ended.
  void finished();

 private:
  std::string t(const std::string& key) const;
  std::string failureText(std::exception_ptr error) const;
  void loadDetail();

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  std::string tab_ = "administrations";
  std::optional<core::JSONValue> environment_;
  core::JSONValue capabilities_ = core::JSONValue::object();
  std::vector<core::JSONValue> administrations_;
  std::vector<core::JSONValue> work_;
  std::string state_;
  bool loading_ = false;
  std::optional<std::string> failure_;
  std::set<std::string> selection_;
  AdminLoads workLoads_;
  // The detail sheet.
  std::optional<core::JSONValue> detailRow_;
  core::JSONValue detail_ = core::JSONValue::object();
  std::string reason_;
  bool reviewBusy_ = false;
  std::optional<std::string> detailFailure_;
  std::string pendingName_;
  std::optional<std::string> pendingBytes_;
  // The detail shown: each opening and its reads; a review or an artifact
  // counts while the detail it was started for is.
  AdminLoads details_;
  // The editor.
  bool editorOpen_ = false;
  std::string editorID_, editorName_, editorMailbox_, editorDestination_;
  bool editorActive_ = true;
  bool editorBusy_ = false;
  std::optional<std::string> editorFailure_;
  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin::billing
