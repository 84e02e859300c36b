#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "workspace/follow_up_queue.h"
#include "chatscreen/texts.h"

namespace corvane::chatscreen {

using workspace::FollowUpQueue;

// One chat's part of the window's follow-up queue, for the panel: the
// waiting prompts and the panel's actions (edit, move, remove, send now).
class FollowUpPanelModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the chat page")
  Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
  Q_PROPERTY(int count READ count NOTIFY itemsChanged)
  Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  Q_PROPERTY(QString title READ title NOTIFY itemsChanged)
  Q_PROPERTY(QString pausedText READ pausedText NOTIFY pausedChanged)

 public:
  FollowUpPanelModel(FollowUpQueue& queue, std::string chatId, TextLookup texts, QObject* parent = nullptr);

  Q_INVOKABLE QString text(const QString& key) const;

  QVariantList items() const;
  int count() const;
  bool paused() const { return queue_.isPaused(chatId_); }
  bool running() const { return running_; }
  void setRunning(bool running);
  QString title() const;
  QString pausedText() const;

  // The queue notifies the panel through these (the page wires them).
  void queueItemsChanged() { Q_EMIT itemsChanged(); }
  void queuePausedChanged() { Q_EMIT pausedChanged(); }

  Q_INVOKABLE void update(const QString& id, const QString& text);
  Q_INVOKABLE void moveUp(const QString& id);
  Q_INVOKABLE void moveDown(const QString& id);
  Q_INVOKABLE void remove(const QString& id);
  Q_INVOKABLE void sendNow(const QString& id);

 Q_SIGNALS:
  void itemsChanged();
  void pausedChanged();
  void runningChanged();

 private:
  FollowUpQueue& queue_;
  std::string chatId_;
  TextLookup texts_;
  bool running_ = false;
};

}  // namespace corvane::chatscreen
