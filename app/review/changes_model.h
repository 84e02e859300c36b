#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/files/file_change_review.h"
#include "review/review_rules.h"
#include "ui/in_flight.h"

namespace corvane::agent {
class ActiveRuns;
class RuntimeStore;
}  // namespace corvane::agent

namespace corvane::review {

// The change review of one chat: the net changes the agent made to files of
// its work folder for the latest agent turn, one turn or the whole chat;
// reverts of whole files and single hunks, the undo of the last revert, and
// the user's line comments sent back to the agent as a prompt. Every query
// and revert is the journal's review engine's, run on a worker thread; the
// model keeps the answer, the selection, the flags and the comments, and
// turns each outcome into one status message. GUI thread only.
class ChangesModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the change review")
  Q_PROPERTY(QString chatId READ chatIdText CONSTANT)
  Q_PROPERTY(QString scopeKey READ scopeKey NOTIFY scopeChanged)
  Q_PROPERTY(QVariantList scopeOptions READ scopeOptions NOTIFY resultChanged)
  Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
  Q_PROPERTY(QString summary READ summaryText NOTIFY resultChanged)
  Q_PROPERTY(int added READ added NOTIFY resultChanged)
  Q_PROPERTY(int removed READ removed NOTIFY resultChanged)
  Q_PROPERTY(QVariantList files READ fileList NOTIFY filesChanged)
  Q_PROPERTY(int revertibleCount READ revertibleCount NOTIFY filesChanged)
  Q_PROPERTY(QString selectedPath READ selectedPathText WRITE selectFile NOTIFY selectionChanged)
  Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
  Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
  Q_PROPERTY(QVariantMap detail READ detailMap NOTIFY detailChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
  Q_PROPERTY(bool canUndo READ canUndo NOTIFY lastBatchChanged)
  Q_PROPERTY(QVariantList comments READ commentList NOTIFY commentsChanged)
  Q_PROPERTY(QString feedbackTitle READ feedbackTitle NOTIFY commentsChanged)

 public:
  struct Services {
    agent::RuntimeStore* store = nullptr;
    agent::ActiveRuns* active = nullptr;
    files::FileChangeReview::Trash trash{};
    agent::AccountScope account{};  // the signed-in user and tenant
    // Hands a prompt to the chat's run; `done` gets false when refused.
    std::function<void(const std::string& prompt, const std::string& chatId, std::function<void(bool)> done)>
        submit{};
    TextLookup texts{};
  };

  // What is reviewed: the newest agent turn, the whole chat, or one turn.
  struct Scope {
    enum class Kind { lastTurn, chat, turn };
    Kind kind = Kind::lastTurn;
    std::string messageId{};

    static Scope turn(std::string id) { return {Kind::turn, std::move(id)}; }
    files::FileChangeReviewScope reviewScope() const;
    // "lastTurn", "chat" or "turn:" + message id.
    QString key() const;
    static Scope fromKey(const QString& key);
    friend bool operator==(const Scope&, const Scope&) = default;
  };

  ChangesModel(std::string chatId, Services services, QObject* parent = nullptr);
  ~ChangesModel() override;

  const std::string& chatId() const noexcept { return chatId_; }
  const Scope& scope() const noexcept { return scope_; }
  void setScope(const Scope& scope);
  const std::optional<files::FileChangeReviewResult>& result() const noexcept { return result_; }
  const std::optional<std::string>& selectedPath() const noexcept { return selectedPath_; }
  void setSelectedPath(std::optional<std::string> path);
  const std::optional<files::NetFileChangeDetail>& detail() const noexcept { return detail_; }
  bool loading() const noexcept { return loading_.active(); }
  bool busy() const noexcept { return busy_.active(); }
  const std::optional<std::string>& message() const noexcept { return message_; }
  void setMessage(std::optional<std::string> message);
  const std::optional<std::string>& lastBatch() const noexcept { return lastBatch_; }
  QString filter() const { return filter_; }
  void setFilter(const QString& filter);
  const std::vector<LineComment>& comments() const noexcept { return comments_; }
  void setComments(std::vector<LineComment> comments);
  std::vector<files::NetFileChange> visibleFiles() const;
  // The hunks of the shown detail (none without a detail or a diff).
  std::vector<files::DiffHunk> hunks() const;

  // The operations; `done` runs once the operation and its closing reload
  // have ended.
  void reload(std::function<void()> done = {});
  void loadDetail(std::function<void()> done = {});
  void revert(std::vector<files::NetFileChange> files, bool deleteCreated, std::function<void()> done = {});
  void revertHunk(int index, const files::DiffHunk& hunk, std::function<void()> done = {});
  void undo(std::function<void()> done = {});
  void sendFeedback();

  // For the views.
  Q_INVOKABLE void refresh() { reload(); }
  Q_INVOKABLE void chooseScope(const QString& key);
  Q_INVOKABLE void selectFile(const QString& path);
  // "j" moves down, "k" up; false when the key is not handled.
  Q_INVOKABLE bool moveSelection(const QString& key);
  Q_INVOKABLE void revertAll();
  Q_INVOKABLE void revertShownFile();
  Q_INVOKABLE void revertShownHunk(int index);
  Q_INVOKABLE void undoLastRevert() { undo(); }
  Q_INVOKABLE void dismissMessage() { setMessage(std::nullopt); }
  // Adds the comment on row `row` of hunk `hunk` of the shown detail.
  Q_INVOKABLE void addComment(int hunk, int row, const QString& text);
  Q_INVOKABLE void removeComment(int index);
  Q_INVOKABLE void clearComments() { setComments({}); }
  Q_INVOKABLE void sendComments() { sendFeedback(); }
  Q_INVOKABLE bool canAddComment(const QString& text) const { return !isBlankComment(text); }
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;

  QString chatIdText() const { return QString::fromStdString(chatId_); }
  QString scopeKey() const { return scope_.key(); }
  QVariantList scopeOptions() const;
  bool hasResult() const { return result_.has_value(); }
  QString summaryText() const;
  int added() const;
  int removed() const;
  QVariantList fileList() const;
  int revertibleCount() const;
  QString selectedPathText() const { return QString::fromStdString(selectedPath_.value_or("")); }
  bool hasDetail() const { return detail_.has_value(); }
  QVariantMap detailMap() const;
  QString messageText() const { return QString::fromStdString(message_.value_or("")); }
  bool canUndo() const { return lastBatch_.has_value(); }
  QVariantList commentList() const;
  QString feedbackTitle() const;

 Q_SIGNALS:
  void scopeChanged();
  void resultChanged();
  void filesChanged();
  void selectionChanged();
  void filterChanged();
  void detailChanged();
  void loadingChanged();
  void busyChanged();
  void messageChanged();
  void lastBatchChanged();
  void commentsChanged();

 private:
  // Runs `job` on a worker thread and hands its answer (none when it threw)
  // to `done` on the GUI thread, while this model lives.
  template <typename T>
  void work(std::function<T(const files::FileChangeReview&, const agent::ChatScope&)> job,
            std::function<void(std::optional<T>)> done);
  agent::ChatScope chatScope() const { return {services_.account, chatId_}; }
  std::string textOf(std::string_view key, const foundation::TextParams& params = {}) const;
  void setResult(std::optional<files::FileChangeReviewResult> result);
  void setDetail(std::optional<files::NetFileChangeDetail> detail);
  // Reloads, and reverts with their closing reload, in flight: `loading` and
  // `busy` hold until the last of them ends, also when they overlap.
  void beginLoading();
  void endLoading();
  void beginBusy();
  void endBusy();
  void setLastBatch(std::optional<std::string> batch);
  // The closing reload of an operation, then busy off and `done`.
  void finish(std::function<void()> done);

  std::string chatId_;
  Services services_;
  files::FileChangeReview review_;
  Scope scope_{};
  std::optional<files::FileChangeReviewResult> result_{};
  std::optional<std::string> selectedPath_{};
  std::optional<files::NetFileChangeDetail> detail_{};
  app::InFlight loading_;
  app::InFlight busy_;
  std::optional<std::string> message_{};
  std::optional<std::string> lastBatch_{};
  QString filter_{};
  std::vector<LineComment> comments_{};
  std::vector<std::jthread> workers_;
};

}  // namespace corvane::review
