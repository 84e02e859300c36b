/*
 * Holds the state of one chat's change review and runs the operations on it: load, revert, undo
 * and send comments. An operation hands a job to work(), which runs it on a thread of its own and
 * queues the answer back to the model, where setters store it and emit the signals. Reverts and
 * undos end in finish(), which reloads, so the list shows what is stored after them. The views get
 * plain maps and lists built on demand, and the indexes they pass back are checked against the
 * current state.
 */
#include "review/changes_model.h"

#include <algorithm>

#include <QPointer>

#include "ui/gui_tasks.h"

namespace corvane::review {

using files::FileChangeReview;
using files::NetFileChange;

// The messageId counts only for a turn, which is handled after the switch so that every path
// returns.
files::FileChangeReviewScope ChangesModel::Scope::reviewScope() const {
  switch (kind) {
    case Kind::lastTurn:
      return files::FileChangeReviewScope::lastTurn();
    case Kind::chat:
      return files::FileChangeReviewScope::chat();
    case Kind::turn:
      break;
  }
  return files::FileChangeReviewScope::turn(messageId);
}

QString ChangesModel::Scope::key() const {
  switch (kind) {
    case Kind::lastTurn:
      return QStringLiteral("lastTurn");
    case Kind::chat:
      return QStringLiteral("chat");
    case Kind::turn:
      break;
  }
  return QStringLiteral("turn:") + QString::fromStdString(messageId);
}

// Reads back what key() wrote: "turn:m1" loses its five-character prefix and becomes the turn
// "m1". Every other key, "lastTurn" among them, gives a default Scope.
ChangesModel::Scope ChangesModel::Scope::fromKey(const QString& key) {
  if (key == QLatin1String("chat")) return {Kind::chat, {}};
  if (key.startsWith(QLatin1String("turn:"))) return turn(key.mid(5).toStdString());
  return {};
}

// review_ is built from services_ and not from the moved-from parameter, so services_ has to be
// declared before review_ in the class. The store pointer is dereferenced here and must not be
// null.
ChangesModel::ChangesModel(std::string chatId, Services services, QObject* parent)
    : QObject(parent),
      chatId_(std::move(chatId)),
      services_(std::move(services)),
      review_(*services_.store, services_.active, services_.trash) {}

// Clearing the list joins each std::jthread. The jobs take no stop token, so this waits until
// running ones have finished.
ChangesModel::~ChangesModel() {
  // The workers end before the model's state goes; what they post is
  // dropped with it.
  workers_.clear();
}

template <typename T>
void ChangesModel::work(std::function<T(const FileChangeReview&, const agent::ChatScope&)> job,
                        std::function<void(std::optional<T>)> done) {
  std::erase_if(workers_, [](const std::jthread& t) { return !t.joinable(); });
  // The worker gets its own copies of the review and the chat scope, taken when work() is called,
  // so it does not read the model's members while they change. `self` is used only as the target
  // of the queued task. `done` runs in that task and not on the worker, which is why it may call
  // the setters.
  workers_.emplace_back([self = this, review = review_, chat = chatScope(), job = std::move(job),
                         done = std::move(done)]() mutable {
    std::optional<T> answer;
    try {
      answer = job(review, chat);
    } catch (...) {
      // Every failure becomes the model's own message; the error is dropped.
      answer.reset();
    }
    app::postQueued(self, [done = std::move(done), answer = std::move(answer)]() mutable {
      done(std::move(answer));
    });
  });
}

// Without a text service the key itself is shown.
std::string ChangesModel::textOf(std::string_view key, const foundation::TextParams& params) const {
  return services_.texts ? services_.texts(key, params) : std::string(key);
}

QString ChangesModel::text(const QString& key, const QVariantMap& params) const {
  foundation::TextParams values;
  for (auto it = params.begin(); it != params.end(); ++it)
    values.emplace(it.key().toStdString(), it.value().toString().toStdString());
  return QString::fromStdString(textOf(key.toStdString(), values));
}

// ---- State

void ChangesModel::setScope(const Scope& scope) {
  if (scope == scope_) return;
  scope_ = scope;
  Q_EMIT scopeChanged();
}

// The file list is derived from the result, so filesChanged has to follow each change of it.
void ChangesModel::setResult(std::optional<files::FileChangeReviewResult> result) {
  if (result == result_) return;
  result_ = std::move(result);
  Q_EMIT resultChanged();
  Q_EMIT filesChanged();
}

// Each row of fileList() carries its own "selected" flag, so a new selection changes the files
// too.
void ChangesModel::setSelectedPath(std::optional<std::string> path) {
  if (path == selectedPath_) return;
  selectedPath_ = std::move(path);
  Q_EMIT selectionChanged();
  Q_EMIT filesChanged();
}

void ChangesModel::setDetail(std::optional<files::NetFileChangeDetail> detail) {
  if (detail == detail_) return;
  detail_ = std::move(detail);
  Q_EMIT detailChanged();
}

// Needs a matching endLoading() on every way out of a load, or the loading state never ends. The
// signal goes out only when loading_ answers true.
void ChangesModel::beginLoading() {
  if (loading_.begin()) Q_EMIT loadingChanged();
}

void ChangesModel::endLoading() {
  if (loading_.end()) Q_EMIT loadingChanged();
}

void ChangesModel::beginBusy() {
  if (busy_.begin()) Q_EMIT busyChanged();
}

void ChangesModel::endBusy() {
  if (busy_.end()) Q_EMIT busyChanged();
}

void ChangesModel::setMessage(std::optional<std::string> message) {
  if (message == message_) return;
  message_ = std::move(message);
  Q_EMIT messageChanged();
}

void ChangesModel::setLastBatch(std::optional<std::string> batch) {
  if (batch == lastBatch_) return;
  lastBatch_ = std::move(batch);
  Q_EMIT lastBatchChanged();
}

void ChangesModel::setFilter(const QString& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  Q_EMIT filterChanged();
  Q_EMIT filesChanged();
}

// Emits without comparing, unlike the setters that return early on an equal value.
void ChangesModel::setComments(std::vector<LineComment> comments) {
  comments_ = std::move(comments);
  Q_EMIT commentsChanged();
}

// The filter limits more than the view: moveSelection, revertAll and revertibleCount work on this
// list as well.
std::vector<NetFileChange> ChangesModel::visibleFiles() const {
  std::vector<NetFileChange> out;
  if (!result_) return out;
  for (const auto& file : result_->files) {
    if (passesFilter(file.path, filter_)) out.push_back(file);
  }
  return out;
}

// A missing detail and a detail without hunks both give an empty list, so callers need only their
// index checks.
std::vector<files::DiffHunk> ChangesModel::hunks() const {
  if (!detail_) return {};
  return detail_->hunks().value_or(std::vector<files::DiffHunk>{});
}

// ---- Operations

void ChangesModel::reload(std::function<void()> done) {
  beginLoading();
  work<files::FileChangeReviewResult>(
      [scope = scope_.reviewScope()](const FileChangeReview& review, const agent::ChatScope& chat) {
        return review.review(scope, chat);
      },
      [this, done = std::move(done)](std::optional<files::FileChangeReviewResult> answer) mutable {
        // An empty answer means the job threw. `done` still runs here, because finish() relies on
        // it to end the busy state.
        if (!answer) {
          setResult(std::nullopt);
          setMessage(textOf("LOCAL_CHANGES.ERROR"));
          endLoading();
          if (done) done();
          return;
        }
        // Comes before the selection and loadDetail(), which both look the file up in result_.
        setResult(std::move(answer));
        // The selection survives a reload if its path is still listed, otherwise the first file
        // takes its place: with "b" selected and only "a" and "c" left, "a" is chosen. An empty
        // list clears the selection.
        bool kept = false;
        for (const auto& file : result_->files) kept = kept || (selectedPath_ && file.path == *selectedPath_);
        if (!kept)
          setSelectedPath(result_->files.empty() ? std::nullopt : std::optional(result_->files.front().path));
        // Loading ends only once the detail has arrived too, so list and detail count as one load.
        loadDetail([this, done = std::move(done)] {
          endLoading();
          if (done) done();
        });
      });
}

void ChangesModel::loadDetail(std::function<void()> done) {
  // Searches all files of the result, not just the visible ones, so a selected file that the
  // filter hides keeps its detail.
  const NetFileChange* file = nullptr;
  if (selectedPath_ && result_) {
    for (const auto& candidate : result_->files) {
      if (candidate.path == *selectedPath_) {
        file = &candidate;
        break;
      }
    }
  }
  // Nothing to load: the detail is cleared and `done` runs at once, before this call returns.
  if (file == nullptr) {
    setDetail(std::nullopt);
    if (done) done();
    return;
  }
  // The ids are copied into the job, since `file` points into result_, which a later answer may
  // replace.
  work<std::optional<files::NetFileChangeDetail>>(
      [ids = file->ids](const FileChangeReview& review, const agent::ChatScope& chat) {
        return review.detail(ids, chat);
      },
      [this, done = std::move(done)](std::optional<std::optional<files::NetFileChangeDetail>> answer) {
        // The outer optional is empty when the job threw, the inner one when the review had no
        // detail; both clear the shown detail.
        setDetail(answer ? std::move(*answer) : std::nullopt);
        if (done) done();
      });
}

// The caller has already called beginBusy(). Busy ends after the reload and not before, so the
// state covers the refreshed list as well. The caller's message stays unless the reload itself
// fails and puts its own in its place.
void ChangesModel::finish(std::function<void()> done) {
  reload([this, done = std::move(done)] {
    endBusy();
    if (done) done();
  });
}

void ChangesModel::revert(std::vector<NetFileChange> files, bool deleteCreated, std::function<void()> done) {
  beginBusy();
  std::vector<std::vector<std::string>> groups;
  // One group of change ids for each file, because a file's net change can consist of several
  // recorded ones.
  for (const auto& file : files) groups.push_back(file.ids);
  work<files::RevertResult>(
      [groups, deleteCreated](const FileChangeReview& review, const agent::ChatScope& chat) {
        // The first try asks for everything. If one of three files conflicts and nothing was
        // applied, the second call runs and its result is the one reported. A first try that was
        // applied, or that failed without a conflict, is returned as it is.
        files::RevertResult first = review.revert(chat, groups, deleteCreated, false);
        bool conflict = false;
        for (const auto& file : first.files) conflict = conflict || file.outcome == files::RevertOutcome::conflict;
        // All or nothing refused a conflicting file: the others are reverted
        // on their own, the conflicting ones left as they are.
        if (!first.applied && conflict) return review.revert(chat, groups, deleteCreated, true);
        return first;
      },
      [this, done = std::move(done)](std::optional<files::RevertResult> answer) mutable {
        if (answer) {
          // Remembers the batch for undo(). When the job threw, the earlier batch is left in
          // place.
          setLastBatch(answer->batchId);
          setMessage(revertSummary(answer->files, [this](std::string_view key, const foundation::TextParams& p) {
            return textOf(key, p);
          }));
        } else {
          setMessage(textOf("DESKTOP_CHANGE_REVIEW.FAILED"));
        }
        finish(std::move(done));
      });
}

// Without a detail it returns before beginBusy(), and `done` is not called. The hunk has to come
// from the shown detail, because its position and line ranges are sent together with that detail's
// change ids.
void ChangesModel::revertHunk(int index, const files::DiffHunk& hunk, std::function<void()> done) {
  if (!detail_) return;
  beginBusy();
  const files::HunkReference reference(index, hunk.oldStart, hunk.oldLines, hunk.newStart, hunk.newLines);
  work<files::RevertResult>(
      [reference, ids = detail_->change.ids](const FileChangeReview& review, const agent::ChatScope& chat) {
        return review.revertHunk(chat, ids, reference);
      },
      [this, done = std::move(done)](std::optional<files::RevertResult> answer) mutable {
        // Starts as true when the job threw, so a failure gets the same message as a conflict.
        bool conflict = !answer.has_value();
        if (answer) {
          setLastBatch(answer->batchId);
          for (const auto& file : answer->files) conflict = conflict || file.outcome == files::RevertOutcome::conflict;
        }
        setMessage(textOf(conflict ? "DESKTOP_CHANGE_REVIEW.HUNK_CONFLICT" : "DESKTOP_CHANGE_REVIEW.HUNK_REVERTED"));
        finish(std::move(done));
      });
}

// Without a remembered batch nothing happens, and `done` is not called.
void ChangesModel::undo(std::function<void()> done) {
  if (!lastBatch_) return;
  beginBusy();
  work<files::RevertResult>(
      [batch = *lastBatch_](const FileChangeReview& review, const agent::ChatScope& chat) {
        // A revert is recorded as a turn of its own under its batch id. Reviewing that turn lists
        // the files it changed, and reverting those changes brings back the state before it.
        const auto own = review.review(files::FileChangeReviewScope::turn(batch), chat);
        std::vector<std::vector<std::string>> groups;
        for (const auto& file : own.files) groups.push_back(file.ids);
        // An undo is all or nothing: no second call without the conflicts.
        return review.revert(chat, groups, true, false);
      },
      [this, done = std::move(done)](std::optional<files::RevertResult> answer) mutable {
        if (answer) {
          setMessage(textOf(answer->applied ? "DESKTOP_CHANGE_REVIEW.UNDONE" : "DESKTOP_CHANGE_REVIEW.UNDO_FAILED"));
          // An answer uses up the batch whether or not it was applied. A job that threw leaves it,
          // so undo() can be called again.
          setLastBatch(std::nullopt);
        } else {
          setMessage(textOf("DESKTOP_CHANGE_REVIEW.UNDO_FAILED"));
        }
        finish(std::move(done));
      });
}

void ChangesModel::sendFeedback() {
  if (comments_.empty()) return;
  const QString prompt = feedbackPrompt(comments_, textOf("DESKTOP_CHANGE_REVIEW.FEEDBACK_HEADER"));
  if (!services_.submit) {
    setMessage(textOf("DESKTOP_CHANGE_REVIEW.FEEDBACK_BUSY"));
    return;
  }
  // The model may be gone when the queued task or the submission's answer arrives, so both check
  // this pointer before using it.
  QPointer<ChangesModel> self(this);
  // The text is fixed now; the submission answers later. Only the comments
  // it carries are cleared then: one added meanwhile stays for the next.
  app::postQueued(this, [self, prompt, sent = comments_] {
    if (!self) return;
    self->services_.submit(prompt.toStdString(), self->chatId_, [self, sent](bool accepted) {
      if (!self) return;
      if (accepted) {
        auto left = self->comments_;
        // Takes out one equal comment for each one sent: if the same remark is added again while
        // the first is under way, one copy stays. A refused submission keeps them all.
        for (const LineComment& comment : sent) {
          if (const auto it = std::find(left.begin(), left.end(), comment); it != left.end()) left.erase(it);
        }
        self->setComments(std::move(left));
        self->setMessage(self->textOf("DESKTOP_CHANGE_REVIEW.FEEDBACK_SENT"));
      } else {
        self->setMessage(self->textOf("DESKTOP_CHANGE_REVIEW.FEEDBACK_BUSY"));
      }
    });
  });
}

// ---- For the views

void ChangesModel::chooseScope(const QString& key) {
  // Has to come first, as reload() reads scope_ when it starts. Choosing the current scope again
  // still reloads.
  setScope(Scope::fromKey(key));
  reload();
}

// An empty path clears the selection, and loadDetail() then clears the detail as well.
void ChangesModel::selectFile(const QString& path) {
  setSelectedPath(path.isEmpty() ? std::nullopt : std::optional(path.toStdString()));
  loadDetail();
}

// "j" moves down and every other key moves up. The answer tells whether there was a selected file
// to move from, not whether the position changed: on the last of three files "j" gives min(3, 2) =
// 2 and still answers true.
bool ChangesModel::moveSelection(const QString& key) {
  const auto files = visibleFiles();
  if (files.empty()) return false;
  const std::string current = selectedPath_.value_or("");
  // One past the end stands for "not found", which is the case with no selection or with a
  // selected file that the filter hides.
  std::size_t position = files.size();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].path == current) {
      position = i;
      break;
    }
  }
  if (position == files.size()) return false;
  if (key == QLatin1String("j")) {
    position = std::min(position + 1, files.size() - 1);
  } else {
    position = position == 0 ? 0 : position - 1;
  }
  setSelectedPath(files[position].path);
  loadDetail();
  return true;
}

