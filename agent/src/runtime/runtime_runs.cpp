// Recoverable runs, live run instructions and tool receipts.
//
// The recoverable-run record and the tool receipts are what keeps a run from
// repeating a side effect after a crash, a power loss included: they commit
// through durableTransaction() (a full sync). Checkpoints saved alone keep
// the connection's NORMAL; a run's own checkpoints ride in the durable
// commits of its record and receipts (durably()).
#include <cstdio>

#include "../json_read.h"
#include "../text_units.h"
#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/runtime/runtime_store.h"

namespace corvane::agent {

using core::Bytes;
using core::JSONValue;
using core::SQLRow;
using core::SQLValue;

namespace {

bool escapedInSummary(char32_t c) {
  // Covers the control characters, the zero-width and directional marks, the bidirectional
  // embeddings, overrides and isolates, and the byte order mark. Printed raw, they would be
  // invisible or could reorder the text around them, so that a summary reads differently from the
  // real arguments.
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// Decodes one scalar of valid UTF-8 at `i` and advances past it.
char32_t nextScalar(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  // The lead byte gives the length, and each following byte adds six bits. For "é", bytes C3 A9,
  // the lead leaves 3, and 3 shifted by six with 29 hex added gives U+00E9.
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // A sequence cut off at the end of the text is taken as one byte, which avoids reading past the
  // end. The index moves forward by at least one each time, so the caller's loop ends.
  if (i + length > text.size()) length = 1;
  char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  i += length;
  return c;
}

}  // namespace

JSONValue RuntimeStore::StoredToolResult::toJSON() const {
  return JSONValue::object({{"content", content}, {"isError", isError}, {"endsRun", endsRun}});
}

RuntimeStore::StoredToolResult RuntimeStore::StoredToolResult::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "StoredToolResult");
  return StoredToolResult{r.value("content"), r.boolean("isError"), r.boolean("endsRun")};
}

std::string RuntimeStore::toolFingerprint(const std::string& name, const JSONValue& args) {
  // The text is compared as a whole in checkToolReceipt(), so a change in the name or in any
  // argument counts as a different call. uncertainToolCalls() parses it back and expects the name
  // at index 0 and the arguments at index 1; keep that shape when changing this.
  return JSONValue::array({JSONValue(name), args}).jsonString(false);
}

std::string RuntimeStore::argumentSummary(const JSONValue& args) {
  const std::string json = args.jsonString(false);
  std::string escaped;
  escaped.reserve(json.size());
  for (std::size_t i = 0; i < json.size();) {
    const std::size_t start = i;
    const char32_t c = nextScalar(json, i);
    if (escapedInSummary(c)) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
      escaped += buffer;
    } else {
      escaped.append(json, start, i - start);
    }
  }
  // A summary has at most 240 characters. Text of exactly 240 is kept whole, while 241 or more is
  // cut to 239 plus the ellipsis. Lengths are taken after escaping, since escapes make the text
  // longer.
  if (detail::characterCount(escaped) >= 241) {
    return std::string(detail::firstCharacters(escaped, 239)) + "\u2026";
  }
  return escaped;
}

// ---- Recoverable runs -------------------------------------------------------

