/*
 * Converts the records of file changes, turns, reviews and reverts to JSON and back, and their
 * enums to fixed texts. Decoding leans on Fields, which throws a DecodeError naming the record and
 * key at the first fault, so callers get a whole record or none. Optional fields without a value
 * are left out when encoding, and an absent or null key decodes to no value, so the two directions
 * agree. Hashes are taken from the JSON form, so a field added to toJSON enters the hash as well.
 * Enum texts are found by position, which ties the order of each table to its enum.
 */
#include "corvane/files/file_change_records.h"

#include <array>
#include <utility>

#include "corvane/agent/model/decode_error.h"

namespace corvane::files {

namespace {

using agent::DecodeError;
using agent::DecodeErrorCode;
using core::JSONValue;

// Strict member access for one record: missing or null required keys and
// wrong types fail the whole record; a null optional key is absent.
class Fields {
 public:
  // Turns away anything but an object here, so the accessors need not check again. Calling fail
  // from the body is fine because record_ is already set by then.
  Fields(const JSONValue& value, std::string record) : value_(value), record_(std::move(record)) {
    if (!value.isObject()) fail(DecodeErrorCode::notAnObject, "", "not an object");
  }

  // The reference points into the JSON value and is good only as long as that value lives.
  const JSONValue& required(std::string_view key) const {
    const JSONValue* member = value_.member(key);
    if (member == nullptr || member->isNull()) fail(DecodeErrorCode::missingKey, key, "missing");
    return *member;
  }
  // A null pointer stands for both an absent key and an explicit null, so callers cannot tell the
  // two apart.
  const JSONValue* optional(std::string_view key) const {
    const JSONValue* member = value_.member(key);
    return member == nullptr || member->isNull() ? nullptr : member;
  }

  std::string string(std::string_view key) const { return asString(required(key), key); }
  std::int64_t integer(std::string_view key) const { return asInteger(required(key), key); }
  bool flag(std::string_view key) const {
    const auto value = required(key).boolValue();
    // Tests whether there is a boolean, not whether it is true; a stored false passes and is
    // returned.
    if (!value) fail(DecodeErrorCode::wrongType, key, "not a boolean");
    return *value;
  }
  // Only an absent or null key gives no value; a value of another type still throws.
  std::optional<std::string> optionalString(std::string_view key) const {
    const JSONValue* member = optional(key);
    return member == nullptr ? std::nullopt : std::optional(asString(*member, key));
  }
  std::optional<std::int64_t> optionalInteger(std::string_view key) const {
    const JSONValue* member = optional(key);
    return member == nullptr ? std::nullopt : std::optional(asInteger(*member, key));
  }
  // Order and duplicates are kept, and an empty array gives an empty vector. One element that is
  // not a string fails the record, and the error names the array's key, not the element's
  // position.
  std::vector<std::string> strings(std::string_view key) const {
    std::vector<std::string> out;
    for (const auto& element : array(key)) out.push_back(asString(element, key));
    return out;
  }
  const JSONValue::Array& array(std::string_view key) const {
    const auto* elements = required(key).arrayValue();
    if (elements == nullptr) fail(DecodeErrorCode::wrongType, key, "not an array");
    return *elements;
  }
  // The caller must name T, since it cannot be deduced from the arguments. A value that is not a
  // string is wrongType, while a string that parse does not know is invalidValue and is quoted in
  // the message.
  template <class T, class Parse>
  T enumeration(std::string_view key, Parse parse) const {
    const std::string text = string(key);
    const std::optional<T> value = parse(text);
    if (!value) fail(DecodeErrorCode::invalidValue, key, "unknown value \"" + text + "\"");
    return *value;
  }
  // Leniency ends at absence: a text that is present but unknown throws and does not turn into no
  // value.
  template <class T, class Parse>
  std::optional<T> optionalEnumeration(std::string_view key, Parse parse) const {
    if (optional(key) == nullptr) return std::nullopt;
    return enumeration<T>(key, parse);
  }

  // Because it never returns, the accessors can dereference right after their check. Record
  // FileChangeTurn with key kind gives "FileChangeTurn.kind: not a string"; an empty key leaves
  // out the dot, as in "FileChangeTurn: not an object".
  [[noreturn]] void fail(DecodeErrorCode code, std::string_view key,
                         const std::string& what) const {
    throw DecodeError(code, record_, std::string(key),
                      record_ + (key.empty() ? "" : "." + std::string(key)) + ": " + what);
  }

