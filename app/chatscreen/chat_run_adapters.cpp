/*
 * Connects the chat page's interfaces to the run coordinator, the composer, the open chat's
 * message store and the workspace. Many methods only forward; others convert arguments, choose a
 * status line for a live run, or rebuild composer content from ids. Runs reach the coordinator by
 * two routes: CoordinatorRunPort takes the page's submissions, and WorkspaceRunBridge takes those
 * in the workspace's Submission form while also carrying run events back to the workspace. The
 * services and pointers that may be unset are tested before use, and the caller then gets an empty
 * value, false or no effect.
 */
#include "chatscreen/chat_run_adapters.h"
#include "chatrun/chat_run_coordinator.h"

#include <algorithm>

#include <QString>

#include "chatmodel/chat_messages_store.h"
#include "chatmodel/record_values.h"
#include "composer/composer_model.h"
#include "workspace/workspace_model.h"

namespace corvane::chatscreen {

namespace {

// The first `count` code points of UTF-8 text (all of it when shorter).
std::string codePointPrefix(const std::string& text, std::size_t count, bool& cut) {
  std::size_t points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a cut always falls
    // where a new code point begins. With "é!" and count 1, the second byte of "é" is skipped and
    // the cut comes at index 2, before "!".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (points == count) {
      cut = true;
      return text.substr(0, i);
    }
    ++points;
  }
  cut = false;
  return text;
}

// The order of the tests is the priority when several tools run together: generate_images with
// run_local_command reports the image. An empty or unrecognised list gives the general tools text.
std::string toolStatusKey(const std::vector<std::string>& tools) {
  const auto has = [&](std::string_view name) { return std::find(tools.begin(), tools.end(), name) != tools.end(); };
  if (has("generate_images")) return "PENDING_MESSAGE.CREATING_IMAGE";
  if (has("generate_quiz")) return "PENDING_MESSAGE.CREATING_QUIZ";
  if (has("search_documents")) return "PENDING_MESSAGE.SEARCHING_DOCUMENTS";
  if (has("render_local_document")) return "PENDING_MESSAGE.VIEWING_PAGES";
  if (has("create_local_document") || has("edit_local_document")) return "PENDING_MESSAGE.CREATING_DOCUMENT";
  if (has("run_local_command")) return "PENDING_MESSAGE.WORKING_IN_FOLDER";
  return "PENDING_MESSAGE.USING_TOOLS";
}

}  // namespace

std::string liveStatusText(const std::vector<agent::AgentTodo>& todos, chatrun::LiveRun::Phase phase,
                           const std::vector<std::string>& tools, const TextLookup& texts) {
  for (const auto& todo : todos) {
    if (todo.status != agent::AgentTodo::Status::inProgress) continue;
    bool cut = false;
    std::string shown = codePointPrefix(todo.content, 90, cut);
    if (cut) {
      bool again = false;
      // Cut again one shorter to make room for the ellipsis: 91 code points become 89 plus "…", 90
      // in all, while a text of exactly 90 is shown whole.
      shown = codePointPrefix(todo.content, 89, again) + "…";
    }
    return shown;
  }
  switch (phase) {
    case chatrun::LiveRun::Phase::preparing: return textFor(texts, "PENDING_MESSAGE.PREPARING");
    case chatrun::LiveRun::Phase::generating: return textFor(texts, "PENDING_MESSAGE.GENERATING");
    case chatrun::LiveRun::Phase::thinking: return textFor(texts, "MESSAGE.MODEL_IS_THINKING");
    case chatrun::LiveRun::Phase::tools: return textFor(texts, toolStatusKey(tools));
  }
  return textFor(texts, "PENDING_MESSAGE.GENERATING");
}

// ---- CoordinatorRunPort ------------------------------------------------------------

void CoordinatorRunPort::submit(ComposerSubmission submission, const std::string& chatId,
                                const chatmodel::DesktopModel& model, const std::optional<std::string>& folder,
                                std::function<void(bool accepted)> done) {
  const bool accepted = coordinator_.submit(submission, chatId, model, folder);
  // Called before submit returns, with the coordinator's immediate answer. Acceptance says nothing
  // about how the run ends.
  if (done) done(accepted);
}

void CoordinatorRunPort::regenerate(const std::string& chatId, const std::string& messageId,
                                    const chatmodel::DesktopModel& model, const std::optional<std::string>& folder) {
  coordinator_.regenerate(chatId, messageId, model, folder);
}

void CoordinatorRunPort::recoverRun(const std::string& chatId, const std::string& messageId, bool offline,
                                    const chatmodel::DesktopModel& model, const std::optional<std::string>& folder,
                                    std::vector<std::string> acceptedCallIds) {
  coordinator_.recoverRun(chatId, messageId, offline, model, folder, std::move(acceptedCallIds));
}

bool CoordinatorRunPort::isRunning(const std::string& chatId) const { return coordinator_.isRunning(chatId); }