// Only files that pass the filter and can be reverted are taken, the same ones revertibleCount()
// counts; hidden files stay untouched.
void ChangesModel::revertAll() {
  std::vector<NetFileChange> files;
  for (const auto& file : visibleFiles()) {
    if (file.revertible) files.push_back(file);
  }
  revert(std::move(files), true);
}

void ChangesModel::revertShownFile() {
  if (detail_) revert({detail_->change}, true);
}

// The index is the zero-based position in detailMap()'s "hunks". A view may still hold one from an
// earlier detail, so it is checked before use.
void ChangesModel::revertShownHunk(int index) {
  const auto all = hunks();
  if (index < 0 || static_cast<std::size_t>(index) >= all.size()) return;
  revertHunk(index, all[static_cast<std::size_t>(index)]);
}

void ChangesModel::addComment(int hunk, int row, const QString& text) {
  const auto all = hunks();
  if (!detail_ || hunk < 0 || static_cast<std::size_t>(hunk) >= all.size()) return;
  const auto& shown = all[static_cast<std::size_t>(hunk)];
  // Built by the same call as in detailMap(), so the row index from the view names the same line
  // here.
  const auto rows = diffRows(shown.oldStart, shown.newStart, shown.lines);
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return;
  const DiffRow& line = rows[static_cast<std::size_t>(row)];
  auto comments = comments_;
  // The location is put into words now, so a comment keeps its line number and language even if
  // the detail changes later.
  comments.push_back({detail_->change.path,
                      textOf("DESKTOP_CHANGE_REVIEW.LINE", {{"line", std::to_string(line.commentLine())}}),
                      {line.text.toStdString()},
                      text.toStdString()});
  setComments(std::move(comments));
}

