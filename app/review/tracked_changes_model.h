#pragma once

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
// restores (through `restore`). GUI thread only.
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

 public:
  struct Version {
    std::string id{};
    std::string prompt{};
    std::string response{};
    std::string status{};
  };
  using Sender = std::function<void(const std::string& prompt, const std::map<std::string, std::string>& settings)>;

  TrackedChangesModel(TextLookup texts, Sender send, std::function<void(int)> restore, QObject* parent = nullptr);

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
  bool canGoBack() const { return !versions_.empty() && currentIndex() > 0; }
  bool canGoForward() const { return !versions_.empty() && currentIndex() < count() - 1; }
  bool canRestore() const { return canGoForward(); }
  bool inProgress() const;
  bool busy() const { return inProgress() || running_; }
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
  Q_INVOKABLE QString text(const QString& key) const;

  // The plain text a reader sees of a Markdown answer.
  static QString plainText(const std::string& markdown);

 Q_SIGNALS:
  void changed();

 private:
  TextLookup texts_;
  Sender send_;
  std::function<void(int)> restore_;
  std::vector<Version> versions_;
  std::optional<int> index_;
  bool showChanges_ = true;
  bool running_ = false;
};

}  // namespace corvane::review
