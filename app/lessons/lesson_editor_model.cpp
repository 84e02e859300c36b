/*
 * Holds one lesson as a draft, lets a form read and change it, and sends it to the backend as a
 * save or as a request for an AI edit. open() has to come first: until then edits do not compose
 * prompts and the draft does not count as dirty. Changes to the draft end in edited(), which
 * renews the prompts when their source fields differ and then signals the form. Backend calls run
 * on the worker with copied values and post their result back, where the model is touched only if
 * it still exists. A running save or AI edit blocks form edits, so neither races with typing.
 */
#include "lessons/lesson_editor_model.h"

#include <algorithm>

#include <QPointer>
#include <QRegularExpression>

#include "assistants/assistant_backend.h"
#include "corvane/backend/functions.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/l10n.h"
#include "lessons/lesson_text.h"
#include "lessons/localized_texts.h"
#include "ui/background_jobs.h"
#include "ui/qt_conversions.h"
#include "workspace/background_work.h"

namespace corvane::lessons {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

QStringList qlist(const std::vector<std::string>& texts) {
  QStringList out;
  for (const auto& t : texts) out.push_back(app::toQString(t));
  return out;
}

// Rethrows the stored exception to learn its type, as an exception_ptr cannot be inspected
// directly. A null pointer or another kind of error gives false, so just the aborted code counts
// as an edit conflict.
bool isAborted(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const backend::FunctionsError& e) {
    return e.code() == backend::FunctionsErrorCode::aborted;
  } catch (...) {
  }
  return false;
}

// Gives nothing when there is no profile, no "id" in it, or an "id" that is not a string.
// lessonRecord() then stores an empty staff list instead of a broken reference.
std::optional<std::string> profileId(const app::session::SignedInContext& context) {
  if (!context.session.profile) return std::nullopt;
  const auto it = context.session.profile->find("id");
  if (it == context.session.profile->end() || it->second.stringValue() == nullptr) return std::nullopt;
  return *it->second.stringValue();
}

}  // namespace