// recoverRun marks the chat as preparing itself, in the same GUI-thread step
// (and refuses a chat already marked), so nothing is marked here.
void CoordinatorRunPort::markPreparing(const std::string& chatId) { (void)chatId; }

// recoverRun clears the message's uncertain calls as it starts; until then
// the dropped ones are only hidden (a resume then accepts none of them).
void CoordinatorRunPort::dropUncertain(const std::string& messageId) { dropped_.insert(messageId); }

bool CoordinatorRunPort::steer(const std::string& chatId, const std::string& text) {
  return coordinator_.steer(chatId, text);
}

void CoordinatorRunPort::stop(const std::string& chatId, const std::string& reason) {
  coordinator_.stop(chatId, reason);
}

// Edits the coordinator's own set of chats in plan mode, the same set from which
// WorkspaceRunBridge::leavePlanMode erases.
void CoordinatorRunPort::enterPlanMode(const std::string& chatId) { coordinator_.planMode().insert(chatId); }

void CoordinatorRunPort::setNotice(const std::string& text) { coordinator_.setNotice(text); }

void CoordinatorRunPort::setLastError(const std::string& text) { coordinator_.setLastError(text); }

// ---- ComposerModelPort -------------------------------------------------------------

void ComposerModelPort::remember() const {
  // Saves the full draft entries by file id, because ComposerContent carries only payloads from
  // which they cannot be rebuilt. Nothing is dropped from the cache here, so content taken earlier
  // can still be restored after its attachments have left the draft. Entries without a file id are
  // skipped.
  for (const auto& value : composer_.draft().attachments) {
    if (const auto id = value.string("fileId")) known_[*id] = value;
  }
  for (const auto& record : composer_.repeatDocumentRecords()) knownDocuments_.insert_or_assign(record.file, record);
}

// Lets content taken from another composer be set on this one. The other port first records its
// current draft, since its cache may lag behind, and its entries replace those held here under the
// same key.
void ComposerModelPort::learnFrom(const ComposerModelPort& other) {
  other.remember();
  for (const auto& [id, value] : other.known_) known_.insert_or_assign(id, value);
  for (const auto& [file, record] : other.knownDocuments_) knownDocuments_.insert_or_assign(file, record);
}

ComposerContent ComposerModelPort::content() const {
  // Caches the entries behind the ids being handed out, so that a later setContent can resolve
  // them.
  remember();
  const ComposerSubmission submission = composer_.submission();
  ComposerContent out;
  out.text = composer_.textValue();
  out.images = submission.images;
  out.attachments = submission.attachments;
  out.fileNames = submission.fileNames;
  out.textAnnotations = composer_.annotations();
  out.repeatDocuments = submission.repeatDocuments;
  return out;
}

void ComposerModelPort::setContent(ComposerContent content) {
  // Must run before the reset below, which would otherwise discard draft entries that the new
  // content may refer to.
  remember();
  // The composer holds uploaded attachments as draft entries; the content
  // names them by file id. An attachment the composer never held (none
  // today) cannot be rebuilt from its payload alone and is left out.
  agent::StoredDraft draft;
  draft.text = content.text;
  for (const auto& attachment : content.attachments) {
    const auto id = attachment.string("fileId");
    if (!id) continue;
    if (const auto found = known_.find(*id); found != known_.end()) draft.attachments.push_back(found->second);
  }
  // The reset comes first so that the draft, annotations and repeat documents are put into an
  // emptied composer and do not mix with the old ones.
  composer_.reset();
  composer_.restore(draft);
  if (draft.attachments.empty()) composer_.setTextValue(content.text);
  for (const auto& annotation : content.textAnnotations) composer_.addAnnotation(annotation);
  std::vector<composer::CloudFileRecord> documents;
  // Repeat documents are named by file and need their cached records; a file with no record is
  // left out, as with attachments.
  for (const auto& file : content.repeatDocuments) {
    if (const auto found = knownDocuments_.find(file); found != knownDocuments_.end()) documents.push_back(found->second);
  }
  composer_.setRepeatDocuments(std::move(documents));
}

// ---- OpenChatContext ---------------------------------------------------------------

std::optional<chatmodel::DesktopModel> OpenChatContext::model(const std::string& chatId) const {
  if (!services_.workspace) return std::nullopt;
  return services_.workspace->model(chatId);
}

// Without a message store or a toolSettings entry the result is a default JSONValue, so callers
// need not tell the two cases apart.
core::JSONValue OpenChatContext::chatToolSettings() const {
  if (!services_.messages) return core::JSONValue();
  const auto& chat = services_.messages->chat();
  const auto found = chat.find("toolSettings");
  if (found == chat.end()) return core::JSONValue();
  return chatmodel::record::anyJSON(found->second);
}

bool OpenChatContext::lastMessageAwaitsWorkflowReply() const {
  // The emptiness test also protects back(), which must not be called on an empty list.
  if (!services_.messages || services_.messages->messages().empty()) return false;
  return services_.messages->messages().back().awaitingWorkflowInput;
}

