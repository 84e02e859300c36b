/*
 * Holds the state of the ticket form and the incident list and runs their two backend calls on
 * workers. A worker leaves the fields alone: it posts its outcome through postGuarded, and the
 * posted step changes the state and emits the signals. The flags submitting_ and incidentsLoading_
 * keep each call to one at a time. Notices and navigation go through the workspace and are skipped
 * when there is none.
 */
#include "support/support_model.h"

#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/callable_stream.h"
#include "ui/qt_conversions.h"
#include "workspace/workspace_model.h"

namespace corvane::support {

using app::toQString;
using app::toStdString;
using core::JSONValue;
using workspace::Destination;

namespace {

// Keys, not texts: setNotice() turns them into the user's language when the notice is shown.
constexpr std::string_view kCopiedNotice = "APP_MESSAGES.M_0A74D258B286";
constexpr std::string_view kSentNotice = "APP_MESSAGES.M_9C2FB4A700C4";
constexpr std::string_view kFailedNotice = "APP_MESSAGES.M_E22CA1869804";

}  // namespace

SupportModel::SupportModel(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

SupportModel::~SupportModel() = default;

bool SupportModel::isStaff() const { return support::isStaff(services_.claims); }
bool SupportModel::isLearner() const { return support::isLearner(services_.claims); }
QString SupportModel::supportEmail() const { return toQString(services_.supportEmail); }

QVariantList SupportModel::categories() const {
  QVariantList out;
  for (const SupportCategory& category : kSupportCategories)
    out.push_back(QVariantMap{{"value", toQString(category.value)}, {"label", toQString(text(category.key))}});
  return out;
}

// An unchanged value emits nothing, so a field bound both ways does not keep triggering itself.
// The other two setters do the same.
void SupportModel::setSubject(const QString& value) {
  if (subject_ == value) return;
  subject_ = value;
  Q_EMIT formChanged();
}

void SupportModel::setCategory(const QString& value) {
  if (category_ == value) return;
  category_ = value;
  Q_EMIT formChanged();
}

void SupportModel::setDetails(const QString& value) {
  if (details_ == value) return;
  details_ = value;
  Q_EMIT formChanged();
}

// An empty string means there is no error to show; detailsError() follows the same rule.
QString SupportModel::subjectError() const {
  const auto key = subjectErrorKey(toStdString(subject_));
  return key ? toQString(text(*key)) : QString();
}

QString SupportModel::detailsError() const {
  const auto key = detailsErrorKey(toStdString(details_));
  return key ? toQString(text(*key)) : QString();
}

bool SupportModel::canSubmit() const {
  return support::canSubmit(toStdString(subject_), toStdString(category_), toStdString(details_));
}

std::vector<Incident> SupportModel::openIncidents() const {
  std::vector<Incident> out;
  for (const Incident& incident : incidents_)
    if (incident.status == "open") out.push_back(incident);
  return out;
}

// Takes whatever is not "open", so together with openIncidents() each incident lands in exactly
// one list, even one with an unfamiliar status.
std::vector<Incident> SupportModel::historyIncidents() const {
  std::vector<Incident> out;
  for (const Incident& incident : incidents_)
    if (incident.status != "open") out.push_back(incident);
  return out;
}

QVariantList SupportModel::openIncidentRows() const { return rowsOf(openIncidents(), true); }
QVariantList SupportModel::historyIncidentRows() const { return rowsOf(historyIncidents(), false); }

// Makes the rows of both lists. Open incidents show when they were last updated, with a label
// before the moment; past ones show when they were closed and leave the label empty.
QVariantList SupportModel::rowsOf(const std::vector<Incident>& incidents, bool open) const {
  QVariantList rows;
  const std::string language = this->language();
  for (const Incident& incident : incidents) {
    std::string status;
    std::string label;
    std::optional<std::string> moment;
    if (open) {
      status = text("SHARED.SUPPORT.INCIDENT_OPEN");
      label = text("SHARED.SUPPORT.UPDATED_AT");
      moment = incident.updatedAt;
    } else {
      // Only "resolved" reads as resolved; every other status that reaches the history reads as
      // closed.
      status = text(incident.status == "resolved" ? "SHARED.SUPPORT.INCIDENT_RESOLVED" : "SHARED.SUPPORT.INCIDENT_CLOSED");
      moment = incident.closedAt;
    }
    rows.push_back(QVariantMap{{"number", QString::number(incident.number)},
                               {"title", toQString(incident.title)},
                               {"summary", toQString(incident.summary)},
                               {"resolution", toQString(incident.resolution)},
                               {"statusLine", toQString(incidentStatusLine(status, label, moment, language))}});
  }
  return rows;
}

QString SupportModel::checkedAtText() const {
  if (!checkedAt_) return {};
  return toQString(text("SHARED.SUPPORT.CHECKED_AT") + " " + supportDateText(*checkedAt_, language()));
}

void SupportModel::loadIncidents() {
  if (!isStaff() || incidentsLoading_) return;
  incidentsLoading_ = true;
  incidentsError_ = false;
  Q_EMIT incidentsChanged();
  // Copied here so that the worker uses its own pointer and does not read services_ from another
  // thread.
  foundation::FunctionGateway* functions = services_.functions;
  jobs_.start([this, functions](std::stop_token stop) {
    std::optional<IncidentsResponse> response;
    try {
      // Thrown inside the try so that a missing gateway takes the same path as a failed call: the
      // response stays empty and the page shows its error.
      if (functions == nullptr) throw SupportAnswerError("no backend");
      response = decodeIncidents(
          foundation::BackendCallable(*functions, std::string(kIncidentsFunction)).call(JSONValue::object(), stop));
    } catch (const std::exception&) {
      response.reset();
    }
    app::postGuarded(self_, [this, response = std::move(response)]() mutable {
      if (response) {
        incidents_ = std::move(response->incidents);
        checkedAt_ = parseInternetDateTime(response->checkedAt);
      } else {
        // A failed fetch also drops the incidents of an earlier one, so old rows and an old check
        // time never stand beside the error.
        incidentsError_ = true;
        incidents_.clear();
        checkedAt_.reset();
      }
      // Cleared before the signals, so a handler sees the finished state and may start the next
      // fetch at once.
      incidentsLoading_ = false;
      Q_EMIT incidentsChanged();
      Q_EMIT incidentsLoaded();
    });
  });
}

bool SupportModel::submit() {
  if (!isStaff() || !canSubmit() || submitting_) return false;
  submitting_ = true;
  Q_EMIT submittingChanged();
  // Messages of an earlier attempt stay readable until this point, when a new attempt begins.
  if (!statusMessages_.isEmpty()) {
    statusMessages_.clear();
    Q_EMIT statusMessagesChanged();
  }
  // Built before the worker starts, so what the user types while the ticket is being sent does not
  // change it.
  const JSONValue request =
      ticketRequest(toStdString(subject_), toStdString(category_), toStdString(details_), services_.user);
  foundation::FunctionGateway* functions = services_.functions;
  jobs_.start([this, functions, request](std::stop_token stop) {
    std::optional<bool> success;  // of the last result
    bool failed = false;
    try {
      if (functions == nullptr) throw SupportAnswerError("no backend");
      auto stream = foundation::streamCallable(*functions, std::string(kTicketFunction), std::nullopt, request);
      while (auto element = stream->next(stop)) {
        if (element->kind == foundation::CallableStreamElement::Kind::message) {
          // Shown at once, while the ticket is still being filed.
          app::postGuarded(self_, [this, message = decodeTicketMessage(element->value)] {
            statusMessages_.push_back(toQString(message));
            Q_EMIT statusMessagesChanged();
          });
        } else {
          success = decodeTicketSuccess(element->value);  // a later result replaces an earlier one
        }
      }
    } catch (const std::exception&) {
      failed = true;
    }
    // Success needs a clear yes as the last result. A stream that ends without a result leaves
    // success empty and counts as failed; so does true followed by false, or true followed by an
    // exception.
    const bool created = !failed && success == std::optional<bool>(true);
    app::postGuarded(self_, [this, created] { finishSubmission(created); });
  });
  return true;
}

void SupportModel::finishSubmission(bool created) {
  // The form is emptied before submitting_ drops, so handlers of submittingChanged no longer find
  // the ticket that was just filed.
  if (created) {
    subject_.clear();
    category_.clear();
    details_.clear();
    Q_EMIT formChanged();
  }
  submitting_ = false;
  Q_EMIT submittingChanged();
  Q_EMIT submitted(created);
  if (!created) {
    setNotice(kFailedNotice);
    return;
  }
  setNotice(kSentNotice);
  // The page goes after the notice has shown, unless the user went on.
  QPointer<workspace::WorkspaceModel> workspace = services_.workspace;
  // Captures the workspace weakly and not the model, because a scheduler passed in may run this
  // after either is gone. The destination is checked when it runs, not now: a user who opened a
  // chat within the three seconds stays there.
  const auto leave = [workspace] {
    workspace::WorkspaceModel* const live = workspace.data();
    if (live == nullptr) return;
    if (live->destination().kind == Destination::Kind::support)
      live->setDestination(Destination::of(Destination::Kind::start));
  };
  if (services_.schedule) {
    services_.schedule(kLeaveDelay, leave);
  } else {
    // With the model as context, Qt drops the timer's call if the model is destroyed first.
    QTimer::singleShot(kLeaveDelay, this, leave);
  }
}

void SupportModel::copyEmail() {
  const QString address = supportEmail();
  if (services_.copy) {
    services_.copy(address);
  } else if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setText(address);
  }
  setNotice(kCopiedNotice);
}

void SupportModel::cancel() {
  if (services_.workspace != nullptr) services_.workspace->setDestination(Destination::of(Destination::Kind::start));
}

void SupportModel::openChat() {
  if (services_.workspace != nullptr) services_.workspace->startNewChat();
}

void SupportModel::checkAccess() {
  workspace::WorkspaceModel* workspace = services_.workspace;
  if (workspace == nullptr) return;
  // The page may be shown more than once with the same model; the flag keeps a second connection
  // from being made, which would run the handler twice for one change.
  if (!watchingAccess_) {
    watchingAccess_ = true;
    connect(workspace, &workspace::WorkspaceModel::supportAllowedChanged, this, [this] { leaveIfNotAllowed(); });
  }
  // The window's own check asks the backend until it answers once.
  workspace->watchSupportAccess();
  // An answer that was already known brings no change signal, so it is looked at directly as well.
  leaveIfNotAllowed();
}

void SupportModel::leaveIfNotAllowed() {
  workspace::WorkspaceModel* workspace = services_.workspace;
  // Three states: unknown and allowed both keep the page, and only a known false leaves it.
  if (workspace == nullptr || workspace->supportAllowed() != std::optional<bool>(false)) return;
  // The connection outlasts the visit to the page, so the answer can come when the user is
  // elsewhere and must not be moved.
  if (workspace->destination().kind == Destination::Kind::support)
    workspace->setDestination(Destination::of(Destination::Kind::start));
}

void SupportModel::setNotice(std::string_view key) {
  if (services_.workspace != nullptr) services_.workspace->setNotice(text(key));
}

QString SupportModel::t(const QString& key) const { return toQString(text(toStdString(key))); }

// Without a text service the key itself is returned, so the model also works on its own.
std::string SupportModel::text(std::string_view key) const {
  return services_.text ? services_.text(key) : std::string(key);
}

std::string SupportModel::language() const { return services_.language ? services_.language() : std::string("nl"); }

}  // namespace corvane::support
