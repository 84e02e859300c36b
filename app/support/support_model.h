#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "corvane/core/json_value.h"
#include "support/support_rules.h"
#include "ui/background_jobs.h"

namespace corvane::foundation {
class FunctionGateway;
}
namespace corvane::workspace {
class WorkspaceModel;
}

namespace corvane::support {

// The support page: the platform's known incidents ("getSupportIncidents")
// and the ticket form, filed through the streaming "createTicket" whose
// status messages show as they arrive. Staff only, for both calls. A ticket
// that is not confirmed keeps what the user wrote, so it can be sent again.
// The backend work runs on workers; the model is the GUI thread's.
class SupportModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isStaff READ isStaff CONSTANT)
  Q_PROPERTY(bool isLearner READ isLearner CONSTANT)
  Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
  // {value, label} per ticket category, after the blank first choice.
  Q_PROPERTY(QVariantList categories READ categories CONSTANT)
  Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY formChanged)
  Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY formChanged)
  Q_PROPERTY(QString details READ details WRITE setDetails NOTIFY formChanged)
  Q_PROPERTY(QString subjectError READ subjectError NOTIFY formChanged)
  Q_PROPERTY(QString detailsError READ detailsError NOTIFY formChanged)
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY formChanged)
  Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
  Q_PROPERTY(QStringList statusMessages READ statusMessages NOTIFY statusMessagesChanged)
  Q_PROPERTY(bool incidentsLoading READ incidentsLoading NOTIFY incidentsChanged)
  Q_PROPERTY(bool incidentsError READ incidentsError NOTIFY incidentsChanged)
  // Rows {number, title, summary, resolution, statusLine}.
  Q_PROPERTY(QVariantList openIncidents READ openIncidentRows NOTIFY incidentsChanged)
  Q_PROPERTY(QVariantList historyIncidents READ historyIncidentRows NOTIFY incidentsChanged)
  // "" while the backend's last check is unknown.
  Q_PROPERTY(QString checkedAtText READ checkedAtText NOTIFY incidentsChanged)

 public:
  struct Services {
    // The callables; must outlive the model.
    foundation::FunctionGateway* functions = nullptr;
    // Notices and where the page leads; none in tests of the model alone.
    workspace::WorkspaceModel* workspace = nullptr;
    core::JSONValue claims = core::JSONValue::object();
    TicketUser user;
    std::string supportEmail;
    std::function<std::string(std::string_view key)> text;
    std::function<std::string()> language;
    // Runs `then` after `delay` on the GUI thread (a timer when unset).
    std::function<void(std::chrono::milliseconds delay, std::function<void()> then)> schedule;
    // Puts a text on the clipboard (the system's when unset).
    std::function<void(const QString&)> copy;
  };

  // How long a confirmed ticket's notice shows before the page goes.
  static constexpr std::chrono::milliseconds kLeaveDelay{3000};

  explicit SupportModel(Services services, QObject* parent = nullptr);
  ~SupportModel() override;

  bool isStaff() const;
  bool isLearner() const;
  QString supportEmail() const;
  QVariantList categories() const;
  QString subject() const { return subject_; }
  void setSubject(const QString& value);
  QString category() const { return category_; }
  void setCategory(const QString& value);
  QString details() const { return details_; }
  void setDetails(const QString& value);
  QString subjectError() const;
  QString detailsError() const;
  bool canSubmit() const;
  bool submitting() const noexcept { return submitting_; }
  QStringList statusMessages() const { return statusMessages_; }
  bool incidentsLoading() const noexcept { return incidentsLoading_; }
  bool incidentsError() const noexcept { return incidentsError_; }
  const std::vector<Incident>& incidents() const noexcept { return incidents_; }
  std::vector<Incident> openIncidents() const;
  std::vector<Incident> historyIncidents() const;
  QVariantList openIncidentRows() const;
  QVariantList historyIncidentRows() const;
  const std::optional<QDateTime>& checkedAt() const noexcept { return checkedAt_; }
  QString checkedAtText() const;

  // Fetches the incidents, staff only; a start while one runs does nothing.
  Q_INVOKABLE void loadIncidents();
  // Sends the ticket; `submitted(bool)` tells whether the backend confirmed
  // it. False at once (no call) for a user who is not staff, an incomplete
  // form or a ticket already being sent. A confirmed ticket empties the form,
  // shows the sent notice and leaves for the start screen after
  // kLeaveDelay unless the user went elsewhere; any other end keeps the form
  // and its status messages and shows the failure notice.
  Q_INVOKABLE bool submit();
  // The support address on the clipboard, with its notice.
  Q_INVOKABLE void copyEmail();
  // Leaves the page for the start screen.
  Q_INVOKABLE void cancel();
  // A new chat with the composer focused.
  Q_INVOKABLE void openChat();
  // The page was shown: it leaves for the start screen when support is
  // not allowed, now or once that becomes known.
  Q_INVOKABLE void checkAccess();
  Q_INVOKABLE QString t(const QString& key) const;

 Q_SIGNALS:
  void formChanged();
  void submittingChanged();
  void statusMessagesChanged();
  void incidentsChanged();
  // A submission ended; `created` when the backend confirmed the ticket.
  void submitted(bool created);
  // A fetch of the incidents ended (whichever way).
  void incidentsLoaded();

 private:
  void finishSubmission(bool created);
  void leaveIfNotAllowed();
  void setNotice(std::string_view key);
  QVariantList rowsOf(const std::vector<Incident>& incidents, bool open) const;
  std::string text(std::string_view key) const;
  std::string language() const;

  Services services_;
  QString subject_;
  QString category_;
  QString details_;
  bool submitting_ = false;
  QStringList statusMessages_;
  std::vector<Incident> incidents_;
  bool incidentsLoading_ = false;
  bool incidentsError_ = false;
  std::optional<QDateTime> checkedAt_;
  bool watchingAccess_ = false;
  QPointer<SupportModel> self_{this};
  app::BackgroundJobs jobs_;  // last: stopped before what the jobs read
};

}  // namespace corvane::support
