/*
 * Keeps one worksheet draft in step with the backend and the screen. Edits change draft_ directly
 * and emit contentChanged, while loading, saving, the PDF and the AI edit each run as a job on
 * worker_. A job works on copies taken when it is posted, and its result comes back through
 * app::postGuarded, where the model's fields are updated. The flags loading_, busy_ and aiBusy_
 * together make isWorking(), which holds off edits while an answer that may replace the draft is
 * under way. apply() takes in a stored record and sets the signature against which unsaved changes
 * are measured.
 */
#include "lessons/lesson_worksheet_model.h"

#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include "assistants/assistant_backend.h"
#include "assistants/worksheet_pdf.h"
#include "corvane/foundation/l10n.h"
#include "lessons/lesson_record.h"
#include "lessons/lesson_text.h"
#include "lessons/localized_texts.h"
#include "lessons/record_fields.h"
#include "ui/background_jobs.h"
#include "ui/qt_conversions.h"
#include "workspace/background_work.h"

namespace corvane::lessons {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

// Rethrows the error to sort it by type. A null pointer or an exception of a foreign type gives an
// empty text, which worksheetErrorMessage() turns into the generic error.
std::string descriptionOf(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const assistants::AssistantError& e) {
    return e.description();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return {};
}

}  // namespace

QString worksheetErrorMessage(const std::exception_ptr& error, bool loose) {
  static const QRegularExpression strict(QStringLiteral("^LESSONS\\.WORKSHEET\\.[A-Z_]+$"));
  const QString description = app::toQString(descriptionOf(error));
  // For example, "LESSONS.WORKSHEET.Busy 2" counts as a key only when loose, because the strict
  // pattern allows nothing but capitals and underscores after the prefix.
  const bool key = loose ? description.startsWith(QLatin1String("LESSONS.WORKSHEET.")) : strict.match(description).hasMatch();
  return localized(key ? app::toStdString(description) : std::string("LESSONS.WORKSHEET.ERROR"));
}

LessonWorksheetModel::LessonWorksheetModel(Services services, assistants::AssistantItem item, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      item_(std::move(item)),
      worker_(std::make_unique<workspace::WorkerQueue>()) {
  makingTimer_.setSingleShot(true);
  makingTimer_.setInterval(kMakingDelayMs);
  // A plain load that is still running after kMakingDelayMs is shown as making from then on. A
  // remake sets making_ at once, so for it the timer changes nothing.
  connect(&makingTimer_, &QTimer::timeout, this, [this] {
    if (!loading_ || making_) return;
    making_ = true;
    Q_EMIT stateChanged();
  });
}

// Defined here because the header only declares WorkerQueue, and the unique_ptr needs the complete
// type to delete it.
LessonWorksheetModel::~LessonWorksheetModel() = default;

QString LessonWorksheetModel::lessonName() const { return app::toQString(assistants::displayName(item_)); }

bool LessonWorksheetModel::usesWordTemplate() const { return lessons::usesWordTemplate(item_.data); }

DocumentData LessonWorksheetModel::requestPayload() const {
  return {{"tenant", DocumentValue(services_.context.tenant.tenant)},
          {"id", DocumentValue(item_.recordID)},
          {"env", DocumentValue(std::string(assistants::AssistantBackend::kEnvironment))}};
}

QVariantMap LessonWorksheetModel::content() const {
  return {{"titel", app::toQString(draft_.titel)},
          {"inleiding", app::toQString(draft_.inleiding)},
          {"samenvatting", app::toQString(draft_.samenvatting)},
          {"tipsTekst", app::toQString(draft_.tipsTekst)}};
}

QVariantList LessonWorksheetModel::blocks() const {
  QVariantList out;
  for (const auto& b : draft_.uitleg) out.push_back(QVariantMap{{"id", app::toQString(b.id)}, {"kop", app::toQString(b.kop)}, {"tekst", app::toQString(b.tekst)}});
  return out;
}

QVariantList LessonWorksheetModel::assignments() const {
  QVariantList out;
  const auto& list = draft_.opdrachten;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& a = list[i];
    const int index = static_cast<int>(i);
    const bool closing = a.onderdeel == kPartClosing;
    // closingHeading marks only the first assignment of a run of closing ones: with practice,
    // practice, closing, closing it is true at index 2 alone. The number shown counts from 1,
    // while the editing methods take the index from 0.
    out.push_back(QVariantMap{{"id", app::toQString(a.id)},
                              {"number", index + 1},
                              {"onderdeel", app::toQString(a.onderdeel)},
                              {"soort", app::toQString(a.soort)},
                              {"opdracht", app::toQString(a.opdracht)},
                              {"optiesTekst", app::toQString(a.optiesTekst)},
                              {"antwoordRegels", a.antwoordRegels},
                              {"antwoord", app::toQString(a.antwoord)},
                              {"canMoveUp", draft_.canMove(index, -1)},
                              {"canMoveDown", draft_.canMove(index, 1)},
                              {"canRemove", list.size() != 1},
                              {"closingHeading", closing && (i == 0 || list[i - 1].onderdeel != kPartClosing)}});
  }
  return out;
}

