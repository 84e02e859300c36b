/*
 * Reads recorded file changes of one chat and folds them into the net effect per file, for display
 * and for undoing. A Reader carries the chat's scope into its list queries; their rows are grouped
 * by workspace and path, extended with later reverts of the same file, and handed to netChange,
 * which compares the first text before with the last text after. review does this for a turn or
 * the whole chat, detail for a chosen set of ids, while changes and record return the single
 * stored changes without folding. Grouping and netting rely on rows running oldest first, so the
 * ascending order in the queries must stay.
 */
#include "corvane/files/file_change_review.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unordered_set>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/json_value.h"
#include "corvane/core/unicode.h"
#include "corvane/core/uuid.h"
#include "corvane/files/file_change_journal.h"
#include "corvane/files/root_policy.h"

namespace corvane::files {

namespace {

using core::SQLValue;
using Row = FileChangeReview::ReviewRow;

// The six placeholders are bound in the order of the Reader's parameters_, and whatever a query
// appends must bind its own values after them. The workspace test takes a JSON array as one value,
// so the number of roots doesn't change the SQL.
constexpr std::string_view kCommonWhere =
    " FROM file_changes c JOIN threads t ON t.thread_id = c.thread_id\n"
    "WHERE t.chat_id = ? AND t.uid = ? AND t.locale = ? AND t.environment = ?\n"
    "AND (t.expires_at IS NULL OR t.expires_at > ?)\n"
    "AND c.workspace IN (SELECT value FROM json_each(?))";
// rowid serves as the sequence that separates changes with equal created_at. The two texts are
// left out here and fetched by id when a row needs them.
constexpr std::string_view kRowColumns =
    "SELECT c.rowid AS sequence, c.id, c.thread_id, c.message_id, c.workspace, c.path, "
    "c.operation, c.status, c.created_at,\n"
    "  c.preview_unavailable, c.source_ids";
// A file is the pair of workspace and path. The char(0) between them keeps different pairs apart:
// without it, workspace "/a" with path "/b/c" and workspace "/a/b" with path "/c" would both
// become "/a/b/c" and count once.
constexpr std::string_view kTurnColumns =
    "SELECT c.message_id AS message_id, MIN(c.created_at) AS first_at, MAX(c.created_at) AS "
    "last_at, COUNT(*) AS changes,\n"
    "  COUNT(DISTINCT c.workspace || char(0) || c.path) AS files";
constexpr std::string_view kRecordColumns =
    "SELECT c.rowid AS sequence, c.id, c.message_id, c.path, c.operation, c.status, "
    "c.created_at, c.preview_unavailable, c.workspace, c.before_text, c.after_text";
constexpr std::string_view kTextsQuery = "SELECT before_text, after_text FROM file_changes WHERE id = ?";

constexpr std::string_view kRevertPrefix = "revert:";

// substr clamps at the end of the view, so an id shorter than the prefix compares unequal instead
// of throwing.
bool isRevertMessage(std::string_view messageId) {
  return messageId.substr(0, kRevertPrefix.size()) == kRevertPrefix;
}

// On failure the result is an empty array, which matches no row in the IN clauses, so an error
// here narrows a query and can't widen it.
std::string jsonStrings(const std::vector<std::string>& values) {
  try {
    core::JSONValue::Array array;
    for (const auto& value : values) array.emplace_back(value);
    return core::JSONValue(std::move(array)).jsonString();
  } catch (const std::exception&) {
    return "[]";
  }
}

// A missing or unknown status reads as pending. Such a row is not taken at its word:
// effectiveSteps demands evidence that the change happened.
FileChangeStatus statusOf(const std::optional<std::string>& text) {
  if (text == "applied") return FileChangeStatus::applied;
  if (text == "failed") return FileChangeStatus::failed;
  return FileChangeStatus::pending;
}

// sourceIDs stays unset when the column is missing, isn't JSON or isn't an array, which differs
// from an empty list. Elements that aren't strings are dropped without rejecting the rest.
Row reviewRow(const core::SQLRow& r) {
  Row row;
  row.sequence = r.integer("sequence").value_or(0);
  row.id = r.string("id").value_or("");
  row.threadID = r.string("thread_id").value_or("");
  row.messageID = r.string("message_id").value_or("");
  row.workspace = r.string("workspace").value_or("");
  row.path = r.string("path").value_or("");
  row.operation = r.string("operation").value_or("");
  row.status = statusOf(r.string("status"));
  row.createdAt = r.integer("created_at").value_or(0);
  row.previewUnavailable = r.flag("preview_unavailable");
  if (const auto text = r.string("source_ids")) {
    if (const auto parsed = core::JSONValue::tryParse(*text)) {
      if (const auto* array = parsed->arrayValue()) {
        std::vector<std::string> ids;
        for (const auto& element : *array) {
          if (const std::string* id = element.stringValue()) ids.push_back(*id);
        }
        row.sourceIDs = std::move(ids);
      }
    }
  }
  return row;
}

// Two absent texts are equal, but an absent text never equals an empty one. A file that doesn't
// exist and a file with no content must stay distinct, because created and deleted are derived
// from this difference.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a == b;
}

// True for an empty list, so a group without later reverts passes the test in netChange.
bool isComplete(const std::vector<Row>& rows) {
  return std::all_of(rows.begin(), rows.end(), [](const Row& row) {
    return row.status == FileChangeStatus::applied && !row.previewUnavailable;
  });
}

// An unset side means there was no text on that side: no before for a file that was created, no
// after for one that was removed.
struct EffectiveStep {
  std::optional<std::string> before;
  std::optional<std::string> after;
};

// Orders paths by the rules of the default locale and falls back to plain byte order when no
// collator can be made. Both sorts are stable, so equal paths from different workspaces keep the
// order in which their groups were found.
void sortByPath(std::vector<NetFileChange>& files) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status) || !collator) {
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.path < b.path; });
    return;
  }
  std::stable_sort(files.begin(), files.end(), [&](const NetFileChange& a, const NetFileChange& b) {
    UErrorCode compareStatus = U_ZERO_ERROR;
    return collator->compare(icu::UnicodeString::fromUTF8(a.path),
                             icu::UnicodeString::fromUTF8(b.path),
                             compareStatus) == UCOL_LESS;
  });
}

}  // namespace

