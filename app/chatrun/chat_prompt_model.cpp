/*
 * Binds one chat's prompt field to the coordinator. Both the live-run and the preparing signal
 * lead to follow(), which updates the running flag and moves the text connection to the chat's
 * current LiveRun. The setters emit when a value really changes, and the methods that use the
 * coordinator first check that it still exists.
 */
#include "chatrun/chat_prompt_model.h"

#include "chatrun/chat_run_texts.h"

namespace corvane::chatrun {

ChatPromptModel::ChatPromptModel(ChatRunCoordinator& coordinator, std::string chatId, QObject* parent)
    : QObject(parent), coordinator_(&coordinator), chatId_(std::move(chatId)) {
  connect(&coordinator, &ChatRunCoordinator::liveRunsChanged, this, &ChatPromptModel::follow);
  connect(&coordinator, &ChatRunCoordinator::preparingChanged, this, &ChatPromptModel::follow);
  connect(&coordinator, &ChatRunCoordinator::lastErrorChanged, this, &ChatPromptModel::errorChanged);
  // Picks up a run that was already live before this object connected.
  follow();
}

QString ChatPromptModel::error() const {
  const ChatRunCoordinator* coordinator = coordinator_.data();
  if (coordinator == nullptr || !coordinator->lastError()) return {};
  return QString::fromStdString(*coordinator->lastError());
}

QString ChatPromptModel::placeholder() const {
  const ChatRunCoordinator* coordinator = coordinator_.data();
  return coordinator == nullptr ? QString() : QString::fromStdString(coordinator->text(keys::kPromptPlaceholder));
}

QString ChatPromptModel::sendLabel() const {
  const ChatRunCoordinator* coordinator = coordinator_.data();
  return coordinator == nullptr ? QString() : QString::fromStdString(coordinator->text(keys::kSend));
}

bool ChatPromptModel::send(const QString& text) {
  if (!coordinator_ || text.trimmed().isEmpty()) return false;
  return coordinator_->submitText(QString::fromStdString(chatId_), text);
}

void ChatPromptModel::follow() {
  if (!coordinator_) return;
  // Comes before the early return below, because preparation starts and ends without a change of
  // live run.
  setRunning(coordinator_->isRunning(chatId_));
  LiveRun* live = coordinator_->liveRun(chatId_);
  if (live == live_) return;
  // Without this a late change of the old run's text would overwrite the new answer. When the old
  // run is already deleted, live_ is null and there is nothing to disconnect.
  if (live_) disconnect(live_, nullptr, this, nullptr);
  // With no live run left, live_ becomes null and answer_ is not touched, which keeps the last
  // answer on screen.
  live_ = live;
  if (live != nullptr) {
    // A new run starts with an empty answer; the last one stays until then.
    setAnswer(QString::fromStdString(live->text()));
    // The connection ends with the live run, so the pointer is good inside.
    connect(live, &LiveRun::textChanged, this, [this, live] { setAnswer(live->textQt()); });
  }
}

void ChatPromptModel::setAnswer(QString text) {
  if (text == answer_) return;
  answer_ = std::move(text);
  Q_EMIT answerChanged();
}

void ChatPromptModel::setRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  Q_EMIT runningChanged();
}

}  // namespace corvane::chatrun
