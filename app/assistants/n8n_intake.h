#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "assistants/library_chat.h"
#include "forms/survey_engine.h"
#include "workspace/background_work.h"

namespace corvane::backend {
class Auth;
}
namespace corvane::foundation {
class FunctionGateway;
}
namespace corvane::forms {
class FormFieldsModel;
class FormFileService;
}  // namespace corvane::forms

namespace corvane::assistants {

// The rules of an automation's intake, apart from any screen.
namespace intake {

inline constexpr std::string_view kFunction = "triggerCustomN8nWorkflow";
inline constexpr double kTimeoutSeconds = 120;
inline constexpr int kMaxFilesPerField = 5;

// Ids that come back from the backend or go into storage paths.
bool isSafeId(const QString& id);

// The describe answer's revision and form; none when the answer is not a
// non-empty object with a text "revision" and an object "surveyJson".
struct Described {
  QString revision;
  QJsonObject form;
};
std::optional<Described> describedFrom(const QJsonObject& answer);

// The submission with each file field's answer (an array of {"name"})
// replaced by the ids of the selected attachments of those names.
// Throws forms::FormFailure: tooLarge past five files in a field,
// unavailable for a name that matches no attachment or more than one, or an
// attachment whose id is not a safe id.
struct Attachment {
  QString fileName;
  QString fileId;
};
QJsonObject submissionWithFileIds(QJsonObject submission, const QList<forms::NativeTemplateField>& fields,
                                  const std::vector<Attachment>& selected);

// The chat id of a start answer; none unless it is a non-empty object for
// the tenant sent whose "chatId" is a safe id.
std::optional<QString> startedChatId(const QJsonObject& answer, const QString& tenant);

}  // namespace intake

// The state behind an automation's intake form: the describe call that
// brings the form, the evaluation of the answers by the form engine
// (shortly after the last change), whether the run may start, and the start
// call that returns the chat in which the run is followed. Every failure
// becomes `error`; the answers stay as the user left them.
class N8nIntakeModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY formChanged)
  Q_PROPERTY(QString description READ description NOTIFY formChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(bool starting READ starting NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
  Q_PROPERTY(bool canStart READ canStart NOTIFY stateChanged)
  Q_PROPERTY(bool hasFields READ hasFields NOTIFY stateChanged)
  Q_PROPERTY(bool hasFileFields READ hasFileFields NOTIFY stateChanged)
  Q_PROPERTY(QObject* fields READ fieldsObject CONSTANT)

 public:
  struct Services {
    foundation::FunctionGateway* functions = nullptr;
    // Whether the user and sign-in tenant who started are still signed in
    // (session::ownerSignedInCheck); unset: nobody is.
    std::function<bool()> ownerSignedIn;
    forms::FormFileService* files = nullptr;  // the files of file fields; none: no file control
    std::function<QString()> language;     // the interface language ("nl" when unset)
    // Made on the first evaluation; the form runtime's engine when unset.
    std::function<std::unique_ptr<forms::NativeSurveyEngine>()> makeEngine;
  };

  N8nIntakeModel(LibraryItem item, std::string uid, std::string tenant, Services services, QObject* parent = nullptr);
  ~N8nIntakeModel() override;

  const LibraryItem& item() const noexcept { return item_; }
  QString title() const;
  QString description() const;
  bool loading() const noexcept { return loading_; }
  bool starting() const noexcept { return starting_; }
  QString error() const { return error_; }
  bool canStart() const;
  bool hasFields() const { return survey_ && !survey_->fields.isEmpty(); }
  bool hasFileFields() const;
  QObject* fieldsObject() const;
  forms::FormFieldsModel& fields() const { return *fields_; }
  const QString& requestID() const noexcept { return requestID_; }
  const QJsonObject& values() const noexcept { return values_; }

  // The describe call, then the first evaluation.
  Q_INVOKABLE void load();
  // One evaluation of the current answers, now.
  void evaluate();
  // The evaluation shortly after the last change.
  void scheduleEvaluation();
  // Sends the start call; `started` tells the chat id.
  Q_INVOKABLE void start();

  void setValues(const QJsonObject& values);

 Q_SIGNALS:
  void formChanged();
  void stateChanged();
  void started(const QString& chatId);

 private:
  QByteArray valuesJSON() const;
  void setError(const QString& error);
  void described(const std::optional<QJsonObject>& answer, const QString& error);
  void startAnswered(const std::optional<QJsonObject>& answer, const QString& error);
  QJsonObject call(const QJsonObject& request, std::stop_token stop) const;
  using Answered = void (N8nIntakeModel::*)(const std::optional<QJsonObject>&, const QString&);
  void callInBackground(const QJsonObject& request, Answered answered);

  LibraryItem item_;
  std::string uid_;
  std::string tenant_;
  Services services_;
  std::optional<QJsonObject> form_;
  std::optional<forms::NativeSurveyResult> survey_;
  bool loading_ = true;
  bool starting_ = false;
  QString error_;
  QJsonObject values_;
  std::optional<QString> revision_;
  QString requestID_;
  std::unique_ptr<forms::NativeSurveyEngine> engine_;
  QByteArray validated_;
  QTimer debounce_;
  std::unique_ptr<forms::FormFieldsModel> fields_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::assistants