// ---- Reader ------------------------------------------------------------------------

FileChangeReview::Reader::Reader(agent::RuntimeStore& store, const agent::ChatScope& chat)
    : store_(store), roots_(store.allowedRoots()) {
  // The order must match the placeholders of kCommonWhere. The clock is read once, so one Reader
  // judges thread expiry at the same moment in all its queries.
  parameters_ = {chat.chatId, chat.account.uid, chat.account.locale, chat.account.env,
                 store.nowMillis(), jsonStrings(roots_)};
}

// Newest turn first, judged by when its first change was made. review depends on this order to
// find the last turn, and a turn whose changes all failed doesn't appear.
std::vector<FileChangeTurn> FileChangeReview::Reader::turns() {
  if (roots_.empty()) return {};
  std::string sql = std::string(kTurnColumns) + std::string(kCommonWhere) +
                    " AND c.status != 'failed' GROUP BY c.message_id ORDER BY first_at DESC, "
                    "last_at DESC LIMIT " +
                    std::to_string(kMaxTurns);
  std::vector<FileChangeTurn> turns;
  for (const auto& r : store_.db().query(sql, parameters_)) {
    FileChangeTurn turn;
    turn.messageId = r.string("message_id").value_or("");
    turn.kind = FileChangeTurn::kindOf(turn.messageId);
    turn.firstAt = r.integer("first_at").value_or(0);
    turn.lastAt = r.integer("last_at").value_or(0);
    turn.changes = r.integer("changes").value_or(0);
    turn.files = r.integer("files").value_or(0);
    turns.push_back(std::move(turn));
  }
  return turns;
}