void ChangesModel::removeComment(int index) {
  // An index no longer in the list removes nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= comments_.size()) return;
  auto comments = comments_;
  comments.erase(comments.begin() + index);
  setComments(std::move(comments));
}

// The keys go back in through chooseScope(). Without a result only the two fixed scopes are
// offered.
QVariantList ChangesModel::scopeOptions() const {
  QVariantList out;
  out.push_back(QVariantMap{{"key", "lastTurn"}, {"title", QString::fromStdString(textOf("DESKTOP_CHANGE_REVIEW.LAST_TURN"))}});
  out.push_back(QVariantMap{{"key", "chat"}, {"title", QString::fromStdString(textOf("DESKTOP_CHANGE_REVIEW.WHOLE_CHAT"))}});
  if (!result_) return out;
  const auto& turns = result_->turns;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const auto& turn = turns[i];
    const std::string files = std::to_string(turn.files);
    const std::string title =
        turn.kind == files::FileChangeTurn::Kind::revert
            ? textOf("DESKTOP_CHANGE_REVIEW.REVERT_TURN", {{"files", files}})
            : textOf("DESKTOP_CHANGE_REVIEW.TURN", {{"number", std::to_string(turns.size() - i)}, {"files", files}});
    out.push_back(QVariantMap{{"key", Scope::turn(turn.messageId).key()},
                              {"title", QString::fromStdString(title)},
                              {"separated", i == 0}});
  }
  return out;
}