// Before the first apply() there is no saved signature to compare with, so the answer is then
// false.
bool LessonWorksheetModel::hasUnsavedChanges() const { return loaded_ && draft_.signature() != savedSignature_; }

// changed_ comes from the stored record, so a worksheet that was edited and saved earlier also
// asks for confirmation, even when nothing is unsaved now.
bool LessonWorksheetModel::remakeNeedsConfirmation() const { return changed_ || hasUnsavedChanges(); }

void LessonWorksheetModel::apply(const DocumentData& record) {
  const DocumentValue* content = member(record, "inhoud");
  // A record without a map under "inhoud" loads an empty one, so the draft never keeps content of
  // the record before it.
  draft_.load(content != nullptr && content->mapValue() != nullptr ? *content->mapValue() : DocumentData{});
  const DocumentValue* changed = member(record, "aangepast");
  changed_ = changed != nullptr && changed->boolValue() == true;
  const DocumentValue* outdated = member(record, "verouderd");
  outdated_ = outdated != nullptr && outdated->boolValue() == true;
  // Taken from the draft after loading, not from the record, so a worksheet that has just been
  // applied has no unsaved changes.
  savedSignature_ = draft_.signature();
  loaded_ = true;
  Q_EMIT contentChanged();
  Q_EMIT stateChanged();
}

// loaded_ and the draft stay as they are while the call runs, so after a failed remake the earlier
// worksheet is still there and can be edited again.
void LessonWorksheetModel::load(bool remake) {
  loading_ = true;
  making_ = remake;
  loadError_.clear();
  error_.clear();
  Q_EMIT stateChanged();
  makingTimer_.start();
  DocumentData payload = requestPayload();
  payload["opnieuw"] = DocumentValue(remake);
  QPointer<LessonWorksheetModel> self(this);
  // The job gets copies of the tenant and payload and reads no member of the model, which may
  // change or be destroyed meanwhile. The guarded pointer is only followed in the posted part.
  worker_->post([self, functions = services_.functions, tenant = services_.context.tenant.tenant, payload](std::stop_token stop) {
    std::optional<DocumentData> record;
    QString failure;
    try {
      // Thrown so that a missing gateway takes the same path as a failed call and the loading
      // state ends with an error text.
      if (functions == nullptr) throw assistants::AssistantError::server("LESSONS.WORKSHEET.ERROR");
      record = assistants::AssistantBackend(*functions, tenant).callFunction("leesLesWerkblad", payload, kLoadTimeoutSeconds, stop);
    } catch (...) {
      failure = worksheetErrorMessage(std::current_exception(), true);
    }
    app::postGuarded(self, [self, record, failure] {
      LessonWorksheetModel* m = self.data();
      if (m == nullptr) return;
      m->makingTimer_.stop();
      // Both flags are cleared before apply(), because apply() emits stateChanged and its
      // listeners would otherwise still read the model as loading.
      m->loading_ = false;
      m->making_ = false;
      if (record) m->apply(*record);
      else m->loadError_ = failure;
      Q_EMIT m->stateChanged();
    });
  });
}

