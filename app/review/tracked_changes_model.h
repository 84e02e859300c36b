#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "review/review_rules.h"

namespace corvane::chatmodel {
class ChatMessagesStore;
struct ChatMessage;
}  // namespace corvane::chatmodel

namespace corvane::review {

// The tracked-changes editor of a chat: its messages read as successive
// versions of one answer. Shows one version at a time with the changes
// against the previous version marked word by word, steps through them, and
// starts quick edits (sent as new prompts of the chat through `send`) and
// restores (through `restore`). The shown answer is copied, exported
// (through `Actions::exportAnswer`, after the export sheet's confirmation)
// and edited by hand and saved into its message (`Actions::save`). GUI
// thread only.
class TrackedChangesModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the chat screen")
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
  Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
  Q_PROPERTY(bool showChanges READ showChanges WRITE setShowChanges NOTIFY changed)
  Q_PROPERTY(bool changesMarked READ changesMarked NOTIFY changed)
  Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
  Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
  Q_PROPERTY(bool canRestore READ canRestore NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool inProgress READ inProgress NOTIFY changed)
  Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
  Q_PROPERTY(bool longPrompt READ longPrompt NOTIFY changed)
  Q_PROPERTY(QString response READ response NOTIFY changed)
  Q_PROPERTY(QString markedText READ markedText NOTIFY changed)
  Q_PROPERTY(QVariantList quickEdits READ quickEdits CONSTANT)
  Q_PROPERTY(bool completed READ completed NOTIFY changed)
  Q_PROPERTY(bool canExport READ canExport NOTIFY changed)
  Q_PROPERTY(QVariantList exportFormats READ exportFormats CONSTANT)
  Q_PROPERTY(QString exportFormat READ exportFormat NOTIFY changed)
  Q_PROPERTY(bool editing READ editing NOTIFY changed)
  Q_PROPERTY(QString editText READ editText WRITE setEditText NOTIFY editTextChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString createdText READ createdText NOTIFY changed)

 public:
  struct Version {
    std::string id{};
    std::string prompt{};
    std::string response{};
    std::string status{};
    std::string createdAt{};  // as shown: date and time, empty when unknown
  };
  using Sender = std::function<void(const std::string& prompt, const std::map<std::string, std::string>& settings)>;

  TrackedChangesModel(TextLookup texts, Sender send, std::function<void(int)> restore, QObject* parent = nullptr);

  // What the editor does outside itself besides sending and restoring;
  // each may be unset (the action then does nothing).
  struct Actions {
    // Writes `text` as the response of the message `messageId`; `done`
    // gets the failure's description, or nothing when it was stored. Called
    // on the GUI thread, `done` too.
    std::function<void(const std::string& messageId, const std::string& text,
                       std::function<void(std::optional<std::string> failure)> done)>
        save;
    // Starts the export of an answer the user confirmed.
    std::function<void(const std::string& response, const std::string& format, bool includeHeaders,
                       const std::string& suggestedName)>
        exportAnswer;
    // Shows a notice in the window (replacing any earlier one).
    std::function<void(const std::string& text)> notice;
    // Puts an answer on the clipboard as the messages' copy does.
    std::function<void(const std::string& markdown)> copy;
  };
  void setActions(Actions actions) { actions_ = std::move(actions); }
  // The chat is kept on this computer: its answers are not exported.
  void setOffline(bool offline);

  // A new number of versions follows the latest again.
  void setVersions(std::vector<Version> versions);
  // The versions of the chat's messages, kept as the store changes while
  // both live.
  void follow(chatmodel::ChatMessagesStore& store);
  static std::vector<Version> versionsOf(const std::vector<chatmodel::ChatMessage>& messages);
  void setRunning(bool running);

  int count() const { return static_cast<int>(versions_.size()); }
  int currentIndex() const;
  QString versionText() const;
  bool showChanges() const { return showChanges_; }
  void setShowChanges(bool value);
  bool changesMarked() const { return !versions_.empty() && currentIndex() >= 1 && showChanges_; }
  // Stepping through the versions waits while an answer is edited.
  bool canGoBack() const { return !editing_ && !versions_.empty() && currentIndex() > 0; }
  bool canGoForward() const { return !editing_ && !versions_.empty() && currentIndex() < count() - 1; }
  bool canRestore() const { return !versions_.empty() && currentIndex() < count() - 1; }
  bool inProgress() const;
  bool busy() const { return inProgress() || running_ || saving_; }
  // The shown answer is finished ("afgerond"): it can be copied and exported.
  bool completed() const;
  bool canExport() const { return completed() && !busy() && !offline_; }
  // [{id, text}] in the order word, powerpoint, pdf.
  QVariantList exportFormats() const;
  // The format of the export waiting for the sheet's confirmation, or empty.
  QString exportFormat() const { return exportFormat_; }
  bool editing() const { return editing_; }
  QString editText() const { return editText_; }
  void setEditText(const QString& text);
  bool saving() const { return saving_; }
  QString createdText() const;
  QString prompt() const;
  bool longPrompt() const;
  QString response() const;
  // The shown version's plain text with the changes against the previous
  // one marked, as rich text; empty when nothing is marked.
  QString markedText() const;
  // [{title, entries: [{title, kind, option}]}]
  QVariantList quickEdits() const;

  Q_INVOKABLE void previous();
  Q_INVOKABLE void next();
  Q_INVOKABLE void latest();
  Q_INVOKABLE void restoreHere();
  // Sends the quick edit of that kind ("length", "difficulty", "style",
  // "verification") and option over the shown answer.
  Q_INVOKABLE void quickEdit(const QString& kind, const QString& option);
  Q_INVOKABLE void copy();
  // Asks for the export of the shown answer in that format ("word",
  // "powerpoint", "pdf"); the sheet then confirms or cancels it.
  Q_INVOKABLE void exportAs(const QString& format);
  Q_INVOKABLE void confirmExport(bool includeHeaders);
  Q_INVOKABLE void cancelExport();
  // Manual editing of the shown answer: starts from its response; a save
  // that fails keeps the editor open with the text.
  Q_INVOKABLE void startEdit();
  Q_INVOKABLE void cancelEdit();
  Q_INVOKABLE void save();
  Q_INVOKABLE QString text(const QString& key) const;

  // The plain text a reader sees of a Markdown answer.
  static QString plainText(const std::string& markdown);

 Q_SIGNALS:
  void changed();
  void editTextChanged();

 private:
  void finishSave(const std::optional<std::string>& failure);

  TextLookup texts_;
  Sender send_;
  std::function<void(int)> restore_;
  std::vector<Version> versions_;
  std::optional<int> index_;
  bool showChanges_ = true;
  bool running_ = false;
  bool offline_ = false;
  Actions actions_;
  QString exportFormat_;
  std::string exportResponse_;
  bool editing_ = false;
  QString editText_;
  bool saving_ = false;
};

}  // namespace corvane::review
