/*
 * Shows one automation run from the chat store's live records and sends the user's actions on it
 * to a worker queue. The getters keep no copy: each parses the chat record afresh or walks the
 * stored messages, and one `changed` signal per store change makes the page read them again. An
 * action checks its preconditions, raises its flag and copies what it needs before it posts the
 * blocking call. The result comes back through postQueued, where a QPointer drops it when the
 * model is gone. The backend's answer to a resume or recovery is not read here: progress shows
 * once the store's records change.
 */
#include "assistants/n8n_run_model.h"

#include "assistants/assistant_backend.h"
#include "assistants/localized_texts.h"
#include "assistants/n8n_intake.h"
#include "chatmodel/chat_messages_store.h"
#include "chatmodel/native_file_service.h"
#include <filesystem>
#include <random>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_path.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/temporary_download.h"
#include "corvane/foundation/l10n.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"

namespace corvane::assistants {

namespace {

// Both a value that a run's message can hold and a text key: message() compares with it and then
// localizes it instead of showing it raw.
constexpr std::string_view kUnconfirmed = "NATIVE.N8N.START_UNCONFIRMED";

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

}  // namespace

std::string withoutPrivateFileLinks(const std::string& text) {
  // "[label](/__private-file__/<id>)" becomes its label, read in one pass:
  // the text comes from a workflow's output.
  constexpr std::string_view kTarget = "](/__private-file__/";
  // The id ends at the first character outside this set, so "[a](/__private-file__/x/y)" is no
  // match and stays as written.
  const auto isIDCharacter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  };
  std::string out;
  out.reserve(text.size());
  // Carried along through the loop so that a text full of '[' is not searched again from each of
  // them; the work stays linear in the text's length.
  std::size_t close = text.find(']');  // the first ']' after the position looked at
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '[') {
      // Searched again only once the scan has passed the known ']'. After npos there is no ']'
      // left, so no further search is made.
      if (close != std::string::npos && close <= i) close = text.find(']', i + 1);
      // The label must hold at least one character: "[](/__private-file__/x)" is left alone. Near
      // the end of the text, compare() sees fewer characters than the target and reports a
      // difference instead of reading past the end.
      if (close != std::string::npos && close > i + 1 && text.compare(close, kTarget.size(), kTarget) == 0) {
        std::size_t end = close + kTarget.size();
        const std::size_t id = end;
        while (end < text.size() && isIDCharacter(text[end])) ++end;
        // Needs one id character or more and the closing parenthesis. "See
        // [Report](/__private-file__/a1) now" becomes "See Report now": the label is appended and
        // the scan goes on after the ')'.
        if (end > id && end < text.size() && text[end] == ')') {
          out.append(text, i + 1, close - i - 1);
          i = end + 1;
          continue;
        }
      }
    }
    // No link starts here, so one byte is copied and the next one is tried; ordinary links and
    // unfinished ones pass through unchanged.
    out += text[i++];
  }
  return out;
}

// For a page without file access: with empty Outputs, openOutput() ends in the download error.
N8nRunModel::N8nRunModel(chatmodel::ChatMessagesStore& store, std::string chatId, std::string tenant,
                         foundation::FunctionGateway* functions, QObject* parent)
    : N8nRunModel(store, std::move(chatId), std::move(tenant), functions, Outputs{}, parent) {}

N8nRunModel::N8nRunModel(chatmodel::ChatMessagesStore& store, std::string chatId, std::string tenant,
                         foundation::FunctionGateway* functions, Outputs outputs, QObject* parent)
    : QObject(parent),
      store_(store),
      chatId_(std::move(chatId)),
      tenant_(std::move(tenant)),
      functions_(functions),
      outputs_(std::move(outputs)),
      worker_(std::make_unique<workspace::WorkerQueue>()) {
  // Three store signals share one slot, because the getters draw on the chat record, the messages
  // and the loaded flag alike.
  connect(&store_, &chatmodel::ChatMessagesStore::chatChanged, this, &N8nRunModel::storeChanged);
  connect(&store_, &chatmodel::ChatMessagesStore::messagesChanged, this, &N8nRunModel::storeChanged);
  connect(&store_, &chatmodel::ChatMessagesStore::loadedChanged, this, &N8nRunModel::storeChanged);
  // Without this start value, the first store change would look like a change of status even when
  // the run's status had stayed the same.
  if (const auto current = run()) lastStatus_ = current->status;
}