void LessonWorksheetModel::edited() { Q_EMIT contentChanged(); }

// Picks the field and its limited text first and writes later, so that an unchanged value can be
// told apart. An unknown name leaves the pointer null and changes nothing.
void LessonWorksheetModel::setField(const QString& name, const QString& value) {
  if (isWorking() || !loaded_) return;
  const std::string text = app::toStdString(value);
  std::string* field = nullptr;
  std::string next;
  if (name == QLatin1String("titel")) field = &draft_.titel, next = clampText(text, 120, 0, true);
  else if (name == QLatin1String("inleiding")) field = &draft_.inleiding, next = clampText(text, 800, 0, true);
  else if (name == QLatin1String("samenvatting")) field = &draft_.samenvatting, next = clampText(text, 1500, 0, true);
  else if (name == QLatin1String("tipsTekst")) field = &draft_.tipsTekst, next = clampText(text, 300, 5, false);
  // With a title of 120 characters stored, typing one more gives the same 120 after the cut: the
  // draft doesn't change, but the view holds 121 and must read the title again. A value equal to
  // the stored one emits nothing, so a view that writes back what it has just read starts no new
  // round.
  if (field == nullptr || *field == next) {
    if (field != nullptr && next != text) Q_EMIT contentChanged();  // the field shows the cut text
    return;
  }
  *field = std::move(next);
  edited();
}

void LessonWorksheetModel::addBlock() {
  if (isWorking() || !loaded_ || !canAddBlock()) return;
  draft_.addBlock();
  edited();
}

// An id that matches no block leaves the size unchanged and emits nothing.
void LessonWorksheetModel::removeBlock(const QString& id) {
  if (isWorking()) return;
  const auto before = draft_.uitleg.size();
  std::erase_if(draft_.uitleg, [&](const WorksheetDraft::Block& b) { return b.id == app::toStdString(id); });
  if (draft_.uitleg.size() != before) edited();
}

// Blocks are addressed by id, so removing or adding another block doesn't shift the target;
// assignments, by contrast, go by index. An id that is no longer in the list is ignored.
void LessonWorksheetModel::setBlockField(const QString& id, const QString& name, const QString& value) {
  if (isWorking()) return;
  for (auto& b : draft_.uitleg) {
    if (b.id != app::toStdString(id)) continue;
    if (name == QLatin1String("kop")) b.kop = clampText(app::toStdString(value), 120, 0, true);
    else if (name == QLatin1String("tekst")) b.tekst = clampText(app::toStdString(value), 2500, 0, true);
    edited();
    return;
  }
}

void LessonWorksheetModel::addAssignment(const QString& part) {
  if (isWorking() || !loaded_ || !canAddAssignment()) return;
  // Any part other than "afsluiting" becomes practice, the same fallback that setAssignmentField()
  // uses for "onderdeel".
  draft_.addAssignment(part == QLatin1String("afsluiting") ? kPartClosing : kPartPractice);
  edited();
}

void LessonWorksheetModel::setAssignmentField(int index, const QString& name, const QVariant& value) {
  if (isWorking() || index < 0 || index >= static_cast<int>(draft_.opdrachten.size())) return;
  auto& a = draft_.opdrachten[static_cast<std::size_t>(index)];
  const std::string text = app::toStdString(value.toString());
  if (name == QLatin1String("onderdeel")) {
    a.onderdeel = text == kPartClosing ? std::string(kPartClosing) : std::string(kPartPractice);
    // Regrouping can move the assignments, so the reference `a` may name another one after this
    // call and must not be used below it. The view's indexes may be out of date too, until it
    // reads the list again on contentChanged.
    draft_.sortByPart();
  } else if (name == QLatin1String("soort")) {
    a.soort = text;
  } else if (name == QLatin1String("opdracht")) {
    a.opdracht = clampText(text, 1500, 0, true);
  } else if (name == QLatin1String("optiesTekst")) {
    a.optiesTekst = clampText(text, 300, 6, false);
  } else if (name == QLatin1String("antwoord")) {
    a.antwoord = clampText(text, 2000, 0, true);
  } else if (name == QLatin1String("antwoordRegels")) {
    // Text that is no number is dropped instead of being stored as 0. Numbers out of range are
    // pulled to the nearest end: 20 becomes 14 and -3 becomes 0.
    bool ok = false;
    const int lines = value.toInt(&ok);
    if (!ok) return;
    a.antwoordRegels = std::clamp(lines, 0, 14);
  } else {
    return;
  }
  edited();
}