bool RuntimeStore::beginRecoverableRun(const std::string& thread, const std::string& message,
                                       const std::optional<std::string>& baseline, bool recover,
                                       bool resume, const std::set<std::string>& accept) {
  // One transaction: a crash between clearing the old turn and registering
  // the new one must leave the old state, not a thread without its row.
  return db_->durableTransaction([&] {
    // The row is read inside the transaction, so the decisions below and the writes that follow
    // from them rest on the same state. The return value is true only when a recovered run turns
    // out to be complete already.
    const auto row = db_->queryOne(
        "SELECT message_id, status, baseline_checkpoint_id FROM recoverable_runs WHERE thread_id "
        "= ?",
        {thread});
    auto registerRun = [&](const std::optional<std::string>& base) {
      db_->execute(
          "INSERT OR REPLACE INTO recoverable_runs(thread_id, message_id, status, "
          "baseline_checkpoint_id) VALUES (?, ?, 'running', ?)",
          {thread, message, SQLValue(base)});
    };
    if (recover) {
      const auto rowMessage = row ? row->string("message_id") : std::nullopt;
      const auto rowBaseline = row ? row->string("baseline_checkpoint_id") : std::nullopt;
      // Recovery needs a stored row for this same message and a caller's baseline that differs
      // from the stored one. With "c1" stored, passing "c1" is refused and "c2" goes on; a row
      // without a baseline accepts any value.
      if (!row || rowMessage != message || !baseline || (rowBaseline && *rowBaseline == *baseline)) {
        throw AgentError::recoveryUnavailable();
      }
      const std::vector<UncertainToolCall> uncertain = uncertainToolCalls(thread, message);
      for (const UncertainToolCall& call : uncertain) {
        // One call that the caller hasn't accepted stops the recovery, before anything is written.
        // The error carries the whole list, so all open calls can be put to the user at once.
        if (accept.count(call.callId) == 0) throw AgentError::recoveryUncertain(uncertain);
      }
      // Accepted calls are closed with an error result that doesn't end the run. When the run
      // reaches the same call again, checkToolReceipt() finds this stored result and the tool
      // isn't executed a second time.
      const StoredToolResult accepted{JSONValue(std::string(kUncertainOutcomeText)), true, false};
      for (const UncertainToolCall& call : uncertain) {
        completeToolReceipt(thread, message, call.callId, accepted);
      }
      // Must come after the accepted calls were completed, or it would delete them too. For the
      // receipts dropped here, such as those of read-only calls, checkToolReceipt() later reports
      // none.
      db_->execute(
          "DELETE FROM tool_receipts WHERE thread_id = ? AND message_id = ? AND state != "
          "'complete'",
          {thread, message});
      // Tested after the receipts are settled, so those changes are committed for a finished run
      // too. Registering it again would set a complete run back to running.
      if (row->string("status") == "complete") return true;
      // Keeps the original baseline instead of the caller's, so another recovery of the same
      // message is still measured from where the turn began.
      registerRun(rowBaseline);
      return false;
    }
    // Resuming keeps the receipts and instructions of the message. The stored baseline is kept
    // when the row is for the same message; for another message the row is replaced and takes the
    // caller's baseline.
    if (resume) {
      if (row && row->string("message_id") == message) {
        registerRun(row->string("baseline_checkpoint_id"));
      } else {
        registerRun(baseline);
      }
      return false;
    }
    // A fresh start of the same message must not see leftovers: an old receipt could answer a new
    // call with the same id, and old instructions would be delivered again.
    db_->execute("DELETE FROM run_instructions WHERE thread_id = ? AND message_id = ?",
                 {thread, message});
    db_->execute("DELETE FROM tool_receipts WHERE thread_id = ? AND message_id = ?",
                 {thread, message});
    registerRun(baseline);
    return false;
  });
}

std::optional<std::string> RuntimeStore::recoverableRunStatus(const std::string& thread) {
  const auto row = db_->queryOne("SELECT status FROM recoverable_runs WHERE thread_id = ?", {thread});
  if (!row) return std::nullopt;
  return row->string("status");
}

void RuntimeStore::setRecoverableRunStatus(const std::string& thread, const std::string& status) {
  db_->durableTransaction([&] {
    // Updates an existing row only; for a thread that was never registered this changes nothing
    // and reports nothing.
    db_->execute("UPDATE recoverable_runs SET status = ? WHERE thread_id = ?", {status, thread});
  });
}

void RuntimeStore::markRunFinishing(const std::string& thread) {
  // Written without the full sync. Should a power loss undo it, the row still says 'running', and
  // hasUnfinishedRun() gives the same answer for both states.
  db_->execute("UPDATE recoverable_runs SET status = 'finishing' WHERE thread_id = ?", {thread});
}

bool RuntimeStore::hasUnfinishedRun(const std::string& messageID) {
  return db_
      ->queryOne("SELECT 1 AS x FROM recoverable_runs WHERE message_id = ? AND status != 'complete'",
                 {messageID})
      .has_value();
}

