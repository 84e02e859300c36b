#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "chatscreen/page_rules.h"
#include "chatscreen/texts.h"
#include "ui/map_list_model.h"

namespace corvane::chatscreen {

// The messages of a page as a list model with the one role "modelData" (the
// message's map). A new list changes only what differs from the one shown:
// rows added before or after the rows that stay (older exchanges joining
// the top of a long chat, a new exchange at the end) are inserted, a row
// whose map changed in place is updated; the view keeps the delegates and
// the scroll position of everything else.
class PageMessageList final : public app::MapListModel {
  Q_OBJECT

 public:
  using MapListModel::MapListModel;
  void assign(const QVariantList& messages);
};

// The page of one open chat: its title, the messages in view, and the
// models of the composer area (progress line, goal row, follow-up panel) and
// of the recovery card under the last message. The inspector width is the
// user preference "native.inspectorWidth", read and written through the
// hooks the page is given.
class ChatPageModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the workspace")
  Q_PROPERTY(QString title READ title NOTIFY titleChanged)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY titleChanged)
  Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
  // The same messages for the message list (updated row by row).
  Q_PROPERTY(QAbstractListModel* messageList READ messageList CONSTANT)
  // Older exchanges of a long chat are still to join the top of the list.
  Q_PROPERTY(bool hasOlder READ hasOlder NOTIFY hasOlderChanged)
  Q_PROPERTY(QObject* progress READ progress NOTIFY progressChanged)
  // The annotation sheet of the passage being commented on; null while none
  // is open.
  Q_PROPERTY(QObject* annotating READ annotating NOTIFY annotatingChanged)
  // The chat's messages are still being read: the list shows its loading
  // indicator.
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  // The work-folder file an answer's link opened in the inspector.
  Q_PROPERTY(QString shownFile READ shownFile NOTIFY shownFileChanged)
  Q_PROPERTY(QObject* goal READ goal CONSTANT)
  Q_PROPERTY(QObject* followUps READ followUps CONSTANT)
  Q_PROPERTY(QObject* recovery READ recovery NOTIFY recoveryChanged)
  Q_PROPERTY(QObject* dialogs READ dialogs NOTIFY dialogsChanged)
  Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY widthChanged)
  Q_PROPERTY(double inspectorWidth READ inspectorWidth NOTIFY widthChanged)
  Q_PROPERTY(double inspectorMaximum READ inspectorMaximumWidth NOTIFY widthChanged)
  Q_PROPERTY(int scrollRequest READ scrollRequest NOTIFY scrollRequestChanged)
  // The row of the list whose top the last request scrolls to; -1: the end.
  Q_PROPERTY(int scrollTarget READ scrollTarget NOTIFY scrollRequestChanged)
  // The page's switch for tracked changes: while on, the chat shows the
  // tracked-changes editor in place of its message list.
  Q_PROPERTY(bool trackedChanges READ trackedChanges WRITE setTrackedChanges NOTIFY trackedChangesChanged)

 public:
  struct WidthStore {
    std::function<std::optional<double>()> read;
    std::function<void(double)> write;
  };

  ChatPageModel(std::string chatId, TextLookup texts, QObject* goal, QObject* followUps, WidthStore widths,
                QObject* parent = nullptr);

  const std::string& chatId() const { return chatId_; }
  QString title() const;
  QString subtitle() const;
  void setDocumentTitle(std::optional<std::string> title);

  // Each message as {id, role ("user"/"assistant"), text, status}.
  QVariantList messages() const { return messages_; }
  void setMessages(QVariantList messages);
  QAbstractListModel* messageList() { return &messageList_; }
  bool hasOlder() const { return hasOlder_; }
  void setHasOlder(bool value);
  // The list reached its top: the older exchanges are wanted now.
  Q_INVOKABLE void showOlder();

  QObject* progress() const { return progress_; }
  void setProgress(QObject* progress);
  QString shownFile() const { return shownFile_; }
  void setShownFile(const QString& path);
  bool loading() const { return loading_; }
  void setLoading(bool loading);
  Q_INVOKABLE QString text(const QString& key) const;
  QObject* annotating() const { return annotating_; }
  void setAnnotating(QObject* sheet);
  QObject* goal() const { return goal_; }
  QObject* followUps() const { return followUps_; }
  QObject* recovery() const { return recovery_; }
  void setRecovery(QObject* recovery);
  // The step-limit and restore alerts (ChatDialogsModel).
  QObject* dialogs() const { return dialogs_; }
  void setDialogs(QObject* dialogs);

  double availableWidth() const { return availableWidth_; }
  void setAvailableWidth(double width);
  double inspectorWidth() const;
  double inspectorMaximumWidth() const { return inspectorMaximum(availableWidth_); }
  Q_INVOKABLE void beginInspectorDrag();
  Q_INVOKABLE void dragInspector(double translation);
  Q_INVOKABLE void endInspectorDrag();
  Q_INVOKABLE void resetInspectorWidth();

  int scrollRequest() const { return scrollRequest_; }
  Q_INVOKABLE void requestScrollToEnd();
  int scrollTarget() const { return scrollTarget_; }
  // Every request scrolls, also to the same row again.
  void requestScrollTo(int row);
  bool trackedChanges() const;
  void setTrackedChanges(bool on);

 Q_SIGNALS:
  void titleChanged();
  void messagesChanged();
  void hasOlderChanged();
  void olderRequested();
  void progressChanged();
  void annotatingChanged();
  void loadingChanged();
  void shownFileChanged();
  void recoveryChanged();
  void dialogsChanged();
  void widthChanged();
  void scrollRequestChanged();
  void trackedChangesChanged();

 private:
  double storedWidth() const;

  std::string chatId_;
  TextLookup texts_;
  std::optional<std::string> documentTitle_;
  QVariantList messages_;
  PageMessageList messageList_;
  bool hasOlder_ = false;
  QPointer<QObject> progress_;
  QPointer<QObject> annotating_;
  bool loading_ = true;
  bool trackedChanges_ = false;
  QString shownFile_;
  QPointer<QObject> goal_;
  QPointer<QObject> followUps_;
  QPointer<QObject> recovery_;
  QPointer<QObject> dialogs_;
  WidthStore widths_;
  double availableWidth_ = 1200;
  std::optional<double> dragStart_;
  int scrollRequest_ = 0;
  int scrollTarget_ = -1;
};

}  // namespace corvane::chatscreen