void LessonWorksheetModel::moveAssignment(int index, int offset) {
  // Asks the same canMove() that fills canMoveUp and canMoveDown, so a call from a view that is
  // behind is refused by the same rule.
  if (isWorking() || !draft_.canMove(index, offset)) return;
  draft_.move(index, offset);
  edited();
}

void LessonWorksheetModel::removeAssignment(int index) {
  // The last assignment can't be removed, in line with canRemove in assignments().
  if (isWorking() || draft_.opdrachten.size() <= 1 || index < 0 || index >= static_cast<int>(draft_.opdrachten.size()))
    return;
  draft_.opdrachten.erase(draft_.opdrachten.begin() + index);
  edited();
}

void LessonWorksheetModel::save() { saveThen({}); }

// `done` may be empty. When the save is refused it is called with false before this method
// returns; otherwise it is called after the answer has been handled, and not at all if the model
// is gone by then.
void LessonWorksheetModel::saveThen(std::function<void(bool)> done) {
  if (!loaded_ || !draft_.isComplete() || isWorking()) {
    if (done) done(false);
    return;
  }
  // Blocks edits until the answer is in. A successful save applies the returned record over the
  // draft, so anything typed in between would be lost.
  busy_ = true;
  error_.clear();
  Q_EMIT stateChanged();
  DocumentData payload = requestPayload();
  payload["inhoud"] = DocumentValue(draft_.encoded());
  QPointer<LessonWorksheetModel> self(this);
  worker_->post([self, functions = services_.functions, tenant = services_.context.tenant.tenant, payload,
                 done = std::move(done)](std::stop_token stop) {
    std::optional<DocumentData> record;
    try {
      // A missing gateway and any exception both leave the record empty and end in the one save
      // error. The draft and its saved signature stay untouched, so the edits still count as
      // unsaved.
      if (functions != nullptr)
        record = assistants::AssistantBackend(*functions, tenant).callFunction("bewaarLesWerkblad", payload, kSaveTimeoutSeconds, stop);
    } catch (...) {
    }
    app::postGuarded(self, [self, record, done] {
      LessonWorksheetModel* m = self.data();
      if (m == nullptr) return;
      // Must come before done(): downloadPdf() continues there with requestPdf(), which sets busy_
      // again, and clearing it afterwards would unlock the model while the PDF is being made.
      m->busy_ = false;
      if (record) {
        // Set before apply(), whose stateChanged then shows the notice together with the new
        // content.
        m->notice_ = localized("LESSONS.WORKSHEET.SAVED");
        m->apply(*record);
      } else {
        m->error_ = localized("LESSONS.WORKSHEET.SAVE_ERROR");
        Q_EMIT m->stateChanged();
      }
      if (done) done(record.has_value());
    });
  });
}

void LessonWorksheetModel::downloadPdf(bool answers) {
  if (!loaded_ || isWorking()) return;
  // The PDF request sends the lesson item and not the draft, so edits have to be stored first to
  // appear in it. An incomplete draft or a failed save ends here without a PDF.
  if (hasUnsavedChanges()) {
    QPointer<LessonWorksheetModel> self(this);
    saveThen([self, answers](bool ok) {
      if (ok && self) self->requestPdf(answers);
    });
    return;
  }
  requestPdf(answers);
}