// Posted jobs use functions_ and this object through a raw `this`, so the queue has to end while
// the other members still exist.
N8nRunModel::~N8nRunModel() { worker_.reset(); }

void N8nRunModel::storeChanged() {
  // A change of the run's status clears the page's message.
  const auto current = run();
  // No run counts as the empty status, so a run that appears or disappears also clears the error.
  // A change that leaves the status alone, such as a new step, keeps the error on screen.
  const std::string status = current ? current->status : std::string();
  if (status != lastStatus_) {
    lastStatus_ = status;
    setError({});
  }
  Q_EMIT changed();
}

std::optional<chatmodel::NativeN8nRun> N8nRunModel::run() const { return chatmodel::NativeN8nRun::ofChat(store_.chat()); }

// Looks at the chat's type alone, so it can be true while hasRun() is still false.
bool N8nRunModel::shown() const {
  const auto it = store_.chat().find("chatType");
  return it != store_.chat().end() && it->second.stringValue() != nullptr && *it->second.stringValue() == "n8n-workflow";
}

bool N8nRunModel::loaded() const { return store_.loaded(); }
bool N8nRunModel::waiting() const {
  const auto current = run();
  return current && current->waiting;
}

// A status not named here gets the clock, so a new backend status still shows a symbol.
QString N8nRunModel::symbolFor(const std::string& status) {
  if (status == "completed") return QStringLiteral("checkmark.circle.fill");
  if (status == "failed" || status == "rejected") return QStringLiteral("xmark.octagon.fill");
  if (status == "waiting_for_approval") return QStringLiteral("hand.raised.fill");
  if (status == "unknown") return QStringLiteral("questionmark.circle");
  return QStringLiteral("clock");
}

// "unknown" has a symbol of its own but no tint of its own: it falls through to "secondary".
QString N8nRunModel::tintFor(const std::string& status) {
  if (status == "completed") return QStringLiteral("green");
  if (status == "failed" || status == "rejected") return QStringLiteral("red");
  if (status == "waiting_for_approval") return QStringLiteral("orange");
  return QStringLiteral("secondary");
}

QString N8nRunModel::statusSymbol() const {
  const auto current = run();
  return current ? symbolFor(current->status) : QString();
}
QString N8nRunModel::statusTint() const {
  const auto current = run();
  return current ? tintFor(current->status) : QString();
}
QString N8nRunModel::heading() const {
  const auto current = run();
  return current ? localizedText(current->statusKey()) : QString();
}
QString N8nRunModel::step() const {
  const auto current = run();
  return current ? app::toQString(current->step) : QString();
}

QString N8nRunModel::message() const {
  const auto current = run();
  if (!current || current->message.empty()) return {};
  // The record holds a text key here, not a sentence, so it has to be localized.
  if (current->message == kUnconfirmed) {
    // Never twice: the heading of an unknown status is that text already.
    return current->statusKey() == kUnconfirmed ? QString() : localizedText(kUnconfirmed);
  }
  return app::toQString(withoutPrivateFileLinks(current->message));
}

QString N8nRunModel::runError() const {
  const auto current = run();
  return current ? app::toQString(current->error) : QString();
}

bool N8nRunModel::canRecover() const {
  const auto current = run();
  return current && current->canRecoverStart();
}

QVariantList N8nRunModel::steps() const {
  QVariantList rows;
  for (const auto& message : store_.messages()) {
    const bool failed = message.status == "error";
    // The order decides: a failed step shows the failure even if it also has a resume id. The hand
    // depends on the id alone, not on the awaiting flags.
    const QString symbol = failed                 ? QStringLiteral("exclamationmark.circle")
                           : message.n8nResumeID ? QStringLiteral("hand.raised")
                                                 : QStringLiteral("checkmark.circle");
    rows.push_back(QVariantMap{{"id", app::toQString(message.id)},
                               {"title", app::toQString(message.n8nStepLabel.value_or(message.label))},
                               {"symbol", symbol},
                               {"failed", failed},
                               {"response", app::toQString(withoutPrivateFileLinks(message.response))}});
  }
  return rows;
}