std::vector<Row> FileChangeReview::Reader::rows(const std::optional<std::vector<std::string>>& ids,
                                                const std::optional<std::string>& messageId) {
  // An unset ids means no filter, while an empty list asks for nothing. Without this test the two
  // would be harder to tell apart for the caller, and a query would be run for a result already
  // known.
  if (roots_.empty() || (ids && ids->empty())) return {};
  std::string sql = std::string(kRowColumns) + std::string(kCommonWhere);
  std::vector<SQLValue> parameters = parameters_;
  if (ids) {
    sql += " AND c.id IN (SELECT value FROM json_each(?))";
    parameters.emplace_back(jsonStrings(*ids));
  }
  if (messageId) {
    sql += " AND c.message_id = ?";
    parameters.emplace_back(*messageId);
  }
  // One row more than the limit is requested so that review can tell a scope that is exactly full
  // from one that was cut.
  sql += " ORDER BY c.created_at ASC, c.rowid ASC LIMIT " + std::to_string(kMaxScopeRows + 1);
  std::vector<Row> rows;
  for (const auto& r : store_.db().query(sql, parameters)) rows.push_back(reviewRow(r));
  return rows;
}

// Returns the changes to the same file that come after the row, whatever their status or message.
// Time alone doesn't decide: after a row with created_at 100 and sequence 7, a row with 100 and 8
// follows, and one with 100 and 6 doesn't. Hence createdAt is bound twice.
std::vector<Row> FileChangeReview::Reader::following(const Row& row) {
  if (roots_.empty()) return {};
  const std::string sql =
      std::string(kRowColumns) + std::string(kCommonWhere) +
      " AND c.workspace = ? AND c.path = ? AND (c.created_at > ? OR (c.created_at = ? AND "
      "c.rowid > ?))\nORDER BY c.created_at ASC, c.rowid ASC LIMIT " +
      std::to_string(kMaxIdsPerFile);
  std::vector<SQLValue> parameters = parameters_;
  parameters.insert(parameters.end(),
                    {row.workspace, row.path, row.createdAt, row.createdAt, row.sequence});
  std::vector<Row> rows;
  for (const auto& r : store_.db().query(sql, parameters)) rows.push_back(reviewRow(r));
  return rows;
}

// Looks up by id alone, without the chat's conditions, so ids should come from rows that a scoped
// query returned. An unknown id gives two unset texts. Results are kept for the life of the
// Reader, misses included, so a caller that needs the state after taking a lock has to make a new
// Reader.
FileChangeReview::Reader::Texts FileChangeReview::Reader::texts(const std::string& id) {
  if (const auto cached = texts_.find(id); cached != texts_.end()) return cached->second;
  Texts pair;
  if (const auto row = store_.db().queryOne(kTextsQuery, {id})) {
    pair.first = store_.openText((*row).data("before_text"));
    pair.second = store_.openText((*row).data("after_text"));
  }
  texts_.emplace(id, pair);
  return pair;
}

bool FileChangeReview::Reader::isContiguous(const std::vector<Row>& rows) {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (!sameText(texts(rows[i - 1].id).second, texts(rows[i].id).first)) return false;
  }
  return true;
}