// Checks nothing itself: the caller makes sure that a worksheet is loaded, that its edits are
// stored and that no other call is running.
void LessonWorksheetModel::requestPdf(bool answers) {
  busy_ = true;
  error_.clear();
  notice_ = localized("LESSONS.WORKSHEET.PDF_MAKING");
  Q_EMIT stateChanged();
  QPointer<LessonWorksheetModel> self(this);
  worker_->post([self, functions = services_.functions, tenant = services_.context.tenant.tenant, answers,
                 lesson = item_](std::stop_token stop) {
    std::optional<assistants::WorksheetPdf> made;
    QString failure;
    // For an AssistantError the text to test is what(), while descriptionOf() would take
    // description(). Wrapping it in a runtime_error makes the strict key check see what().
    try {
      if (functions == nullptr) throw assistants::AssistantError::server("LESSONS.WORKSHEET.ERROR");
      made = assistants::fetchWorksheetPdf(*functions, tenant, lesson, answers, stop);
    } catch (const assistants::AssistantError& e) {
      // Our own refusals carry their key as the text.
      failure = worksheetErrorMessage(std::make_exception_ptr(std::runtime_error(e.what())));
    } catch (...) {
      failure = worksheetErrorMessage(std::current_exception());
    }
    app::postGuarded(self, [self, made, failure] {
      LessonWorksheetModel* m = self.data();
      if (m == nullptr) return;
      m->busy_ = false;
      if (!made) {
        m->notice_.clear();
        m->error_ = failure;
        Q_EMIT m->stateChanged();
        return;
      }
      // Kept before pdfReady is emitted, since a listener may call savePdf() straight away. The
      // bytes stay in memory until savePdf() succeeds, discardPdf() drops them or a newer PDF
      // replaces them.
      m->pdf_ = made->pdf;
      Q_EMIT m->stateChanged();
      const QString name = app::toQString(made->fileName);
      const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      Q_EMIT m->pdfReady(name, QUrl::fromLocalFile(QDir(folder).filePath(name)));
    });
  });
}

bool LessonWorksheetModel::savePdf(const QUrl& file) {
  if (pdf_.isEmpty() || !file.isLocalFile()) return false;
  QSaveFile out(file.toLocalFile());
  // QSaveFile writes to a temporary file and puts it in place only on commit(). A failed open or a
  // short write stops the chain before that, so an existing file at the chosen place keeps its
  // content.
  const bool ok = out.open(QIODevice::WriteOnly) && out.write(pdf_) == pdf_.size() && out.commit();
  if (!ok) {
    // The PDF stays, so the user can pick another place.
    error_ = localized("LESSONS.WORKSHEET.ERROR");
    notice_.clear();
    Q_EMIT stateChanged();
    return false;
  }
  // Once written, the PDF is dropped, and another savePdf() returns false until a new one has been
  // made.
  pdf_.clear();
  error_.clear();
  notice_ = file.fileName();
  Q_EMIT stateChanged();
  return true;
}

void LessonWorksheetModel::discardPdf() {
  pdf_.clear();
  notice_.clear();
  Q_EMIT stateChanged();
}