// The pointer leads into the store's own messages, so use it at once and do not keep it across a
// store change.
const chatmodel::ChatMessage* N8nRunModel::waitingMessage() const {
  const chatmodel::ChatMessage* found = nullptr;
  for (const auto& message : store_.messages()) {
    // The resume id must be this chat's id, which is also what resume() sends as "runId". A
    // message without choices is passed over, since there would be nothing to answer with.
    if ((message.awaitingApproval || message.awaitingWorkflowInput) && message.n8nResumeID == chatId_ &&
        !message.n8nChoices.empty()) {
      found = &message;  // the later one wins
    }
  }
  return found;
}

// The run record and the message must agree. They are separate records, so the approval stays
// hidden while only one of them says that the run is waiting.
bool N8nRunModel::showsApproval() const {
  const auto current = run();
  return current && current->status == "waiting_for_approval" && waitingMessage() != nullptr;
}

QVariantList N8nRunModel::choices() const {
  QVariantList list;
  const chatmodel::ChatMessage* waitingFor = waitingMessage();
  if (waitingFor == nullptr) return list;
  // Keeps the order of n8nChoices, because the page hands a row's position back to resume() as its
  // index.
  for (const auto& choice : waitingFor->n8nChoices) {
    list.push_back(QVariantMap{{"value", app::toQString(choice.value)},
                               {"label", app::toQString(choice.label)},
                               {"prominent", choice.value != "reject"}});
  }
  return list;
}

QVariantList N8nRunModel::outputs() const {
  QVariantList list;
  const auto current = run();
  if (!current) return list;
  // The position in this list is the index that openOutput() expects, so entries must not be
  // filtered or sorted here.
  for (const auto& output : current->outputs) list.push_back(QVariantMap{{"id", app::toQString(output.id)}, {"name", app::toQString(output.name)}});
  return list;
}

QString N8nRunModel::details() const {
  const auto current = run();
  return current ? app::toQString(current->details) : QString();
}

void N8nRunModel::setDraft(const QString& draft) {
  // Notifies for a real change only, so a text field bound in both directions does not set off an
  // endless round of updates.
  if (draft_ == draft) return;
  draft_ = draft;
  Q_EMIT draftChanged();
}

void N8nRunModel::setError(const QString& error) {
  if (error_ == error) return;
  error_ = error;
  Q_EMIT errorChanged();
}

void N8nRunModel::resume(int index) {
  // busy_ is shared with recover(), so only one of the two calls runs at a time. Opening a file
  // has its own flag and can go on beside them.
  if (busy_ || functions_ == nullptr) return;
  const chatmodel::ChatMessage* waitingFor = waitingMessage();
  // Checked against the message that waits now, which may differ from the one the page drew its
  // buttons for.
  if (waitingFor == nullptr || index < 0 || index >= static_cast<int>(waitingFor->n8nChoices.size())) return;
  // A copy, because the store may replace its messages as soon as control returns to the event
  // loop.
  const chatmodel::NativeWorkflowChoice choice = waitingFor->n8nChoices[static_cast<std::size_t>(index)];
  busy_ = true;
  Q_EMIT busyChanged();
  setError({});
  const std::string typed = trimmed(draft_);
  // "decision" carries the choice's value and "text" the user's words. With a draft of only spaces
  // and a choice labelled "Approve", the text sent is "Approve".
  const core::JSONValue payload = core::JSONValue::object({{"runId", chatId_},
                                                           {"decision", choice.value},
                                                           {"text", typed.empty() ? choice.label : typed},
                                                           {"locale", tenant_},
                                                           {"nativeOnlyOwner", true}});
  QPointer<N8nRunModel> self(this);
  // The trimmed draft travels with the job so that callEnded() can tell whether the user has typed
  // something else since.
  worker_->post([this, self, payload, typed = QString::fromStdString(typed)](std::stop_token stop) {
    QString error;
    try {
      foundation::BackendCallable(*functions_, "resumeN8nWorkflow").call(payload, stop);
    } catch (const std::exception& e) {
      error = app::toQString(friendlyErrorMessage(e));
    }
    app::postQueued(this, [self, error, typed] {
      if (N8nRunModel* m = self.data()) m->callEnded(error, typed, true);
    });
  });
}