// ---- Live instructions --------------------------------------------------------

std::string RuntimeStore::addRunInstruction(const std::string& thread, const std::string& message,
                                            const std::string& text) {
  std::string id = ids_.next();
  // The cast to unsigned char is needed because tolower() is undefined for negative values other
  // than EOF. The lower-case form is both stored and returned.
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  db_->execute(
      "INSERT INTO run_instructions(id, thread_id, message_id, content, applied, created_at) "
      "VALUES (?, ?, ?, ?, 0, ?)",
      {id, thread, message, sealText(text), nowMillis()});
  return id;
}

std::vector<std::pair<std::string, std::string>> RuntimeStore::pendingInstructions(
    const std::string& thread, const std::string& message) {
  std::vector<std::pair<std::string, std::string>> pending;
  // Instructions added within the same millisecond share a created_at, so rowid decides between
  // them and keeps the order of insertion.
  for (const SQLRow& row : db_->query(
           "SELECT id, content FROM run_instructions WHERE thread_id = ? AND message_id = ? AND "
           "applied = 0 ORDER BY created_at, rowid",
           {thread, message})) {
    auto id = row.string("id");
    auto content = row.data("content");
    // Rows that can't be opened are passed over but stay unapplied, so they don't hold back the
    // instructions after them.
    if (!id || !content) continue;
    auto text = openText(content);
    if (!text) continue;
    pending.emplace_back(std::move(*id), std::move(*text));
  }
  return pending;
}

void RuntimeStore::markInstructionsApplied(const std::vector<std::string>& ids) {
  // Each id is its own statement. If one fails, the earlier ones stay marked unless the caller has
  // wrapped the call in a transaction, for instance with durably().
  for (const std::string& id : ids) {
    db_->execute("UPDATE run_instructions SET applied = 1 WHERE id = ?", {id});
  }
}

// ---- Tool receipts ------------------------------------------------------------

RuntimeStore::ReceiptCheck RuntimeStore::checkToolReceipt(const std::string& thread,
                                                          const std::string& message,
                                                          const ToolCall& call) {
  const auto row = db_->queryOne(
      "SELECT fingerprint, state, kind, result FROM tool_receipts WHERE thread_id = ? AND "
      "message_id = ? AND call_id = ?",
      {thread, message, call.id});
  if (!row) return {ReceiptCheck::Kind::none, std::nullopt};
  const auto stored = openText(row->data("fingerprint"));
  // The same call id with another tool name or other arguments doesn't match, and neither does a
  // fingerprint that can't be opened. Such a receipt says nothing reliable about this call.
  const bool matches = stored && *stored == toolFingerprint(call.name, call.args);
  const std::string state = row->string("state").value_or("");
  const auto storedKind = row->string("kind");
  // A missing or unrecognised kind becomes unknown, which the rerun test below doesn't accept, so
  // an unfinished call of that sort ends up uncertain.
  const ToolKind kind = storedKind ? parseToolKind(*storedKind).value_or(ToolKind::unknown)
                                   : ToolKind::unknown;
  if (state == "complete" && matches) {
    if (const auto result = row->data("result")) {
      const auto json = openDecoded(result);
      return {ReceiptCheck::Kind::stored, StoredToolResult::fromJSON(*json)};
    }
  }
  // Reached by a complete receipt without a result, or by any mismatch. Even a read-only call is
  // uncertain when its fingerprint differs.
  if (state == "complete" || !matches) return {ReceiptCheck::Kind::uncertain, std::nullopt};
  // Repeating is allowed for read-only and repeatable tools, and for a tracked tool that hasn't
  // reported its effect yet. A tracked call in state 'effect' falls through to uncertain. The SQL
  // in discardReplayableReceipt() and uncertainToolCalls() states the same rule, so change all
  // three together.
  if (kind == ToolKind::readOnly || kind == ToolKind::repeatable ||
      (kind == ToolKind::tracked && state == "started")) {
    db_->durableTransaction([&] {
      db_->execute("DELETE FROM tool_receipts WHERE thread_id = ? AND message_id = ? AND call_id = ?",
                   {thread, message, call.id});
    });
    return {ReceiptCheck::Kind::rerun, std::nullopt};
  }
  return {ReceiptCheck::Kind::uncertain, std::nullopt};
}

