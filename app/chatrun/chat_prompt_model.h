#pragma once

#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

#include "chatrun/chat_run_coordinator.h"

namespace corvane::chatrun {

// The plain prompt field of one chat until the composer lands: sends the
// typed text through the coordinator and shows the answer as it streams,
// keeping the last answer once the run has ended.
class ChatPromptModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString answer READ answer NOTIFY answerChanged)
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
  Q_PROPERTY(QString sendLabel READ sendLabel CONSTANT)

 public:
  ChatPromptModel(ChatRunCoordinator& coordinator, std::string chatId, QObject* parent = nullptr);

  QString answer() const { return answer_; }
  bool running() const { return running_; }
  QString error() const;
  QString placeholder() const;
  QString sendLabel() const;

  // False when the text is empty or the coordinator refused it.
  Q_INVOKABLE bool send(const QString& text);

 Q_SIGNALS:
  void answerChanged();
  void runningChanged();
  void errorChanged();

 private:
  void follow();
  void setAnswer(QString text);
  void setRunning(bool running);

  QPointer<ChatRunCoordinator> coordinator_;
  const std::string chatId_;
  QPointer<LiveRun> live_;
  QString answer_;
  bool running_ = false;
};

}  // namespace corvane::chatrun