 private:
  std::string asString(const JSONValue& value, std::string_view key) const {
    const std::string* text = value.stringValue();
    if (text == nullptr) fail(DecodeErrorCode::wrongType, key, "not a string");
    return *text;
  }
  std::int64_t asInteger(const JSONValue& value, std::string_view key) const {
    const auto number = value.intValue();
    if (!number) fail(DecodeErrorCode::wrongType, key, "not an integer");
    return *number;
  }

  // Borrowed, not copied, so a Fields object must not outlive the value it reads.
  const JSONValue& value_;
  std::string record_;
};

JSONValue stringArray(const std::vector<std::string>& values) {
  JSONValue::Array array;
  array.reserve(values.size());
  for (const auto& value : values) array.emplace_back(value);
  return JSONValue(std::move(array));
}

// Without a value the key is left out and not written as null. The pointer from mutableObject is
// used unchecked, so json must already be an object.
template <class T>
void setOptional(JSONValue& object, std::string key, const std::optional<T>& value) {
  if (value) object.mutableObject()->set(std::move(key), JSONValue(*value));
}

// The position found becomes the enum's value, so the enum must count up from 0 without gaps in
// table order. For example, "applied" is at index 1 of kStatusTexts and gives the FileChangeStatus
// whose value is 1. The comparison is exact, including case.
template <class E, std::size_t N>
std::optional<E> parseRaw(const std::array<std::string_view, N>& texts, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// These words are also what the journal writes into the status column, so changing one here means
// changing it there.
constexpr std::array<std::string_view, 3> kStatusTexts{"pending", "applied", "failed"};
// Some texts recur in kReviewErrorTexts at other positions: "conflict" is 4 here and 2 there. An
// index is therefore only valid for its own table.
constexpr std::array<std::string_view, 9> kOutcomeTexts{
    "reverted", "trashed", "recreated", "kept", "conflict",
    "unavailable", "skipped", "failed", "rolled-back"};
constexpr std::array<std::string_view, 2> kTurnKindTexts{"agent", "revert"};
constexpr std::array<std::string_view, 3> kNetKindTexts{"created", "modified", "deleted"};
constexpr std::array<std::string_view, 2> kRevertedTexts{"full", "partial"};
// Read in one direction only, to give FileChangeReviewError its message; nothing here parses these
// texts back.
constexpr std::array<std::string_view, 4> kReviewErrorTexts{"invalidRequest", "unavailable",
                                                            "conflict", "failed"};

}  // namespace

// The index is not checked, so the value must be a declared enumerator; the same goes for the
// other rawText overloads. The view points at a string literal and stays valid for the whole run.
std::string_view rawText(FileChangeStatus value) noexcept {
  return kStatusTexts[static_cast<std::size_t>(value)];
}
std::optional<FileChangeStatus> parseFileChangeStatus(std::string_view text) noexcept {
  return parseRaw<FileChangeStatus>(kStatusTexts, text);
}
std::string_view rawText(RevertOutcome value) noexcept {
  return kOutcomeTexts[static_cast<std::size_t>(value)];
}
std::optional<RevertOutcome> parseRevertOutcome(std::string_view text) noexcept {
  return parseRaw<RevertOutcome>(kOutcomeTexts, text);
}
std::string_view rawText(FileChangeTurn::Kind value) noexcept {
  return kTurnKindTexts[static_cast<std::size_t>(value)];
}
std::optional<FileChangeTurn::Kind> parseFileChangeTurnKind(std::string_view text) noexcept {
  return parseRaw<FileChangeTurn::Kind>(kTurnKindTexts, text);
}
std::string_view rawText(NetFileChange::Kind value) noexcept {
  return kNetKindTexts[static_cast<std::size_t>(value)];
}
std::optional<NetFileChange::Kind> parseNetFileChangeKind(std::string_view text) noexcept {
  return parseRaw<NetFileChange::Kind>(kNetKindTexts, text);
}
std::string_view rawText(NetFileChange::Reverted value) noexcept {
  return kRevertedTexts[static_cast<std::size_t>(value)];
}
std::optional<NetFileChange::Reverted> parseNetFileChangeReverted(std::string_view text) noexcept {
  return parseRaw<NetFileChange::Reverted>(kRevertedTexts, text);
}

// The message is just the code's text, such as "conflict", with no further detail.
FileChangeReviewError::FileChangeReviewError(FileChangeReviewErrorCode code)
    : TypedError(code, std::string(kReviewErrorTexts[static_cast<std::size_t>(code)])) {}

// ---- FileChangeSummary / FileChangeRecord --------------------------------------

namespace {

// The nine fields the two change records share.
template <class R>
JSONValue commonChangeJSON(const R& r) {
  // The keys must stay the same as those in readCommonChange, which requires all nine of them. A
  // key dropped here would make the records written unreadable to that function.
  return JSONValue::object({{"id", r.id},
                            {"sequence", r.sequence},
                            {"chatberichtId", r.chatberichtId},
                            {"path", r.path},
                            {"operation", std::string(agent::rawText(r.operation))},
                            {"status", std::string(rawText(r.status))},
                            {"createdAt", r.createdAt},
                            {"previewUnavailable", r.previewUnavailable},
                            {"workspace", r.workspace}});
}

// The fields are read in a fixed order and the first fault throws, so a record with a bad id and a
// bad path reports the id.
template <class R>
void readCommonChange(const Fields& f, R& r) {
  r.id = f.string("id");
  r.sequence = f.integer("sequence");
  r.chatberichtId = f.string("chatberichtId");
  r.path = f.string("path");
  r.operation = f.enumeration<FileChangeOperation>("operation", [](std::string_view text) {
    return agent::parseFileChangeOperation(text);
  });
  r.status = f.enumeration<FileChangeStatus>("status", parseFileChangeStatus);
  r.createdAt = f.integer("createdAt");
  r.previewUnavailable = f.flag("previewUnavailable");
  r.workspace = f.string("workspace");
}

}  // namespace

JSONValue FileChangeSummary::toJSON() const {
  JSONValue json = commonChangeJSON(*this);
  // No count and a count of 0 are different: 0 is written as a number, while an unset count leaves
  // its key out.
  setOptional(json, "additions", additions);
  setOptional(json, "deletions", deletions);
  return json;
}

FileChangeSummary FileChangeSummary::fromJSON(const JSONValue& value) {
  const Fields f(value, "FileChangeSummary");
  FileChangeSummary r;
  readCommonChange(f, r);
  r.additions = f.optionalInteger("additions");
  r.deletions = f.optionalInteger("deletions");
  return r;
}

std::size_t FileChangeSummary::hash() const noexcept { return toJSON().hash(); }

// Carries the texts before and after where the summary carries only counts. An empty text is
// written as an empty string and so stays distinct from no text.
JSONValue FileChangeRecord::toJSON() const {
  JSONValue json = commonChangeJSON(*this);
  setOptional(json, "before", before);
  setOptional(json, "after", after);
  return json;
}

// If a later field throws, the partly filled local record is discarded with it.
FileChangeRecord FileChangeRecord::fromJSON(const JSONValue& value) {
  const Fields f(value, "FileChangeRecord");
  FileChangeRecord r;
  readCommonChange(f, r);
  r.before = f.optionalString("before");
  r.after = f.optionalString("after");
  return r;
}

// Goes through the JSON form, which includes both texts, so each call costs more the longer they
// are.
std::size_t FileChangeRecord::hash() const noexcept { return toJSON().hash(); }

// ---- FileChangeCursor -----------------------------------------------------------

JSONValue FileChangeCursor::toJSON() const {
  JSONValue json = JSONValue::object({{"createdAt", createdAt}, {"id", id}});
  // A cursor without a sequence leaves the key out, and fromJSON reads that back as no value.
  setOptional(json, "sequence", sequence);
  return json;
}

// The values are positional, so their order must follow the cursor's members. Braces evaluate from
// left to right, so createdAt is the first to be checked.
FileChangeCursor FileChangeCursor::fromJSON(const JSONValue& value) {
  const Fields f(value, "FileChangeCursor");
  return FileChangeCursor{f.integer("createdAt"), f.string("id"), f.optionalInteger("sequence")};
}

std::size_t FileChangeCursor::hash() const noexcept { return toJSON().hash(); }

// ---- FileChangeReviewScope ------------------------------------------------------

JSONValue FileChangeReviewScope::toJSON() const {
  // The case is encoded as the single key of an object, for example {"turn":{"messageId":"m1"}};
  // the other two cases hold an empty object. lastTurn breaks out to the return below, so every
  // path through the function returns a value.
  switch (kind_) {
    case Kind::turn:
      return JSONValue::object({{"turn", JSONValue::object({{"messageId", messageId_}})}});
    case Kind::chat:
      return JSONValue::object({{"chat", JSONValue::object()}});
    case Kind::lastTurn:
      break;
  }
  return JSONValue::object({{"lastTurn", JSONValue::object()}});
}

// Expects exactly one of the three case keys. Other keys are not counted and do not cause an
// error.
FileChangeReviewScope FileChangeReviewScope::fromJSON(const JSONValue& value) {
  static const std::string kRecord = "FileChangeReviewScope";
  if (!value.isObject()) {
    throw DecodeError(DecodeErrorCode::notAnObject, kRecord, "", kRecord + ": not an object");
  }
  const JSONValue* turnValue = value.member("turn");
  const JSONValue* chatValue = value.member("chat");
  const JSONValue* lastValue = value.member("lastTurn");
  // Each comparison adds 0 or 1. Presence is what counts, even with a null value, unlike in
  // Fields: {"turn":null,"chat":{}} has two keys and is refused.
  const int keys = (turnValue != nullptr) + (chatValue != nullptr) + (lastValue != nullptr);
  if (keys != 1) {
    throw DecodeError(DecodeErrorCode::wrongType, kRecord, "",
                      "Invalid number of keys found, expected one.");
  }
  if (turnValue != nullptr) {
    // The longer record name shows the nesting in errors; without an id the message is
    // "FileChangeReviewScope.turn.messageId: missing".
    const Fields inner(*turnValue, kRecord + ".turn");
    return turn(inner.string("messageId"));
  }
  const JSONValue* inner = chatValue != nullptr ? chatValue : lastValue;
  // Exactly one of the two pointers is set at this point, so inner is not null. The value has to
  // be an object, but whatever it contains is ignored.
  if (!inner->isObject()) {
    throw DecodeError(DecodeErrorCode::wrongType, kRecord, chatValue != nullptr ? "chat" : "lastTurn",
                      kRecord + ": the case's value is not an object");
  }
  return chatValue != nullptr ? chat() : lastTurn();
}

std::size_t FileChangeReviewScope::hash() const noexcept { return toJSON().hash(); }

// ---- FileChangeTurn -------------------------------------------------------------

FileChangeTurn::Kind FileChangeTurn::kindOf(std::string_view messageId) noexcept {
  // The prefix is seven characters long. substr copes with shorter ids by returning what there is,
  // so "revert:42" is a revert, while "revert" without the colon and an empty id are agent turns.
  return messageId.substr(0, 7) == "revert:" ? Kind::revert : Kind::agent;
}

JSONValue FileChangeTurn::toJSON() const {
  return JSONValue::object({{"messageId", messageId},
                            {"kind", std::string(rawText(kind))},
                            {"firstAt", firstAt},
                            {"lastAt", lastAt},
                            {"changes", changes},
                            {"files", files}});
}

FileChangeTurn FileChangeTurn::fromJSON(const JSONValue& value) {
  const Fields f(value, "FileChangeTurn");
  FileChangeTurn t;
  t.messageId = f.string("messageId");
  // The kind is taken from the JSON and is not worked out again from messageId through kindOf.
  t.kind = f.enumeration<Kind>("kind", parseFileChangeTurnKind);
  t.firstAt = f.integer("firstAt");
  t.lastAt = f.integer("lastAt");
  t.changes = f.integer("changes");
  t.files = f.integer("files");
  return t;
}

std::size_t FileChangeTurn::hash() const noexcept { return toJSON().hash(); }

// ---- NetFileChange / NetFileChangeDetail -------------------------------------------

JSONValue NetFileChange::toJSON() const {
  JSONValue json = JSONValue::object({{"ids", stringArray(ids)},
                                      {"path", path},
                                      {"workspace", workspace},
                                      {"kind", std::string(rawText(kind))},
                                      {"lastAt", lastAt},
                                      {"revertible", revertible}});
  setOptional(json, "additions", additions);
  setOptional(json, "deletions", deletions);
  // Does not use setOptional, because the enum has to become its text first.
  if (reverted) json.mutableObject()->set("reverted", std::string(rawText(*reverted)));
  return json;
}

// kind and reverted are handled differently: kind must be present, while reverted may be absent.
// Either one throws on an unknown text.
NetFileChange NetFileChange::fromJSON(const JSONValue& value) {
  const Fields f(value, "NetFileChange");
  NetFileChange c;
  c.ids = f.strings("ids");
  c.path = f.string("path");
  c.workspace = f.string("workspace");
  c.kind = f.enumeration<Kind>("kind", parseNetFileChangeKind);
  c.additions = f.optionalInteger("additions");
  c.deletions = f.optionalInteger("deletions");
  c.lastAt = f.integer("lastAt");
  c.revertible = f.flag("revertible");
  c.reverted = f.optionalEnumeration<Reverted>("reverted", parseNetFileChangeReverted);
  return c;
}

std::size_t NetFileChange::hash() const noexcept { return toJSON().hash(); }

// A missing side counts as empty text, so a created file is compared with nothing and a deleted
// one ends as nothing. The result comes straight from TextDiff and may hold no value, which
// callers must handle.
std::optional<std::vector<DiffHunk>> NetFileChangeDetail::hunks() const {
  return TextDiff::hunks(before.value_or(std::string{}), after.value_or(std::string{}),
                         TextDiff::defaultContext, TextDiff::hunkTimeout);
}

JSONValue NetFileChangeDetail::toJSON() const {
  // The change is nested under its own key and not merged with the texts, so NetFileChange can
  // decode it unaided.
  JSONValue json = JSONValue::object({{"change", change.toJSON()}});
  setOptional(json, "before", before);
  setOptional(json, "after", after);
  return json;
}

// An absent or null change is reported against NetFileChangeDetail, but a fault inside it is
// reported against NetFileChange.
NetFileChangeDetail NetFileChangeDetail::fromJSON(const JSONValue& value) {
  const Fields f(value, "NetFileChangeDetail");
  return NetFileChangeDetail{NetFileChange::fromJSON(f.required("change")),
                             f.optionalString("before"), f.optionalString("after")};
}

std::size_t NetFileChangeDetail::hash() const noexcept { return toJSON().hash(); }

// ---- FileChangeReviewResult -------------------------------------------------------

JSONValue FileChangeReviewResult::toJSON() const {
  // Both arrays are written even when empty, because fromJSON treats them as required.
  JSONValue::Array turnArray;
  for (const auto& turn : turns) turnArray.push_back(turn.toJSON());
  JSONValue::Array fileArray;
  for (const auto& file : files) fileArray.push_back(file.toJSON());
  JSONValue json = JSONValue::object({{"turns", JSONValue(std::move(turnArray))},
                                      {"files", JSONValue(std::move(fileArray))},
                                      {"truncated", truncated}});
  setOptional(json, "messageId", messageId);
  return json;
}

// One bad turn or file fails the whole result; nothing is skipped. The order of the elements is
// kept.
FileChangeReviewResult FileChangeReviewResult::fromJSON(const JSONValue& value) {
  const Fields f(value, "FileChangeReviewResult");
  FileChangeReviewResult r;
  for (const auto& turn : f.array("turns")) r.turns.push_back(FileChangeTurn::fromJSON(turn));
  r.messageId = f.optionalString("messageId");
  for (const auto& file : f.array("files")) r.files.push_back(NetFileChange::fromJSON(file));
  r.truncated = f.flag("truncated");
  return r;
}

std::size_t FileChangeReviewResult::hash() const noexcept { return toJSON().hash(); }

// ---- RevertResult -------------------------------------------------------------------

JSONValue RevertResult::File::toJSON() const {
  return JSONValue::object({{"path", path},
                            {"ids", stringArray(ids)},
                            {"outcome", std::string(rawText(outcome))}});
}

RevertResult::File RevertResult::File::fromJSON(const JSONValue& value) {
  const Fields f(value, "RevertResult.File");
  // Braces fix the order of reading as path, ids, outcome, which must also be the order of the
  // members.
  return File{f.string("path"), f.strings("ids"),
              f.enumeration<RevertOutcome>("outcome", parseRevertOutcome)};
}

JSONValue RevertResult::toJSON() const {
  JSONValue::Array fileArray;
  for (const auto& file : files) fileArray.push_back(file.toJSON());
  JSONValue json =
      JSONValue::object({{"applied", applied}, {"files", JSONValue(std::move(fileArray))}});
  // A result without a batch leaves the key out; applied and files are written in either case.
  setOptional(json, "batchId", batchId);
  return json;
}

// applied is read as stored and not derived from the outcomes of the files.
RevertResult RevertResult::fromJSON(const JSONValue& value) {
  const Fields f(value, "RevertResult");
  RevertResult r;
  r.batchId = f.optionalString("batchId");
  r.applied = f.flag("applied");
  for (const auto& file : f.array("files")) r.files.push_back(File::fromJSON(file));
  return r;
}

std::size_t RevertResult::hash() const noexcept { return toJSON().hash(); }

}  // namespace corvane::files