// Sums over all files of the result whatever the filter, as removed() and summaryText() do. A file
// without a count adds 0.
int ChangesModel::added() const {
  int sum = 0;
  if (result_) {
    for (const auto& file : result_->files) sum += static_cast<int>(file.additions.value_or(0));
  }
  return sum;
}

int ChangesModel::removed() const {
  int sum = 0;
  if (result_) {
    for (const auto& file : result_->files) sum += static_cast<int>(file.deletions.value_or(0));
  }
  return sum;
}

QString ChangesModel::summaryText() const {
  if (!result_) return {};
  return QString::fromStdString(
      textOf("DESKTOP_PARITY_POLISH.REVIEW.FILES_CHANGED", {{"count", std::to_string(result_->files.size())}}));
}

int ChangesModel::revertibleCount() const {
  int n = 0;
  for (const auto& file : visibleFiles()) n += file.revertible ? 1 : 0;
  return n;
}

QVariantList ChangesModel::fileList() const {
  QVariantList out;
  for (const auto& file : visibleFiles()) {
    const char* kindKey = file.kind == NetFileChange::Kind::created   ? "DESKTOP_CHANGE_REVIEW.KIND_CREATED"
                          : file.kind == NetFileChange::Kind::deleted ? "DESKTOP_CHANGE_REVIEW.KIND_DELETED"
                                                                      : "DESKTOP_CHANGE_REVIEW.KIND_MODIFIED";
    const char* symbol = file.kind == NetFileChange::Kind::created   ? "doc"
                         : file.kind == NetFileChange::Kind::deleted ? "trash"
                                                                     : "doc.text";
    QString status = QString::fromStdString(textOf(kindKey));
    // Having been reverted goes before not being revertible, so a file never shows both.
    if (file.reverted) {
      status += QStringLiteral(" \u00B7 ") +
                QString::fromStdString(textOf(*file.reverted == NetFileChange::Reverted::full
                                                  ? "DESKTOP_PARITY_POLISH.REVIEW.REVERTED"
                                                  : "DESKTOP_PARITY_POLISH.REVIEW.PARTLY_REVERTED"));
    } else if (!file.revertible) {
      status += QStringLiteral(" \u00B7 ") + QString::fromStdString(textOf("DESKTOP_CHANGE_REVIEW.NOT_REVERTIBLE"));
    }
    // The numbers are shown only when both are known; the zeros below are fillers for "counts"
    // being false.
    const bool counts = file.additions.has_value() && file.deletions.has_value();
    out.push_back(QVariantMap{{"path", QString::fromStdString(file.path)},
                              {"name", lastPathComponent(file.path)},
                              {"symbol", symbol},
                              {"status", status},
                              {"counts", counts},
                              {"additions", counts ? static_cast<int>(*file.additions) : 0},
                              {"deletions", counts ? static_cast<int>(*file.deletions) : 0},
                              {"revertible", file.revertible},
                              {"selected", selectedPath_ && *selectedPath_ == file.path}});
  }
  return out;
}