std::optional<std::string> OpenChatContext::projectPrimaryFolder(const std::string& chatId) const {
  // The hook is optional, and calling an empty std::function would throw, so it is tested first.
  // defaultRoot and setGoal do the same.
  return services_.projectFolder ? services_.projectFolder(chatId) : std::nullopt;
}

std::optional<std::string> OpenChatContext::chatWorkingDirectory() const {
  return services_.messages ? services_.messages->workingDirectory() : std::nullopt;
}

std::optional<std::string> OpenChatContext::defaultRoot() const {
  return services_.defaultRoot ? services_.defaultRoot() : std::nullopt;
}

bool OpenChatContext::setGoal(const std::string& chatId, const std::string& text) {
  // Without a hook the goal is reported as not set.
  return services_.setGoal ? services_.setGoal(chatId, text) : false;
}

void OpenChatContext::reloadLocal() {
  if (services_.messages) services_.messages->reloadLocal();
}

std::string OpenChatContext::text(const std::string& key) const { return textFor(services_.texts, key); }

// ---- WorkspaceRunBridge ------------------------------------------------------------

bool WorkspaceRunBridge::offlineMode() const { return workspace_ != nullptr && workspace_->offlineMode(); }

void WorkspaceRunBridge::setOfflineModeAllowed(bool allowed) {
  if (workspace_) workspace_->setOfflineModeAllowed(allowed);
}

void WorkspaceRunBridge::runDidEnd(const std::string& chatId, bool success) {
  if (workspace_) workspace_->runDidEnd(chatId, success);
}

void WorkspaceRunBridge::trackerStart(const std::string& messageId, const std::string& chatId,
                                      const std::optional<std::string>& folder) {
  // The tracker takes the chat id first, the reverse of this method's order. Both are strings, so
  // a swap would compile unnoticed.
  if (workspace_) workspace_->tracker().start(chatId, messageId, folder);
}

// Maps the run's end state to the tracker's. The first three cases finish the entry for this
// message, while removed drops the chat's entry and ignores the message id.
void WorkspaceRunBridge::trackerFinish(const std::string& chatId, const std::string& messageId,
                                       chatrun::TrackerEnd state) {
  if (!workspace_) return;
  using State = workspace::RunTracker::State;
  switch (state) {
    case chatrun::TrackerEnd::waiting: workspace_->tracker().finish(chatId, messageId, State::waiting); break;
    case chatrun::TrackerEnd::error: workspace_->tracker().finish(chatId, messageId, State::error); break;
    case chatrun::TrackerEnd::done: workspace_->tracker().finish(chatId, messageId, State::done); break;
    case chatrun::TrackerEnd::removed: workspace_->tracker().remove(chatId); break;
  }
}

void WorkspaceRunBridge::trackerRemove(const std::string& chatId) {
  if (workspace_) workspace_->tracker().remove(chatId);
}

void WorkspaceRunBridge::trackerUpdate(const std::string& chatId, bool waiting) {
  if (workspace_) workspace_->tracker().update(chatId, waiting);
}

void WorkspaceRunBridge::notify(const std::string& kindKey, const std::string& chatId) {
  if (workspace_) workspace_->notifyRun(kindKey, chatId);
}

void WorkspaceRunBridge::updateGoal(const std::string& chatId, const agent::DesktopGoal& goal) {
  if (!workspace_) return;
  // Works on a copy because the goal arrives as a const reference and may lack its chat id, which
  // is then filled in from the argument.
  agent::DesktopGoal reported = goal;
  if (reported.chatId.empty()) reported.chatId = chatId;
  workspace_->updateGoal(reported);
  // Runs after the workspace has been updated, so a listener that reads the goal back there finds
  // the new one. It receives the goal's own chat id, which may differ from the argument when the
  // goal already carried one.
  if (goalUpdated) goalUpdated(reported.chatId);
}

bool WorkspaceRunBridge::isRunning(const std::string& chatId) const {
  return coordinator_ != nullptr && coordinator_->isRunning(chatId);
}

bool WorkspaceRunBridge::submit(const Submission& submission) {
  // False here means that no coordinator is set; otherwise the result is the coordinator's own
  // answer.
  if (!coordinator_) return false;
  ComposerSubmission composed = ComposerSubmission::plainText(submission.text);
  composed.toolSettings = submission.toolSettings;
  return coordinator_->submit(composed, submission.chatId, submission.model, submission.folder, submission.seedTodos);
}

void WorkspaceRunBridge::stop(const std::string& chatId, const std::string& reason) {
  if (coordinator_) coordinator_->stop(chatId, reason);
}

void WorkspaceRunBridge::leavePlanMode(const std::string& chatId) {
  // Erasing a chat that is not in plan mode changes nothing, so no check is needed first.
  if (coordinator_) coordinator_->planMode().erase(chatId);
}

void WorkspaceRunBridge::setNotice(const std::string& text) {
  if (coordinator_) coordinator_->setNotice(text);
}

}  // namespace corvane::chatscreen
