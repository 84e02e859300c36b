// The diff hunks and hunk references as JSON records, and their hashes.
#include <functional>
#include <string>
#include <string_view>

#include "corvane/agent/model/decode_error.h"
#include "corvane/files/text_diff.h"

namespace corvane::files {

namespace {

using agent::DecodeError;
using agent::DecodeErrorCode;

// Mixes one value into the seed in place. The shifted old seed takes part, so the result depends
// on the order of the calls. A zero still counts: seed 0 with value 0 becomes 0x9e3779b97f4a7c15,
// not 0.
void hashCombine(std::size_t& seed, std::size_t value) noexcept {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// An absent member and a null one are the same error, missingKey; a value that intValue does not
// accept is wrongType. The record name only serves the error, as in: DiffHunk: missing "oldStart".
std::int64_t requiredInteger(const core::JSONValue& value, std::string_view record,
                             std::string_view key) {
  const core::JSONValue* member = value.member(key);
  if (member == nullptr || member->isNull()) {
    throw DecodeError(DecodeErrorCode::missingKey, std::string(record), std::string(key),
                      std::string(record) + ": missing \"" + std::string(key) + "\"");
  }
  const auto number = member->intValue();
  if (!number) {
    throw DecodeError(DecodeErrorCode::wrongType, std::string(record), std::string(key),
                      std::string(record) + ": \"" + std::string(key) + "\" is not an integer");
  }
  return *number;
}

// Called before the first key is looked up, so a value of the wrong shape is reported as
// notAnObject and not as a missing key. The key in the error is empty because the whole value is
// at fault.
void requireObject(const core::JSONValue& value, std::string_view record) {
  if (!value.isObject()) {
    throw DecodeError(DecodeErrorCode::notAnObject, std::string(record), "",
                      std::string(record) + ": not an object");
  }
}

}  // namespace

// ---- DiffHunk / HunkReference ------------------------------------------------

core::JSONValue DiffHunk::toJSON() const {
  core::JSONValue::Array array;
  array.reserve(lines.size());
  for (const auto& line : lines) array.emplace_back(line);
  return core::JSONValue::object({{"oldStart", oldStart},
                                  {"oldLines", oldLines},
                                  {"newStart", newStart},
                                  {"newLines", newLines},
                                  {"lines", core::JSONValue(std::move(array))}});
}

// The first fault throws, so a half-filled hunk never reaches the caller. The four numbers are
// taken as they stand, with no range check and no comparison with the count of lines.
DiffHunk DiffHunk::fromJSON(const core::JSONValue& value) {
  static constexpr std::string_view kRecord = "DiffHunk";
  requireObject(value, kRecord);
  DiffHunk hunk;
  hunk.oldStart = requiredInteger(value, kRecord, "oldStart");
  hunk.oldLines = requiredInteger(value, kRecord, "oldLines");
  hunk.newStart = requiredInteger(value, kRecord, "newStart");
  hunk.newLines = requiredInteger(value, kRecord, "newLines");
  const core::JSONValue* lines = value.member("lines");
  if (lines == nullptr || lines->isNull()) {
    throw DecodeError(DecodeErrorCode::missingKey, std::string(kRecord), "lines",
                      "DiffHunk: missing \"lines\"");
  }
  const auto* array = lines->arrayValue();
  if (array == nullptr) {
    throw DecodeError(DecodeErrorCode::wrongType, std::string(kRecord), "lines",
                      "DiffHunk: \"lines\" is not an array");
  }
  // An empty array is accepted and gives a hunk without lines; a single element that is not a
  // string fails the whole hunk.
  for (const auto& line : *array) {
    const std::string* text = line.stringValue();
    if (text == nullptr) {
      throw DecodeError(DecodeErrorCode::wrongType, std::string(kRecord), "lines",
                        "DiffHunk: a line is not a string");
    }
    hunk.lines.push_back(*text);
  }
  return hunk;
}

std::size_t DiffHunk::hash() const noexcept {
  std::size_t seed = 0;
  // The braced list compiles only while all four members have the same type. The numbers go in
  // before the lines, and changing that order changes the hash.
  for (const auto number : {oldStart, oldLines, newStart, newLines}) {
    hashCombine(seed, std::hash<std::int64_t>{}(number));
  }
  for (const auto& line : lines) hashCombine(seed, std::hash<std::string>{}(line));
  return seed;
}

// Carries the index and the four range numbers but no line text, so a reference stays small
// however long the hunk is.
core::JSONValue HunkReference::toJSON() const {
  return core::JSONValue::object({{"index", index},
                                  {"oldStart", oldStart},
                                  {"oldLines", oldLines},
                                  {"newStart", newStart},
                                  {"newLines", newLines}});
}

// The arguments are positional and all integers, so two swapped keys would still compile. Their
// order of evaluation is unspecified in a parenthesised call: with several bad keys, the one
// reported may vary between compilers.
HunkReference HunkReference::fromJSON(const core::JSONValue& value) {
  static constexpr std::string_view kRecord = "HunkReference";
  requireObject(value, kRecord);
  return HunkReference(requiredInteger(value, kRecord, "index"),
                       requiredInteger(value, kRecord, "oldStart"),
                       requiredInteger(value, kRecord, "oldLines"),
                       requiredInteger(value, kRecord, "newStart"),
                       requiredInteger(value, kRecord, "newLines"));
}

// The index is mixed in along with the ranges, so references with equal ranges at different
// indexes normally hash differently.
std::size_t HunkReference::hash() const noexcept {
  std::size_t seed = 0;
  for (const auto number : {index, oldStart, oldLines, newStart, newLines}) {
    hashCombine(seed, std::hash<std::int64_t>{}(number));
  }
  return seed;
}

}  // namespace corvane::files
