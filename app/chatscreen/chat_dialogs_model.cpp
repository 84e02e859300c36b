/*
 * Holds the state behind the chat page's step-limit and restore alerts and carries out the user's
 * answers. Each alert is shown while its optional value is set, and a change signal makes QML read
 * the flag and message again. The step-limit value is set from outside and answers go to the
 * workspace, whereas the restore index is set and cleared here before the workspace is asked to
 * restore. Annotations take a separate path: the composer's content is read, changed and written
 * back whole.
 */
#include "chatscreen/chat_dialogs_model.h"

#include <algorithm>

#include "chatscreen/page_rules.h"
#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

ChatDialogsModel::ChatDialogsModel(std::string chatId, WorkspacePort& workspace, ComposerPort& composer,
                                   ChatPageContext& context, TextLookup texts, QObject* parent)
    : QObject(parent),
      chatId_(std::move(chatId)),
      workspace_(workspace),
      composer_(composer),
      context_(context),
      texts_(std::move(texts)) {}

ChatDialogsModel::~ChatDialogsModel() { *alive_ = false; }

void ChatDialogsModel::setStepLimitRequest(std::optional<StepLimitRequest> request) {
  // An equal request emits nothing, so the owner can pass the same one repeatedly without
  // refreshing the alert.
  if (request == stepLimit_) return;
  stepLimit_ = request;
  emit stepLimitChanged();
}

QString ChatDialogsModel::stepLimitMessageText() const { return app::toQString(stepLimitMessage(stepLimit_, texts_)); }

// The alert goes only when the coordinator's entry goes: the owner passes
// the request again (or none) after either answer.
void ChatDialogsModel::continueSteps() {
  if (stepLimit_) workspace_.approveStepLimit(chatId_);
}

void ChatDialogsModel::stopSteps() {
  if (stepLimit_) workspace_.declineStepLimit(chatId_);
}

void ChatDialogsModel::setMessageCount(std::int64_t count) {
  if (count == messageCount_) return;
  messageCount_ = count;
  // The restore text is computed from the count, so an open alert must refresh; with no alert open
  // nothing displays the count.
  if (restoreIndex_) emit restoreChanged();
}

void ChatDialogsModel::requestRestore(int position) {
  if (restoreIndex_ == position) return;
  restoreIndex_ = position;
  emit restoreChanged();
}

QString ChatDialogsModel::restoreMessage() const {
  return app::toQString(restoreConfirmMessage(messageCount_, restoreIndex_, texts_));
}

void ChatDialogsModel::cancelRestore() {
  if (!restoreIndex_) return;
  restoreIndex_.reset();
  emit restoreChanged();
}

void ChatDialogsModel::confirmRestore() {
  if (!restoreIndex_) return;
  const std::int64_t position = *restoreIndex_;
  // Cleared before the restore starts, so the alert closes at once and a second confirm finds no
  // index and returns. The position was copied out first for that reason.
  restoreIndex_.reset();
  emit restoreChanged();
  // The callback captures copies and pointers rather than this, and checks the weak pointer before
  // using any of them. alive_ is released with this object, which makes the weak pointer expire.
  std::weak_ptr<bool> alive = alive_;
  ComposerPort* composer = &composer_;
  WorkspacePort* workspace = &workspace_;
  ChatPageContext* context = &context_;
  const std::string chatId = chatId_;
  workspace_.restore(position, chatId_, [alive, composer, workspace, context, chatId](std::optional<std::string> prompt) {
    if (alive.expired()) return;
    if (prompt) {
      ComposerContent content = composer->content();
      // The restored prompt fills only a blank composer, so text typed meanwhile is kept. Only the
      // text field is replaced; the rest of the content goes back as it was read.
      if (composerBlank(content.text)) {
        content.text = *prompt;
        composer->setContent(std::move(content));
      }
      workspace->focusComposer();
    }
    // A cloud chat's store follows its documents; a local one reloads.
    if (isOfflineChat(chatId)) context->reloadLocal();
  });
}

void ChatDialogsModel::addAnnotation(const chatmodel::ChatTextAnnotation& annotation) {
  ComposerContent content = composer_.content();
  auto& list = content.textAnnotations;
  const std::string id = annotation.id();
  // Annotations match by id, so editing one keeps its position in the list.
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.id() == id; });
  if (it != list.end()) {
    *it = annotation;
  } else {
    list.push_back(annotation);
  }
  composer_.setContent(std::move(content));
  workspace_.focusComposer();
}

QString ChatDialogsModel::text(const QString& key) const { return app::toQString(textFor(texts_, app::toStdString(key))); }

}  // namespace corvane::chatscreen