QVariantMap ChangesModel::detailMap() const {
  if (!detail_) return {};
  const NetFileChange& change = detail_->change;
  QVariantList hunkList;
  const auto all = hunks();
  for (std::size_t h = 0; h < all.size(); ++h) {
    const auto& hunk = all[h];
    QVariantList rowList;
    for (const DiffRow& row : diffRows(hunk.oldStart, hunk.newStart, hunk.lines)) {
      rowList.push_back(QVariantMap{
          {"kind", row.kind},
          {"old", row.old ? QString::number(*row.old) : QString()},
          {"new", row.now ? QString::number(*row.now) : QString()},
          {"text", row.text},
          {"line", row.commentLine()},
          {"tooltip", QString::fromStdString(textOf("DESKTOP_CHANGE_REVIEW.COMMENT_LINE",
                                                    {{"line", std::to_string(row.commentLine())}}))}});
    }
    // The header follows the unified diff form: start 3 with 4 old lines and 5 new ones reads "@@
    // -3,4 +3,5 @@". The label counts from 1, while revertShownHunk() expects the index from 0.
    hunkList.push_back(QVariantMap{
        {"header", QStringLiteral("@@ -%1,%2 +%3,%4 @@")
                       .arg(hunk.oldStart)
                       .arg(hunk.oldLines)
                       .arg(hunk.newStart)
                       .arg(hunk.newLines)},
        {"label", QString::fromStdString(
                      textOf("DESKTOP_CHANGE_REVIEW.REVERT_HUNK_LABEL", {{"number", std::to_string(h + 1)}}))},
        {"rows", rowList}});
  }
  QString note;
  if (change.reverted)
    note = QString::fromStdString(textOf(*change.reverted == NetFileChange::Reverted::full
                                             ? "DESKTOP_PARITY_POLISH.REVIEW.REVERTED_NOTE"
                                             : "DESKTOP_PARITY_POLISH.REVIEW.PARTLY_REVERTED_NOTE"));
  return {{"path", QString::fromStdString(change.path)},
          {"revertible", change.revertible},
          {"fileButton", QString::fromStdString(textOf(change.kind == NetFileChange::Kind::created
                                                           ? "DESKTOP_CHANGE_REVIEW.TRASH_FILE"
                                                           : "DESKTOP_CHANGE_REVIEW.REVERT_FILE"))},
          {"note", note},
          {"hunks", hunkList}};
}

// Keeps the order of comments_, so a position in this list is the index removeComment() takes.
QVariantList ChangesModel::commentList() const {
  QVariantList out;
  for (const auto& comment : comments_) {
    out.push_back(QString::fromStdString(comment.path + " \u00B7 " + comment.location + ": " + comment.text));
  }
  return out;
}

QString ChangesModel::feedbackTitle() const {
  return QString::fromStdString(textOf("DESKTOP_CHANGE_REVIEW.FEEDBACK_TITLE")) +
         QStringLiteral(" (%1)").arg(comments_.size());
}

}  // namespace corvane::review