std::vector<FileChangeRecord> FileChangeReview::Reader::records(
    const std::string& clause, const std::vector<SQLValue>& extra) {
  // clause goes into the SQL as it stands, so it should hold fixed text with placeholders only,
  // and extra must list their values in the same order.
  if (roots_.empty()) return {};
  const std::string sql = std::string(kRecordColumns) + std::string(kCommonWhere) + clause +
                          " ORDER BY c.created_at DESC, c.rowid DESC LIMIT " +
                          std::to_string(kPageSize);
  std::vector<SQLValue> parameters = parameters_;
  parameters.insert(parameters.end(), extra.begin(), extra.end());
  std::vector<FileChangeRecord> records;
  for (const auto& r : store_.db().query(sql, parameters)) {
    FileChangeRecord record;
    record.id = r.string("id").value_or("");
    record.sequence = r.integer("sequence").value_or(0);
    record.chatberichtId = r.string("message_id").value_or("");
    record.path = r.string("path").value_or("");
    const std::string operation = r.string("operation").value_or("");
    // An operation other than edit and trash, a missing one included, is shown as a write.
    record.operation = operation == "edit"    ? FileChangeOperation::edit
                       : operation == "trash" ? FileChangeOperation::trash
                                              : FileChangeOperation::write;
    record.status = statusOf(r.string("status"));
    record.createdAt = r.integer("created_at").value_or(0);
    record.previewUnavailable = r.flag("preview_unavailable");
    record.workspace = r.string("workspace").value_or("");
    record.before = store_.openText(r.data("before_text"));
    record.after = store_.openText(r.data("after_text"));
    records.push_back(std::move(record));
  }
  return records;
}

// ---- NetGroup ------------------------------------------------------------------------

std::vector<FileChangeReview::NetGroup> FileChangeReview::NetGroup::group(
    const std::vector<Row>& rows) {
  // Groups appear in the order their files are first met, and rows keep their order inside each
  // group, so with ascending input rows.back() is the latest change. The map holds positions
  // rather than pointers because push_back may move the groups.
  std::vector<NetGroup> groups;
  std::map<std::pair<std::string, std::string>, std::size_t> index;
  for (const auto& row : rows) {
    // Failed changes are left out before a group is made, so a file with nothing but failures
    // yields no group, and a group always has at least one row.
    if (row.status == FileChangeStatus::failed) continue;
    const auto key = std::pair(row.workspace, row.path);
    auto found = index.find(key);
    if (found == index.end()) {
      found = index.emplace(key, groups.size()).first;
      groups.push_back(NetGroup{row.workspace, row.path, {}, {}});
    }
    groups[found->second].rows.push_back(row);
  }
  return groups;
}

// Collects the reverts that undo this group, directly or through one another. With rows {A}, a
// chain of A, then R1 with source A, then R2 with source R1 gives {R1, R2}: R1 joins the undone
// set, so R2, which undoes the undo, is found too. If the last row isn't in the chain, the result
// is empty.
std::vector<Row> FileChangeReview::NetGroup::revertsAfter(const std::vector<Row>& chain,
                                                          const std::string& workspace,
                                                          const std::string& path,
                                                          const std::vector<Row>& rows) {
  if (rows.empty() || chain.empty()) return {};
  const auto start = std::find_if(chain.begin(), chain.end(),
                                  [&](const Row& row) { return row.id == rows.back().id; });
  if (start == chain.end()) return {};
  std::unordered_set<std::string> undone;
  for (const auto& row : rows) undone.insert(row.id);
  std::vector<Row> reverts;
  for (auto it = start + 1; it != chain.end(); ++it) {
    if (it->workspace != workspace || it->path != path || it->status == FileChangeStatus::failed) {
      continue;
    }
    // A later change of the agent closes the history that can be undone.
    if (!isRevertMessage(it->messageID)) break;
    // A revert without sources can't be tied to the group. It is passed over and, unlike a change
    // of the agent, doesn't end the search.
    if (!it->sourceIDs) continue;
    const bool undoesGroup = std::any_of(it->sourceIDs->begin(), it->sourceIDs->end(),
                                         [&](const std::string& id) { return undone.count(id); });
    if (undoesGroup) {
      reverts.push_back(*it);
      // Must happen while walking forward, as a later revert may name this one as its source
      // instead of the original changes.
      undone.insert(it->id);
    }
  }
  return reverts;
}