// The initialisers read item_, not the parameter, which has already been moved from; this relies
// on item_ being declared before recordId_. A new lesson gets its identifier here, so a save
// repeated after a failure sends the same one.
LessonEditorModel::LessonEditorModel(Services services, std::optional<assistants::AssistantItem> item, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      item_(std::move(item)),
      recordId_(item_ ? item_->recordID : core::randomUuid()),
      worker_(std::make_unique<workspace::WorkerQueue>()) {}

// Defined here because the header only forward-declares WorkerQueue, and destroying the unique_ptr
// needs the full type.
LessonEditorModel::~LessonEditorModel() = default;

QString LessonEditorModel::recordId() const { return app::toQString(recordId_); }

QString LessonEditorModel::title() const { return localized(isNew() ? "LESSONS.CREATE" : "LESSONS.EDIT"); }

bool LessonEditorModel::storedWorksheet() const { return item_ && lessonForm(item_->data).second; }

// The keys are the names setField() takes, except that "files" and "images" change through
// addNames() and removeName(), and "presentation" keeps what load() read.
QVariantMap LessonEditorModel::form() const {
  const LessonDraft& d = draft_;
  return {{"digital", d.digital},
          {"worksheet", d.worksheet},
          {"worksheetExplanation", d.worksheetExplanation},
          {"worksheetWishes", app::toQString(d.worksheetWishes)},
          {"presentation", d.presentation},
          {"name", app::toQString(d.name)},
          {"summary", app::toQString(d.summary)},
          {"subject", app::toQString(d.subject)},
          {"level", app::toQString(d.level)},
          {"minutes", d.minutes},
          {"goal", app::toQString(d.goal)},
          {"structure", app::toQString(d.structure)},
          {"completion", app::toQString(d.completion)},
          {"questions", d.questions},
          {"summaryAtEnd", d.summaryAtEnd},
          {"followUp", d.followUp},
          {"followUpFocus", app::toQString(d.followUpFocus)},
          {"files", qlist(d.files)},
          {"images", qlist(d.images)},
          {"sourceText", app::toQString(d.sourceText)},
          {"imagesTool", d.imagesTool},
          {"model", app::toQString(d.model)},
          {"systemPrompt", app::toQString(d.systemPrompt)},
          {"firstPrompt", app::toQString(d.firstPrompt)}};
}

QVariantList LessonEditorModel::modelOptions() const {
  QVariantList out;
  bool listed = false;
  for (const auto& m : services_.models) {
    out.push_back(QVariantMap{{"value", app::toQString(m.identifier)}, {"text", app::toQString(m.label)}});
    listed = listed || m.identifier == draft_.model;
  }
  // The draft's model has no label here, so its identifier doubles as the text. With models a and
  // b offered and c in the draft, the list is a, b, c.
  if (!draft_.model.empty() && !listed)
    out.push_back(QVariantMap{{"value", app::toQString(draft_.model)}, {"text", app::toQString(draft_.model)}});
  return out;
}

// The order matters: the first model is set before load(), which replaces it only when the
// document holds one, and saved_ is copied after composing, so a lesson just opened is not dirty.
// A second call returns at once and keeps the edits made so far.
void LessonEditorModel::open() {
  if (ready_) return;
  draft_.model = services_.models.empty() ? std::string() : services_.models.front().identifier;
  if (item_) draft_.load(item_->data);
  // One missing prompt is enough to compose both, which replaces the other even when it was
  // stored.
  if (draft_.systemPrompt.empty() || draft_.firstPrompt.empty()) draft_.composeSystemPrompt();
  // Set also when stored prompts were kept, so those stay until a field in the signature really
  // changes.
  composedFor_ = draft_.signature();
  saved_ = draft_;
  ready_ = true;
  Q_EMIT draftChanged();
  Q_EMIT stateChanged();
}

// Expects the draft to be changed already. Composing comes before the signal, so the form reads
// fields and prompts that match. A hand edit of a prompt is not in the signature and therefore
// stays until one of the signature's fields changes.
void LessonEditorModel::edited() {
  // Once open, a change of the fields that feed the prompt composes both
  // texts anew, also over a hand edit.
  if (ready_) {
    const std::string signature = draft_.signature();
    if (signature != composedFor_) {
      composedFor_ = signature;
      draft_.composeSystemPrompt();
    }
  }
  Q_EMIT draftChanged();
}

void LessonEditorModel::setField(const QString& name, const QVariant& value) {
  if (saving_ || aiBusy_) return;  // the form is disabled meanwhile
  LessonDraft& d = draft_;
  // Compared at the end, after clamping and cutting, so an entry without effect sends no signal:
  // 300 minutes on a draft that already has 240 changes nothing.
  const LessonDraft before = d;
  const std::string field = app::toStdString(name);
  // Accepts what QVariant can turn into a string, so a number arrives as its digits.
  const auto text = [&](std::string& target) {
    if (value.canConvert<QString>()) target = app::toStdString(value.toString());
  };
  // Stricter than the text case: only a real bool counts, and a string "true" or a 1 leaves the
  // field alone.
  const auto flag = [&](bool& target) {
    if (value.typeId() == QMetaType::Bool) target = value.toBool();
  };
  // Unreadable numbers leave the field as it is, while readable ones are pulled into the range: 3
  // minutes becomes 5.
  const auto number = [&](int& target, int low, int high) {
    bool ok = false;
    const int n = value.toInt(&ok);
    if (ok) target = std::clamp(n, low, high);
  };
  if (field == "digital") flag(d.digital);
  else if (field == "worksheet") flag(d.worksheet);
  else if (field == "worksheetExplanation") flag(d.worksheetExplanation);
  else if (field == "worksheetWishes") {
    text(d.worksheetWishes);
    // Cuts on entry only; load() takes stored wishes at their full length.
    if (graphemeCount(app::toQString(d.worksheetWishes)) > kMaxWishes) d.worksheetWishes = graphemePrefix(d.worksheetWishes, kMaxWishes);
  } else if (field == "name") text(d.name);
  else if (field == "summary") text(d.summary);
  else if (field == "subject") text(d.subject);
  else if (field == "level") text(d.level);
  else if (field == "minutes") number(d.minutes, 5, 240);
  else if (field == "goal") text(d.goal);
  else if (field == "structure") text(d.structure);
  else if (field == "completion") text(d.completion);
  else if (field == "questions") number(d.questions, 0, 20);
  else if (field == "summaryAtEnd") flag(d.summaryAtEnd);
  else if (field == "followUp") flag(d.followUp);
  else if (field == "followUpFocus") text(d.followUpFocus);
  else if (field == "sourceText") text(d.sourceText);
  else if (field == "imagesTool") flag(d.imagesTool);
  else if (field == "model") text(d.model);
  else if (field == "systemPrompt") text(d.systemPrompt);
  else if (field == "firstPrompt") text(d.firstPrompt);
  if (d == before) return;
  edited();
}

void LessonEditorModel::removeName(const QString& list, const QString& name) {
  if (saving_ || aiBusy_) return;
  std::vector<std::string>* names = list == QLatin1String("images") ? &draft_.images
                                    : list == QLatin1String("files") ? &draft_.files
                                                                     : nullptr;
  if (names == nullptr) return;
  // std::remove moves the kept names forward and returns their new end. If that is still the old
  // end, nothing matched and no change is signalled.
  const auto end = std::remove(names->begin(), names->end(), app::toStdString(name));
  if (end == names->end()) return;
  names->erase(end, names->end());
  edited();
}

void LessonEditorModel::addNames(const QString& list, const QStringList& added) {
  if (saving_ || aiBusy_) return;
  std::vector<std::string>* names = list == QLatin1String("images") ? &draft_.images
                                    : list == QLatin1String("files") ? &draft_.files
                                                                     : nullptr;
  if (names == nullptr) return;
  const std::size_t before = names->size();
  // The search covers names added earlier in this same loop, so duplicates within `added` are
  // dropped too: a, b plus b, c, c gives a, b, c. As names are only appended, comparing sizes is
  // enough to detect a change.
  for (const QString& n : added) {
    const std::string name = app::toStdString(n);
    if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
  }
  if (names->size() != before) edited();
}

QString LessonEditorModel::limitRequest(const QString& request) const {
  return graphemeCount(request) > kMaxRequest ? graphemePrefix(request, kMaxRequest) : request;
}

QString LessonEditorModel::displayFileName(const QString& stored) const {
  // Matches 36 lower-case hex digits or hyphens at the start, the length of a written UUID, plus
  // one "_" or "-". "123e4567-e89b-12d3-a456-426614174000_plan.pdf" shows as "plan.pdf"; a name
  // without such a start stays whole.
  static const QRegularExpression prefix(QStringLiteral("^[0-9a-f-]{36}[_-]"));
  QString shown = stored;
  shown.remove(prefix);
  return shown;
}

void LessonEditorModel::setError(const QString& error) {
  if (error_ == error) return;
  error_ = error;
  Q_EMIT stateChanged();
}

void LessonEditorModel::save() {
  if (saving_ || aiBusy_ || !draft_.isComplete()) return;
  saving_ = true;
  // Remembers what goes out, so that after success dirty compares with the content that was sent.
  sending_ = draft_;
  error_.clear();
  Q_EMIT stateChanged();
  // Only a new lesson gets creator fields. For a stored one they come along unchanged from
  // item_->data, so editing does not reset its sharing or its maker.
  std::optional<LessonCreator> creator;
  if (!item_) {
    const auto& c = services_.context;
    creator = LessonCreator{c.tenant.tenant, profileId(c), c.session.schoolID, c.displayName};
  }
  DocumentData record = lessonRecord(draft_, item_ ? item_->data : DocumentData{}, recordId_, creator);
  // A stored lesson keeps its publish status; a new one is published with its first save.
  const std::string status = item_ ? assistants::recordPublishStatus(item_->data) : std::string("publish");
  const std::string tenant = services_.context.tenant.tenant;
  QPointer<LessonEditorModel> self(this);
  auto* functions = services_.functions;
  // The job takes copies and does not touch the model on the worker thread. The gateway is a plain
  // pointer that is not owned, so it must outlive the job.
  worker_->post([self, functions, tenant, status, record = std::move(record)](std::stop_token stop) {
    QString failure;
    try {
      if (functions == nullptr) throw assistants::AssistantError::server("ERRORS.GENERIC");
      assistants::AssistantBackend(*functions, tenant).saveLesson(record, status, stop);
    } catch (...) {
      failure = app::toQString(assistants::friendlyErrorMessage(std::current_exception()));
      // An empty `failure` means success further down, so an error without a message needs this
      // general text.
      if (failure.isEmpty()) failure = localized("ERRORS.GENERIC");
    }
    app::postGuarded(self, [self, failure] {
      LessonEditorModel* m = self.data();
      if (m == nullptr) return;
      m->saving_ = false;
      m->error_ = failure;
      Q_EMIT m->stateChanged();
      // After a failure saved_ stays as it was: the edits remain dirty and the window gets no
      // finished signal.
      if (!failure.isEmpty()) return;
      m->saved_ = m->sending_;
      Q_EMIT m->draftChanged();  // dirty
      if (m->services_.saved) m->services_.saved(localized("APP_MESSAGES.M_401ABD9247DB"));
      // Comes last because a listener may close the window; nothing uses the model after it.
      Q_EMIT m->finished(true);
    });
  });
}

bool LessonEditorModel::sendAiEdit(const QString& request) {
  const QString prompt = request.trimmed();
  if (!item_ || prompt.isEmpty() || aiBusy_ || saving_) return false;
  aiBusy_ = true;
  aiError_.clear();
  DocumentValue::Array history;
  // Takes at most the last kAiHistory messages: with 15 of them `first` is 3 and 3 to 14 are sent.
  // The new request is appended after this loop, so it travels as "prompt" and not a second time
  // in the history.
  const qsizetype first = aiMessages_.size() > qsizetype(kAiHistory) ? aiMessages_.size() - qsizetype(kAiHistory) : 0;
  for (qsizetype i = first; i < aiMessages_.size(); ++i) {
    const QVariantMap m = aiMessages_[i].toMap();
    history.emplace_back(DocumentData{{"role", DocumentValue(app::toStdString(m.value("role").toString()))},
                                      {"text", DocumentValue(app::toStdString(m.value("text").toString()))}});
  }
  aiMessages_.push_back(QVariantMap{{"role", "user"}, {"text", prompt}});
  const std::string tenant = services_.context.tenant.tenant;
  DocumentData payload{{"tenant", DocumentValue(tenant)},
                       {"id", DocumentValue(recordId_)},
                       {"env", DocumentValue(std::string(assistants::AssistantBackend::kEnvironment))},
                       {"prompt", DocumentValue(app::toStdString(prompt))},
                       {"current", DocumentValue(aiCurrentValues(draft_))},
                       {"currentSettings", DocumentValue(aiCurrentSettings(draft_))},
                       {"history", DocumentValue(std::move(history))}};
  // The earlier proposal goes along only together with its revision, and not right after a
  // conflict; then the request rests on the draft's current values.
  if (!aiConflict_ && aiProposal_ && aiRevision_) {
    payload["previous"] = DocumentValue(*aiProposal_);
    payload["revision"] = DocumentValue(*aiRevision_);
  }
  Q_EMIT aiChanged();
  // Ties the answer to this request. If request 1 is stopped the count becomes 2 and the next
  // request is 3, so a late answer carrying 1 is dropped.
  const int generation = ++aiGeneration_;
  // A stop source cannot be reset once used, so each request gets its own. The job shares
  // ownership, which keeps it valid when a later request replaces aiStop_.
  aiStop_ = std::make_shared<std::stop_source>();
  QPointer<LessonEditorModel> self(this);
  worker_->post([self, functions = services_.functions, tenant, payload, generation, stopper = aiStop_](std::stop_token stop) {
    // Stopped by the user or by the window's end.
    std::stop_callback linked(stop, [stopper] { stopper->request_stop(); });
    std::optional<DocumentData> answer;
    bool conflict = false;
    std::string failure;
    try {
      if (functions == nullptr) throw assistants::AssistantError::server("ASSISTANTS.AI_EDIT.ERROR");
      answer = assistants::AssistantBackend(*functions, tenant)
                   .callFunction("editLessonWithAi", payload, kAiEditTimeoutSeconds, stopper->get_token());
    } catch (...) {
      conflict = isAborted(std::current_exception());
      failure = assistants::aiEditErrorKey(std::current_exception());
    }
    app::postGuarded(self, [self, answer, conflict, failure, generation] {
      LessonEditorModel* m = self.data();
      if (m == nullptr || generation != m->aiGeneration_ || !m->aiBusy_) return;  // stopped meanwhile
      if (answer) m->applyAiAnswer(*answer);
      else m->failAiEdit(conflict, failure);
    });
  });
  return true;
}

// Does not wait for the worker: the new generation already makes the running answer stale, so the
// form is usable at once, while the stop request lets the call end early.
void LessonEditorModel::stopAiEdit() {
  if (!aiBusy_) return;
  ++aiGeneration_;
  if (aiStop_) aiStop_->request_stop();
  aiBusy_ = false;
  Q_EMIT aiChanged();
}

// Changes only the state of the AI edit; the draft and the last proposal stay. On a conflict the
// given key is ignored in favour of the conflict text.
void LessonEditorModel::failAiEdit(bool conflict, std::string_view failureKey) {
  aiConflict_ = conflict;
  aiError_ = localized(conflict ? "LESSONS.AI_EDIT.CONFLICT" : failureKey);
  aiBusy_ = false;
  Q_EMIT aiChanged();
}

void LessonEditorModel::applyAiAnswer(const DocumentData& answer) {
  const auto proposed = answer.find("proposed");
  if (proposed == answer.end() || proposed->second.mapValue() == nullptr) {
    failAiEdit(false);
    return;
  }
  // Kept whole, including keys the draft does not use, to be sent back as "previous" with the next
  // request.
  aiProposal_ = *proposed->second.mapValue();
  const auto revision = answer.find("revision");
  // Without a string revision this is empty, and the next request then leaves out the previous
  // proposal as well.
  aiRevision_ = revision != answer.end() && revision->second.stringValue() != nullptr
                    ? std::optional<std::string>(*revision->second.stringValue())
                    : std::nullopt;
  aiConflict_ = false;
  // The form is enabled again before the proposal lands, so it goes
  // through the draft like any edit.
  aiBusy_ = false;
  applyProposal(draft_, *aiProposal_);
  if (const auto settings = answer.find("settings"); settings != answer.end() && settings->second.mapValue() != nullptr)
    applySettings(draft_, *settings->second.mapValue());
  const auto explanation = answer.find("explanation");
  const QString text = explanation != answer.end() && explanation->second.stringValue() != nullptr &&
                               !explanation->second.stringValue()->empty()
                           ? app::toQString(*explanation->second.stringValue())
                           : localized("ASSISTANTS.AI_EDIT.PROPOSAL");
  aiMessages_.push_back(QVariantMap{{"role", "assistant"}, {"text", text}});
  // Called once after both proposal and settings, so the prompts are composed for the final
  // combination. saved_ is untouched, so a changed draft counts as dirty until it is saved.
  edited();
  Q_EMIT aiChanged();
  Q_EMIT stateChanged();
}

}  // namespace corvane::lessons
