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
// waiting prompts, the header's symbol and status text, the panel's actions
// (edit, move, remove, send now) and the one row being edited with its
// draft. Send now is offered only while the chat has no run; the move
// buttons only for two prompts or more.
class FollowUpPanelModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the chat page")
  Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
  Q_PROPERTY(int count READ count NOTIFY itemsChanged)
  Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  Q_PROPERTY(QString title READ title NOTIFY itemsChanged)
  Q_PROPERTY(QString headerSymbol READ headerSymbol NOTIFY pausedChanged)
  Q_PROPERTY(QString statusText READ statusText NOTIFY pausedChanged)
  Q_PROPERTY(bool showsSendNow READ showsSendNow NOTIFY runningChanged)
  Q_PROPERTY(bool showsMoveButtons READ showsMoveButtons NOTIFY itemsChanged)
  Q_PROPERTY(QString editing READ editing NOTIFY editingChanged)
  Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)

 public:
  FollowUpPanelModel(FollowUpQueue& queue, std::string chatId, TextLookup texts, QObject* parent = nullptr);

  Q_INVOKABLE QString text(const QString& key) const;

  QVariantList items() const;
  int count() const;
  // Never while the chat runs, even when its queue is held.
  bool paused() const { return !running_ && queue_.isPaused(chatId_); }
  bool running() const { return running_; }
  void setRunning(bool running);
  QString title() const;
  // "pause.circle" while paused, else "clock.arrow.circlepath".
  QString headerSymbol() const;
  // The hint while running, else the paused or the idle text.
  QString statusText() const;
  bool showsSendNow() const { return !running_; }
  bool showsMoveButtons() const { return count() >= 2; }
  QString editing() const { return editing_; }
  QString draft() const { return draft_; }
  void setDraft(const QString& draft);

  // The queue notifies the panel through these (the page wires them).
  void queueItemsChanged() { Q_EMIT itemsChanged(); }
  void queuePausedChanged() { Q_EMIT pausedChanged(); }

  Q_INVOKABLE void update(const QString& id, const QString& text);
  Q_INVOKABLE void moveUp(const QString& id);
  Q_INVOKABLE void moveDown(const QString& id);
  Q_INVOKABLE void remove(const QString& id);
  // Sends the item's stored text, not an unsaved draft.
  Q_INVOKABLE void sendNow(const QString& id);
  // The edit field moves to the item, its draft loaded from the stored
  // text (an unsaved draft of another row is dropped).
  Q_INVOKABLE void beginEdit(const QString& id);
  // Return: the draft replaces the item's text (a blank one removes it).
  Q_INVOKABLE void submitEdit();
  // Escape: nothing is saved.
  Q_INVOKABLE void cancelEdit();

 Q_SIGNALS:
  void itemsChanged();
  void pausedChanged();
  void runningChanged();
  void editingChanged();
  void draftChanged();

 private:
  FollowUpQueue& queue_;
  std::string chatId_;
  TextLookup texts_;
  bool running_ = false;
  QString editing_;
  QString draft_;
};

}  // namespace corvane::chatscreen