namespace {

// The chain has to begin with the group's own last row, since revertsAfter looks for it as the
// starting point and following returns only what comes after it.
void addFollowingReverts(FileChangeReview::NetGroup& group, FileChangeReview::Reader& reader) {
  std::vector<Row> chain{group.rows.back()};
  const auto later = reader.following(group.rows.back());
  chain.insert(chain.end(), later.begin(), later.end());
  group.followingReverts =
      FileChangeReview::NetGroup::revertsAfter(chain, group.workspace, group.path, group.rows);
}

// The changes of a group that took effect, with their sides; none when one
// of them cannot be known. A row left pending (the process died during its
// change, or before the row was completed) is settled by what came after
// it: the next row's text before, or the file as it is now when it is the
// last. When that is its own text before, the change did not happen and is
// left out; when it is the text the change was about to write, it happened.
std::optional<std::vector<EffectiveStep>> effectiveSteps(const FileChangeReview::NetGroup& group,
                                                         FileChangeReview::Reader& reader) {
  std::vector<EffectiveStep> steps;
  for (std::size_t i = 0; i < group.rows.size(); ++i) {
    const Row& row = group.rows[i];
    // One unknown text makes the first, the last or the joins of the chain unreliable, so the
    // whole group is given up rather than this row alone.
    if (row.previewUnavailable) return std::nullopt;
    auto [before, after] = reader.texts(row.id);
    if (row.status == FileChangeStatus::applied) {
      steps.push_back({before, after});
      continue;
    }
    if (row.status != FileChangeStatus::pending) return std::nullopt;
    std::optional<std::string> evidence;
    if (i + 1 < group.rows.size() || !group.followingReverts.empty()) {
      // The next row of the group comes first as evidence, and only for the last row does the
      // earliest following revert step in. Its text before shows what the file held once this
      // change had or hadn't happened.
      const Row& next = i + 1 < group.rows.size() ? group.rows[i + 1] : group.followingReverts.front();
      if (next.previewUnavailable) return std::nullopt;
      evidence = reader.texts(next.id).first;
    } else {
      // With no later row, the file on disk decides. If it can't be read, the group counts as
      // unknown; the error must not end a review that covers other files.
      try {
        const RootPolicy policy{std::filesystem::path(group.workspace)};
        const PreviewSnapshot now = FileChangeJournal::snapshot(group.workspace + group.path, policy);
        if (now.previewUnavailable) return std::nullopt;
        evidence = now.text;
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }
    // For a pending change from "a" to "b", evidence "a" drops the step, "b" keeps it, and
    // anything else makes the group unknown.
    if (sameText(evidence, before)) continue;
    // An unset after is never accepted as proof, even when the evidence is unset too. A pending
    // row without a text after therefore counts only as not having happened, or as unknown.
    if (after && sameText(evidence, after)) {
      steps.push_back({before, after});
      continue;
    }
    return std::nullopt;
  }
  return steps;
}

}  // namespace

// ---- Queries ---------------------------------------------------------------------------

FileChangeReview::FileChangeReview(agent::RuntimeStore& store, agent::ActiveRuns* active,
                                   Trash trash, core::UuidSource* ids)
    : store_(&store), active_(active), trash_(std::move(trash)), ids_(ids) {}

// Turns the ids a caller names into one group, and refuses unless they describe exactly one file.
// Repeated ids are dropped first, because the query returns each row once and the count comparison
// below would otherwise fail.
std::optional<FileChangeReview::NetGroup> FileChangeReview::group(
    const std::vector<std::string>& ids, Reader& reader) {
  std::vector<std::string> distinct;
  std::unordered_set<std::string> seen;
  for (const auto& id : ids) {
    if (seen.insert(id).second) distinct.push_back(id);
  }
  const auto rows = reader.rows(distinct, std::nullopt);
  // Fewer rows than ids means that at least one id is outside this chat, its workspaces or the row
  // limit. The request is refused as a whole instead of being answered for a part.
  if (rows.size() != distinct.size()) return std::nullopt;
  auto groups = NetGroup::group(rows);
  // Catches ids that span several files, and also failed changes: grouping drops those, so the
  // group then holds fewer rows than were read.
  if (groups.size() != 1 || groups.front().rows.size() != rows.size()) return std::nullopt;
  addFollowingReverts(groups.front(), reader);
  return std::move(groups.front());
}

// Folds the steps of a group into one change from the first text before to the last text after. No
// result means there is nothing to show, while a group whose texts can't be known still gives a
// result, marked as not revertible.
std::optional<NetFileChangeDetail> FileChangeReview::netChange(const NetGroup& group,
                                                               Reader& reader) {
  if (group.rows.empty()) return std::nullopt;
  NetFileChangeDetail detail;
  NetFileChange& change = detail.change;
  for (const auto& row : group.rows) change.ids.push_back(row.id);
  change.path = group.path;
  change.workspace = group.workspace;
  change.lastAt = group.rows.back().createdAt;

  const auto steps = effectiveSteps(group, reader);
  // The file stays listed, because something did change it, but carries neither texts nor line
  // counts.
  if (!steps) {
    change.kind = NetFileChange::Kind::modified;
    change.revertible = false;
    return detail;
  }
  if (steps->empty()) return std::nullopt;
  const std::optional<std::string> before = steps->front().before;
  const std::optional<std::string> after = steps->back().after;
  // A file that the group both created and removed leaves no net change, and neither does one that
  // went from "a" to "b" and back to "a".
  if (!before && !after) return std::nullopt;
  if (before && after && *before == *after) return std::nullopt;
  change.kind = !before  ? NetFileChange::Kind::created
                : !after ? NetFileChange::Kind::deleted
                         : NetFileChange::Kind::modified;
  // A step must start from the text the step before it left. Changes "a" to "b" and "x" to "c"
  // show that something else wrote "x" in between, and going back to "a" would discard that, so
  // the group isn't revertible.
  bool contiguous = true;
  for (std::size_t i = 1; i < steps->size(); ++i)
    contiguous = contiguous && sameText((*steps)[i - 1].after, (*steps)[i].before);

  // Reverts that are pending or without a preview leave the present text unknown. current then
  // stays at after, and revertible becomes false below.
  const bool revertsComplete = isComplete(group.followingReverts);
  std::optional<std::string> current = after;
  if (!group.followingReverts.empty() && revertsComplete) {
    current = reader.texts(group.followingReverts.back().id).second;
  }
  // For a change from "a" to "b", reverts that end at "a" make it full and reverts that end at "c"
  // make it partial. If they end at "b" again, as after an undone undo, the change counts as not
  // reverted.
  if (!sameText(current, after)) {
    change.reverted = sameText(current, before) ? NetFileChange::Reverted::full
                                                : NetFileChange::Reverted::partial;
  }
  const bool partial = change.reverted == NetFileChange::Reverted::partial;
  // After a partial revert, the counts and the text after describe what is left of the change, not
  // what the agent first wrote. The revert code compares the file on disk with this text.
  const std::optional<std::string>& counted = partial ? current : after;
  if (const auto counts = TextDiff::lineCounts(before.value_or(""), counted.value_or(""),
                                               TextDiff::countTimeout)) {
    change.additions = counts->first;
    change.deletions = counts->second;
  }
  detail.before = before;
  detail.after = counted;
  change.revertible = revertsComplete && change.reverted != NetFileChange::Reverted::full && contiguous;
  return detail;
}

// Reads the rows of the scope, nets them per file and sorts the files by path. The list of turns
// is filled for each scope, independent of which rows are chosen.
FileChangeReviewResult FileChangeReview::review(const FileChangeReviewScope& scope,
                                                const agent::ChatScope& chat) const {
  Reader reader(*store_, chat);
  FileChangeReviewResult result;
  result.turns = reader.turns();
  std::vector<Row> rows;
  switch (scope.kind()) {
    case FileChangeReviewScope::Kind::turn:
      result.messageId = scope.messageId();
      rows = reader.rows(std::nullopt, scope.messageId());
      break;
    case FileChangeReviewScope::Kind::chat:
      rows = reader.rows(std::nullopt, std::nullopt);
      break;
    // Reverts are turns as well, so the first entry won't do: the newest turn of the agent is
    // searched. If there is none, messageId stays unset and the file list is empty.
    case FileChangeReviewScope::Kind::lastTurn: {
      const auto turn = std::find_if(result.turns.begin(), result.turns.end(), [](const auto& t) {
        return t.kind == FileChangeTurn::Kind::agent;
      });
      if (turn != result.turns.end()) {
        result.messageId = turn->messageId;
        rows = reader.rows(std::nullopt, turn->messageId);
      }
      break;
    }
  }
  // Rows are sorted oldest first, so cutting the end drops the newest ones.
  if (rows.size() > kMaxScopeRows) {
    result.truncated = true;
    rows.resize(kMaxScopeRows);
  }
  for (auto& group : NetGroup::group(rows)) {
    addFollowingReverts(group, reader);
    // Files without a net change drop out here, so there may be fewer files than groups.
    if (auto detail = netChange(group, reader)) result.files.push_back(std::move(detail->change));
  }
  sortByPath(result.files);
  return result;
}

// Has no result in two cases: the ids don't form a single file's group in this chat, or its
// changes cancel out.
std::optional<NetFileChangeDetail> FileChangeReview::detail(const std::vector<std::string>& ids,
                                                            const agent::ChatScope& chat) const {
  if (ids.empty() || ids.size() > kMaxIdsPerFile) {
    throw FileChangeReviewError(FileChangeReviewErrorCode::invalidRequest);
  }
  Reader reader(*store_, chat);
  const auto found = group(ids, reader);
  if (!found) return std::nullopt;
  return netChange(*found, reader);
}

std::vector<FileChangeSummary> FileChangeReview::changes(
    const agent::ChatScope& chat, const std::optional<FileChangeCursor>& after) const {
  Reader reader(*store_, chat);
  std::string clause;
  std::vector<SQLValue> extra;
  if (after) {
    // Continues a newest-first list below the cursor. After a change with created_at 100 and rowid
    // 7, the page starts with 100 and rowid 6 or lower, or with an earlier time. The rowid is
    // looked up by id, and the cursor's own sequence is used only when that row no longer exists.
    clause =
        " AND (c.created_at < ? OR (c.created_at = ? AND c.rowid < COALESCE((SELECT rowid FROM "
        "file_changes WHERE id = ?), ?)))";
    extra = {after->createdAt, after->createdAt, after->id, after->sequence};
  }
  std::vector<FileChangeSummary> page;
  for (auto& record : reader.records(clause, extra)) {
    FileChangeSummary summary{record.id,        record.sequence,  record.chatberichtId,
                              record.path,      record.operation, record.status,
                              record.createdAt, record.previewUnavailable,
                              record.workspace, std::nullopt,     std::nullopt};
    // A pending change has no settled text after, so its counts stay unset instead of showing a
    // guess. They also stay unset when lineCounts gives no result.
    if (record.status != FileChangeStatus::pending && !record.previewUnavailable) {
      if (const auto counts = TextDiff::lineCounts(record.before.value_or(""),
                                                   record.after.value_or(""),
                                                   TextDiff::countTimeout)) {
        summary.additions = counts->first;
        summary.deletions = counts->second;
      }
    }
    page.push_back(std::move(summary));
  }
  return page;
}

std::optional<FileChangeRecord> FileChangeReview::record(const std::string& id,
                                                         const agent::ChatScope& chat) const {
  Reader reader(*store_, chat);
  auto records = reader.records(" AND c.id = ?", {id});
  if (records.empty()) return std::nullopt;
  return std::move(records.front());
}

// The prefix is what isRevertMessage looks for, so rows journalled under this id are recognised
// later as reverts and not as changes of the agent. Letters are lowered by hand, which keeps the
// result independent of the locale.
std::string FileChangeReview::newBatchId() const {
  std::string uuid = ids_ != nullptr ? ids_->next() : core::randomUuid();
  std::transform(uuid.begin(), uuid.end(), uuid.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return std::string(kRevertPrefix) + uuid;
}

}  // namespace corvane::files