// True means that the request was accepted, not that it succeeded; the outcome arrives through
// aiChanged. False leaves the conversation as it was.
bool LessonWorksheetModel::sendAiEdit(const QString& request) {
  const QString prompt = request.trimmed();
  if (prompt.isEmpty() || !loaded_ || isWorking()) return false;
  aiBusy_ = true;
  aiError_.clear();
  DocumentValue::Array history;
  // At most the last 12 messages go along: of 20, those at index 8 to 19. The history is built
  // before the new prompt is appended, so the prompt is sent once, under its own key.
  const qsizetype first = aiMessages_.size() > 12 ? aiMessages_.size() - 12 : 0;
  for (qsizetype i = first; i < aiMessages_.size(); ++i) {
    const QVariantMap m = aiMessages_[i].toMap();
    history.emplace_back(DocumentData{{"role", DocumentValue(app::toStdString(m.value("role").toString()))},
                                      {"text", DocumentValue(app::toStdString(m.value("text").toString()))}});
  }
  aiMessages_.push_back(QVariantMap{{"role", "user"}, {"text", prompt}});
  DocumentData payload = requestPayload();
  payload["prompt"] = DocumentValue(app::toStdString(prompt));
  // The draft as it stands, unsaved edits included, so the proposal builds on what the user sees.
  payload["current"] = DocumentValue(draft_.encoded());
  payload["history"] = DocumentValue(std::move(history));
  Q_EMIT aiChanged();
  Q_EMIT stateChanged();
  // Numbers the request so that its answer can be recognised. If request 3 is stopped, the counter
  // goes to 4 and a late answer carrying 3 is dropped, even when request 5 is already running.
  const int generation = ++aiGeneration_;
  // Each request needs its own source, because a stop_source can't be reset once a stop has been
  // requested.
  aiStop_ = std::make_shared<std::stop_source>();
  QPointer<LessonWorksheetModel> self(this);
  worker_->post([self, functions = services_.functions, tenant = services_.context.tenant.tenant, payload, generation,
                 stopper = aiStop_](std::stop_token stop) {
    // Passes a stop of the worker on to this request's source, so the call has to watch one token
    // for both that and stopAiEdit(). If the worker has already been stopped, the callback runs
    // right here.
    std::stop_callback linked(stop, [stopper] { stopper->request_stop(); });
    std::optional<DocumentData> answer;
    std::string failure = "ASSISTANTS.AI_EDIT.ERROR";
    try {
      if (functions != nullptr)
        answer = assistants::AssistantBackend(*functions, tenant)
                     .callFunction("bewerkLesWerkbladMetAi", payload, kAiEditTimeoutSeconds, stopper->get_token());
    } catch (...) {
      failure = assistants::aiEditErrorKey(std::current_exception());
    }
    app::postGuarded(self, [self, answer, failure, generation] {
      LessonWorksheetModel* m = self.data();
      if (m == nullptr || generation != m->aiGeneration_ || !m->aiBusy_) return;  // stopped meanwhile
      m->aiBusy_ = false;
      // An answer without a map under "proposed" is treated as a failure and leaves the draft
      // alone. `failure` then still holds the general key it started with, as it does when there
      // is no gateway.
      const DocumentValue* proposed = answer ? member(*answer, "proposed") : nullptr;
      if (proposed == nullptr || proposed->mapValue() == nullptr) {
        m->aiError_ = localized(failure);
      } else {
        // The proposal replaces the whole content; it stays unsaved.
        m->draft_.load(*proposed->mapValue());
        // A missing, empty or non-text explanation is replaced by a standard sentence, so an
        // applied proposal always gets a reply in the conversation.
        const DocumentValue* explanation = member(*answer, "explanation");
        const QString text = explanation != nullptr && explanation->stringValue() != nullptr &&
                                     !explanation->stringValue()->empty()
                                 ? app::toQString(*explanation->stringValue())
                                 : localized("ASSISTANTS.AI_EDIT.PROPOSAL");
        m->aiMessages_.push_back(QVariantMap{{"role", "assistant"}, {"text", text}});
        Q_EMIT m->contentChanged();
      }
      Q_EMIT m->aiChanged();
      Q_EMIT m->stateChanged();
    });
  });
  return true;
}

QString LessonWorksheetModel::limitRequest(const QString& request) const {
  return graphemeCount(request) > 10000 ? graphemePrefix(request, 10000) : request;
}

// The stop request can't call back an answer that has already been posted, so the counter is
// raised as well and that answer is ignored. The user's message stays in the conversation and goes
// along in the history of a next request.
void LessonWorksheetModel::stopAiEdit() {
  if (!aiBusy_) return;
  ++aiGeneration_;
  if (aiStop_) aiStop_->request_stop();
  aiBusy_ = false;
  Q_EMIT aiChanged();
  Q_EMIT stateChanged();
}

}  // namespace corvane::lessons