void N8nRunModel::recover() {
  // The run is needed for its workflowID; without a run there is nothing to name in the request.
  const auto current = run();
  if (busy_ || functions_ == nullptr || !current) return;
  busy_ = true;
  Q_EMIT busyChanged();
  setError({});
  const core::JSONValue payload = core::JSONValue::object(
      {{"action", "recover-run"}, {"workflowId", current->workflowID}, {"runId", chatId_}, {"locale", tenant_}});
  QPointer<N8nRunModel> self(this);
  worker_->post([this, self, payload](std::stop_token stop) {
    QString error;
    try {
      // The same function and time limit as intake::kFunction and intake::kTimeoutSeconds; the
      // "action" in the payload marks this call as a recovery.
      foundation::BackendCallable(*functions_, "triggerCustomN8nWorkflow", 120).call(payload, stop);
    } catch (const std::exception& e) {
      error = app::toQString(friendlyErrorMessage(e));
    }
    app::postQueued(this, [self, error] {
      if (N8nRunModel* m = self.data()) m->callEnded(error, {}, false);
    });
  });
}

void N8nRunModel::callEnded(const QString& error, const QString& typed, bool resumed) {
  if (!error.isEmpty()) {
    setError(error);  // the draft stays for another try
  } else if (resumed && draft_.trimmed() == typed) {
    setDraft({});  // kept when the user changed it meanwhile
  }
  // Lowered after success and failure alike; otherwise resume() and recover() would refuse every
  // later call.
  busy_ = false;
  Q_EMIT busyChanged();
}

void N8nRunModel::openOutput(int index) {
  const auto current = run();
  if (opening_ || !current || index < 0 || index >= static_cast<int>(current->outputs.size())) return;
  // Unlike a bad index, which is ignored, missing file access is reported, so that a click on a
  // listed output does not go unanswered.
  if (outputs_.backend == nullptr || outputs_.uid.empty()) {
    setError(app::toQString(foundation::L10n::localized("ADMIN.SCHOOL_DOCUMENT.DOWNLOAD_ERROR")));
    return;
  }
  const chatmodel::NativeN8nRun::Output output = current->outputs[static_cast<std::size_t>(index)];
  opening_ = true;
  Q_EMIT busyChanged();
  setError({});
  QPointer<N8nRunModel> self(this);
  worker_->post([this, self, output, backend = outputs_.backend,
                 user = foundation::SignedInContext{outputs_.uid, {tenant_}}](std::stop_token stop) {
    // Shared because both the queued result and copies_ hold it. If the page has gone meanwhile,
    // the copy is released together with the dropped result.
    std::shared_ptr<foundation::TemporaryDownload> copy;
    QString error;
    try {
      copy = std::make_shared<foundation::TemporaryDownload>(outputCopy(*backend, user, output, stop));
    } catch (...) {
      error = QString::fromStdString(foundation::nativeErrorMessage(std::current_exception()));
    }
    app::postQueued(this, [self, copy, error] {
      N8nRunModel* m = self.data();
      if (m == nullptr) return;
      // Comes before the outcome is looked at, so a failed download or a failed opener does not
      // block the next try.
      m->opening_ = false;
      Q_EMIT m->busyChanged();
      if (!copy) return m->setError(error);
      // Kept before it is handed over: the program that opens the file may read it long after
      // openFile() returns, so the copy must outlast this call.
      m->copies_.push_back(copy);
      // An unset opener and one that returns false end in the same message.
      if (!m->outputs_.openFile || !m->outputs_.openFile(copy->path().string()))
        m->setError(app::toQString(foundation::L10n::localized("ADMIN.SCHOOL_DOCUMENT.DOWNLOAD_ERROR")));
    });
  });
}

foundation::TemporaryDownload N8nRunModel::outputCopy(backend::Backend& backend, const foundation::SignedInContext& user,
                                                      const chatmodel::NativeN8nRun::Output& output,
                                                      std::stop_token stop) {
  // The record says whose file it is and where it lies; nothing else opens.
  const chatmodel::NativeFileService files(backend, nullptr, user);
  // First the record is looked up by the output's id, then the file it describes is copied. The
  // stop token goes to both steps, so either can be cut short.
  const chatmodel::PreviewCopy copy = files.previewCopy(files.attachment(output.id, stop), {}, stop);
  return foundation::TemporaryDownload(copy.folder, copy.file);
}

}  // namespace corvane::assistants
