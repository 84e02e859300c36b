/*
 * Runs the intake form of a workflow: it fetches the form from a backend function, evaluates the
 * answers with a survey engine and sends the submission that starts a chat. load must be answered
 * before anything else has effect, because described stores the form and the revision that
 * evaluate and start depend on. Edits and file changes restart a short timer that ends in
 * evaluate, which feeds fields and normalized values back into the fields model. Backend calls run
 * on a worker, and their answers are posted back to the model.
 */
#include "assistants/n8n_intake.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include "assistants/assistant_backend.h"
#include "corvane/backend/auth.h"
#include "corvane/foundation/backend_callable.h"
#include "forms/form_fields_model.h"
#include "forms/form_file_service.h"
#include "ui/gui_tasks.h"

namespace corvane::assistants {

namespace intake {

bool isSafeId(const QString& id) {
  // The pattern is built once, on the first call. It needs at least one character, so an empty id
  // fails, as does one with a slash, such as "a/b".
  static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
  return safe.match(id).hasMatch();
}

// Takes both parts or neither: start sends the revision back with the answers and does nothing
// without one, so a form lacking it could be filled in but not submitted.
std::optional<Described> describedFrom(const QJsonObject& answer) {
  if (answer.isEmpty()) return std::nullopt;
  const QJsonValue revision = answer.value(QStringLiteral("revision"));
  if (!revision.isString()) return std::nullopt;
  const QJsonValue form = answer.value(QStringLiteral("surveyJson"));
  if (!form.isObject()) return std::nullopt;
  return Described{revision.toString(), form.toObject()};
}

// Replaces the file names in the answers by the ids of the uploaded files. With a.pdf selected
// under id f1, a file field answered [{"name":"a.pdf"}] becomes ["f1"]. Fields of other types pass
// through unchanged, and any entry that cannot be resolved throws, so no partial submission is
// returned.
QJsonObject submissionWithFileIds(QJsonObject submission, const QList<forms::NativeTemplateField>& fields,
                                  const std::vector<Attachment>& selected) {
  using forms::FormFailure;
  for (const auto& field : fields) {
    if (field.type != QStringLiteral("file")) continue;
    const QJsonValue answer = submission.value(field.name);
    // An answer that is missing or not an array counts as no files; the field is still written
    // below, as an empty array.
    const QJsonArray entries = answer.isArray() ? answer.toArray() : QJsonArray();
    if (entries.size() > kMaxFilesPerField) throw FormFailure(FormFailure::Kind::tooLarge, "more than five files");
    QJsonArray ids;
    for (const QJsonValue& entry : entries) {
      const QJsonValue name = entry.toObject().value(QStringLiteral("name"));
      const Attachment* match = nullptr;
      // The name is the only link between an answer and an upload, so matches are counted instead
      // of stopping at the first. Two selected files both called a.pdf give 2 and throw, since
      // either could be the one meant. An entry without a text name stays at 0 and throws too.
      int matches = 0;
      if (name.isString()) {
        for (const auto& attachment : selected) {
          if (attachment.fileName == name.toString()) {
            match = &attachment;
            ++matches;
          }
        }
      }
      if (matches != 1 || match == nullptr) throw FormFailure(FormFailure::Kind::unavailable, "no single file of that name");
      if (!isSafeId(match->fileId)) throw FormFailure(FormFailure::Kind::unavailable, "unsafe file id");
      ids.append(match->fileId);
    }
    submission.insert(field.name, ids);
  }
  return submission;
}

// The answer must repeat the tenant the request was sent for; a well-formed chat id under another
// tenant is refused. The id itself has to pass isSafeId before it leaves this function.
std::optional<QString> startedChatId(const QJsonObject& answer, const QString& tenant) {
  if (answer.isEmpty()) return std::nullopt;
  const QJsonValue sentTenant = answer.value(QStringLiteral("tenant"));
  if (!sentTenant.isString() || sentTenant.toString() != tenant) return std::nullopt;
  const QJsonValue chatId = answer.value(QStringLiteral("chatId"));
  if (!chatId.isString() || !isSafeId(chatId.toString())) return std::nullopt;
  return chatId.toString();
}

}  // namespace intake

namespace {

// The two JSON types share no direct conversion here, so both directions go through compact text.
core::JSONValue toJSONValue(const QJsonObject& object) {
  return core::JSONValue::parse(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
}

std::optional<QJsonObject> toQJsonObject(const core::JSONValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(value.jsonString()));
  return document.object();
}

// Sorted keys, no white space: QJsonDocument writes objects in key order.
QByteArray sortedJSON(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

}  // namespace

// The request id is made once per model, not per start, so starting again after a failure sends
// the same nativeRequestId.
N8nIntakeModel::N8nIntakeModel(LibraryItem item, std::string uid, std::string tenant, Services services,
                               QObject* parent)
    : QObject(parent),
      item_(std::move(item)),
      uid_(std::move(uid)),
      tenant_(std::move(tenant)),
      services_(std::move(services)),
      requestID_(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()),
      fields_(std::make_unique<forms::FormFieldsModel>()),
      worker_(std::make_unique<workspace::WorkerQueue>()) {
  // Every scheduleEvaluation restarts the timer, so a burst costs one evaluation: edits at 0, 100
  // and 200 ms lead to a single run at about 350 ms.
  debounce_.setSingleShot(true);
  debounce_.setInterval(150);
  connect(&debounce_, &QTimer::timeout, this, &N8nIntakeModel::evaluate);
  fields_->setFiles(services_.files);
  connect(fields_.get(), &forms::FormFieldsModel::answersEdited, this, [this] { setValues(fields_->values()); });
  if (services_.files != nullptr) {
    // A new selection needs a new evaluation because evaluate hands the file names to the engine.
    // The upload states only matter to canStart, so for them a state signal is enough.
    connect(services_.files, &forms::FormFileService::selectedChanged, this, &N8nIntakeModel::scheduleEvaluation);
    connect(services_.files, &forms::FormFileService::uploadingChanged, this, &N8nIntakeModel::stateChanged);
    connect(services_.files, &forms::FormFileService::uploadsChanged, this, &N8nIntakeModel::stateChanged);
  }
}

// The worker goes first, while the other members still exist, because the tasks posted to it reach
// services_ through a raw this.
N8nIntakeModel::~N8nIntakeModel() { worker_.reset(); }

QObject* N8nIntakeModel::fieldsObject() const { return fields_.get(); }

// Falls back from the form's title to the item's "naam" and then to its record id. An empty "naam"
// is skipped, but an empty form title is returned as it is.
QString N8nIntakeModel::title() const {
  if (form_) {
    const QJsonValue title = form_->value(QStringLiteral("title"));
    if (title.isString()) return title.toString();
  }
  const auto name = item_.data.find("naam");
  if (name != item_.data.end() && name->second.stringValue() != nullptr && !name->second.stringValue()->empty()) {
    return QString::fromStdString(*name->second.stringValue());
  }
  return QString::fromStdString(item_.recordID);
}

QString N8nIntakeModel::description() const {
  if (!form_) return {};
  const QJsonValue description = form_->value(QStringLiteral("description"));
  return description.isString() ? description.toString() : QString();
}

bool N8nIntakeModel::hasFileFields() const {
  // No evaluation has succeeded yet, or the last one failed, so the fields are unknown.
  if (!survey_) return false;
  for (const auto& field : survey_->fields) {
    if (field.type == QStringLiteral("file")) return true;
  }
  return false;
}

// The canonical text of the current answers. canStart and evaluate compare it with validated_,
// which is written the same way, so key order cannot cause a difference.
QByteArray N8nIntakeModel::valuesJSON() const { return sortedJSON(values_); }

bool N8nIntakeModel::canStart() const {
  if (!survey_ || !survey_->valid || loading_ || starting_) return false;
  // validated_ holds the answers as last evaluated, while an edit changes values_ at once. The
  // start is therefore blocked from the edit until evaluate has caught up, including the timer's
  // delay.
  if (validated_ != valuesJSON()) return false;
  if (services_.files != nullptr) {
    // A running upload, or a failed one the user has not sent again or
    // dropped, holds the start.
    if (services_.files->uploading() || !services_.files->uploadList().isEmpty()) return false;
    QStringList names;
    for (const auto& attachment : services_.files->selected()) names.push_back(attachment.fileName);
    // Each file the answers refer to must still be selected; further selected files do not matter.
    // Without a file service, a single referenced file is enough to block the start.
    for (const auto& name : survey_->fileNames) {
      if (!names.contains(name)) return false;
    }
  } else if (!survey_->fileNames.isEmpty()) {
    return false;
  }
  return true;
}

void N8nIntakeModel::setError(const QString& error) {
  if (error_ == error) return;
  error_ = error;
  Q_EMIT stateChanged();
}

void N8nIntakeModel::setValues(const QJsonObject& values) {
  values_ = values;
  Q_EMIT stateChanged();  // the start waits for the evaluation of these answers
  scheduleEvaluation();
}

void N8nIntakeModel::scheduleEvaluation() { debounce_.start(); }

QJsonObject N8nIntakeModel::call(const QJsonObject& request, std::stop_token stop) const {
  foundation::BackendCallable callable(*services_.functions, std::string(intake::kFunction), intake::kTimeoutSeconds);
  const core::JSONValue answer = callable.call(toJSONValue(request), std::move(stop));
  // An answer that is not an object becomes an empty one. describedFrom and startedChatId both
  // refuse that, so it ends as the "unavailable" error.
  return toQJsonObject(answer).value_or(QJsonObject());
}

void N8nIntakeModel::callInBackground(const QJsonObject& request, Answered answered) {
  // The call runs on the worker; its answer, or the user's text of its
  // failure, comes back to `answered` on this object's thread while it lives.
  QPointer<N8nIntakeModel> self(this);
  // The task captures the request by value, as it outlives this call. It uses the raw this for the
  // backend call, but the posted answer goes through the QPointer, which reads null once the model
  // is gone.
  worker_->post([this, self, request, answered](std::stop_token stop) {
    // Stays empty when the call throws. The handlers tell failure from success by this, not by
    // whether the error text is empty.
    std::optional<QJsonObject> answer;
    QString error;
    try {
      answer = call(request, stop);
    } catch (const std::exception& e) {
      error = QString::fromStdString(friendlyErrorMessage(e));
    }
    app::postQueued(this, [self, answer, error, answered] {
      if (N8nIntakeModel* m = self.data()) (m->*answered)(answer, error);
    });
  });
}

void N8nIntakeModel::load() {
  if (services_.functions == nullptr) return;
  // Cleared again in described, whatever the outcome; until then canStart answers false.
  loading_ = true;
  Q_EMIT stateChanged();
  const QString language = services_.language ? services_.language() : QStringLiteral("nl");
  const QJsonObject request{{"workflowId", QString::fromStdString(item_.recordID)},
                            {"action", "describe"},
                            {"locale", QString::fromStdString(tenant_)},
                            {"language", language}};
  callInBackground(request, &N8nIntakeModel::described);
}

void N8nIntakeModel::described(const std::optional<QJsonObject>& answer, const QString& error) {
  if (!answer) {
    error_ = error;
  } else if (const auto described = intake::describedFrom(*answer)) {
    revision_ = described->revision;
    form_ = described->form;
    Q_EMIT formChanged();
    // Evaluates directly instead of through the timer, so the fields are filled in before loading
    // ends. loading_ is still true during this call, which is why state is signalled once more
    // after it is cleared.
    evaluate();
  } else {
    error_ = QString::fromStdString(AssistantError::unavailable().description());
  }
  loading_ = false;
  Q_EMIT stateChanged();
}

void N8nIntakeModel::evaluate() {
  // The timer can fire before the form has arrived, for instance when a file is selected while
  // load is still waiting.
  if (!form_) return;
  try {
    if (!engine_) {
      // Created on first use and kept for later evaluations. It sits inside the try so that an
      // engine that cannot be made is reported as a form error.
      engine_ = services_.makeEngine ? services_.makeEngine() : std::make_unique<forms::NativeSurveyEngine>();
    }
    const QJsonObject definition{{"id", QString::fromStdString(item_.recordID)},
                                 {"surveyJson", *form_},
                                 {"fields", QJsonArray()},
                                 {"nativeSurveyMode", "n8n"}};
    QStringList available;
    if (services_.files != nullptr) {
      for (const auto& attachment : services_.files->selected()) available.push_back(attachment.fileName);
    }
    const QString language = services_.language ? services_.language() : QStringLiteral("nl");
    forms::NativeSurveyResult result = engine_->evaluate(definition, values_, available, language);
    // Must come before the move below, while survey_ still holds the previous result. The loop
    // runs only when both lists have the same size, so the index fits both. Unchanged fields are
    // not set again.
    const bool fieldsChanged = !survey_ || survey_->fields.size() != result.fields.size() ||
                               [&] {
                                 for (qsizetype i = 0; i < result.fields.size(); ++i) {
                                   if (result.fields[i].toVariantMap() != survey_->fields[i].toVariantMap()) return true;
                                 }
                                 return false;
                               }();
    survey_ = std::move(result);
    if (fieldsChanged) fields_->setFields(survey_->fields);
    error_.clear();
    validated_ = sortedJSON(survey_->values);
    // The engine may return other values than it was given. If {"a":1,"b":2} comes back as
    // {"a":1}, the shorter set is adopted, shown in the fields and evaluated once more; when that
    // pass returns {"a":1} unchanged, no further one is scheduled.
    if (validated_ != valuesJSON()) {
      values_ = survey_->values;
      fields_->setValues(values_);
      scheduleEvaluation();
    }
  } catch (const std::exception& e) {
    // Dropping the result blocks the start and makes the next successful evaluation set the fields
    // again, because there is nothing left to compare with.
    survey_.reset();
    error_ = forms::formErrorMessage(e);
  }
  Q_EMIT stateChanged();
}

void N8nIntakeModel::start() {
  if (!canStart() || !survey_ || !revision_) return;
  // Set before the signal and the call, so a second start while this one is pending stops at
  // canStart.
  starting_ = true;
  error_.clear();
  Q_EMIT stateChanged();
  QJsonObject data;
  try {
    std::vector<intake::Attachment> selected;
    if (services_.files != nullptr) {
      for (const auto& attachment : services_.files->selected()) selected.push_back({attachment.fileName, attachment.id});
    }
    // Sends the engine's submission, not values_. A file that cannot be resolved throws here,
    // before anything is sent, and the handler releases starting_ so the user can try again.
    data = intake::submissionWithFileIds(survey_->submission, survey_->fields, selected);
  } catch (const std::exception& e) {
    starting_ = false;
    error_ = forms::formErrorMessage(e);
    Q_EMIT stateChanged();
    return;
  }
  const QString language = services_.language ? services_.language() : QStringLiteral("nl");
  const QJsonObject request{{"workflowId", QString::fromStdString(item_.recordID)},
                            {"nativeRevision", *revision_},
                            {"nativeRequestId", requestID_},
                            {"data", data},
                            {"locale", QString::fromStdString(tenant_)},
                            {"language", language}};
  callInBackground(request, &N8nIntakeModel::startAnswered);
}

void N8nIntakeModel::startAnswered(const std::optional<QJsonObject>& answer, const QString& error) {
  starting_ = false;
  if (!answer) {
    error_ = error;
    Q_EMIT stateChanged();
    return;
  }
  std::optional<QString> chatId;
  // The sign-in is checked again because it may have changed while the call ran. Without the
  // callback nobody counts as signed in, and the answer ends as the "unavailable" error.
  if (services_.ownerSignedIn && services_.ownerSignedIn())
    chatId = intake::startedChatId(*answer, QString::fromStdString(tenant_));
  if (!chatId) {
    error_ = QString::fromStdString(AssistantError::unavailable().description());
    Q_EMIT stateChanged();
    return;
  }
  // Signalled before started, so views learn that starting_ is cleared before anyone acts on the
  // chat id.
  Q_EMIT stateChanged();
  Q_EMIT started(*chatId);
}

}  // namespace corvane::assistants