void RuntimeStore::startToolReceipt(const std::string& thread, const std::string& message,
                                    const ToolCall& call, ToolKind kind) {
  const core::Bytes fingerprint = sealText(toolFingerprint(call.name, call.args));
  // This has to be committed before the tool runs: after a crash, the row is the only sign here
  // that the call may have happened. Replacing an older row also clears its result.
  db_->durableTransaction([&] {
    db_->execute(
        "INSERT OR REPLACE INTO tool_receipts(thread_id, message_id, call_id, fingerprint, state, "
        "kind, result) VALUES (?, ?, ?, ?, 'started', ?, NULL)",
        {thread, message, call.id, fingerprint, rawText(kind)});
  });
}

void RuntimeStore::markToolReceiptEffect(const std::string& thread, const std::string& message,
                                         const std::string& callID) {
  db_->durableTransaction([&] {
    db_->execute(
        "UPDATE tool_receipts SET state = 'effect' WHERE thread_id = ? AND message_id = ? AND "
        "call_id = ? AND state = 'started'",
        {thread, message, callID});
  });
}

void RuntimeStore::discardReplayableReceipt(const std::string& thread, const std::string& message,
                                            const std::string& callID) {
  db_->durableTransaction([&] {
    db_->execute(
        "DELETE FROM tool_receipts WHERE thread_id = ? AND message_id = ? AND call_id = ? AND (kind "
        "IN ('read_only','repeatable') OR (kind = 'tracked' AND state = 'started'))",
        {thread, message, callID});
  });
}

void RuntimeStore::completeToolReceipt(const std::string& thread, const std::string& message,
                                       const std::string& callID, const StoredToolResult& result) {
  const core::Bytes sealed = sealEncoded(result.toJSON());
  db_->durableTransaction([&] {
    // Sets the state and the result in one statement, so no receipt is marked complete here
    // without its result. If the row is gone, nothing is written.
    db_->execute(
        "UPDATE tool_receipts SET state = 'complete', result = ? WHERE thread_id = ? AND message_id "
        "= ? AND call_id = ?",
        {sealed, thread, message, callID});
  });
}

void RuntimeStore::durably(const std::function<void()>& writes) {
  // Plain writes made inside the callback, such as markRunFinishing(), share one fully synced
  // commit, and an exception from it undoes them together.
  db_->durableTransaction([&] { writes(); });
}

std::vector<UncertainToolCall> RuntimeStore::uncertainToolCalls(const std::string& thread,
                                                                const std::string& message) {
  std::vector<UncertainToolCall> calls;
  // Selects unfinished calls that may have had an effect and can't simply be repeated. A tracked
  // call in state 'effect' is listed, while one still in 'started' is not.
  for (const SQLRow& row : db_->query(
           "SELECT call_id, fingerprint FROM tool_receipts WHERE thread_id = ? AND message_id = ? "
           "AND state != 'complete'\n  AND kind NOT IN ('read_only','repeatable') AND NOT (kind = "
           "'tracked' AND state = 'started')",
           {thread, message})) {
    auto callID = row.string("call_id");
    auto fingerprint = row.data("fingerprint");
    if (!callID || !fingerprint) continue;
    const auto text = openText(fingerprint);
    if (!text) continue;
    const auto parsed = JSONValue::tryParse(*text);
    if (!parsed) continue;
    const JSONValue* name = parsed->element(0);
    if (!name || !name->isString()) continue;
    const JSONValue* args = parsed->element(1);
    calls.push_back(UncertainToolCall{std::move(*callID), *name->stringValue(),
                                      argumentSummary(args ? *args : JSONValue())});
  }
  return calls;
}

}  // namespace corvane::agent
