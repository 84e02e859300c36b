/*
 * Turns the raw segments of a finished transcription into one text. completedTranscriptText checks
 * the shape of the result and passes its segments to transcriptText, which drops blank ones and
 * decides once, for the whole transcript, whether headings are used. transcriptSegmentText then
 * renders each kept segment, with transcriptTimeText and speakerName supplying the parts of its
 * heading. Missing or mistyped input leads to empty text or no value.
 */
#include "composer/transcript_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "composer/composer_rules.h"

namespace corvane::composer {

namespace {
std::string textOf(const core::JSONValue& segment, std::string_view key) {
  return segment.isObject() ? segment.string(key).value_or("") : std::string();
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool isWordCharacter(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Whether `label` starts with "speaker" in any letter case.
bool startsWithSpeaker(std::string_view label) {
  constexpr std::string_view word = "speaker";
  if (label.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(label[i]) != word[i]) return false;
  }
  return true;
}

// The rules run in order: a single letter ("b" gives "Spreker B"), then "speaker" with a number,
// then "speaker" as a whole word, else the label unchanged. Numbers count from zero in the label
// and from one in the result, so "speaker_0" gives "Spreker 1".
std::string speakerName(const std::string& label) {
  if (label.size() == 1 && isAsciiLetter(label[0])) return std::string("Spreker ") + upper(label[0]);
  if (startsWithSpeaker(label)) {
    std::string_view rest = std::string_view(label).substr(7);
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '_' || rest[0] == '-')) rest.remove_prefix(1);
    const bool digits = !rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos;
    if (digits) {
      std::int64_t n = 0;
      // A number too long for 64 bits sets an error here and falls through to the word rule below.
      const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
      // The largest number has no successor: it is shown as it came.
      if (error == std::errc() && end == rest.data() + rest.size() && n < std::numeric_limits<std::int64_t>::max()) {
        return "Spreker " + std::to_string(n + 1);
      }
    }
    // "^speaker\b": the word must end there.
    if (label.size() == 7 || !isWordCharacter(label[7])) return "Spreker" + label.substr(7);
  }
  return label;
}
}  // namespace

std::string transcriptTimeText(double seconds) {
  std::int64_t n = 0;
  if (std::isfinite(seconds)) {
    const double floored = std::floor(seconds);
    // Capped before the cast, because converting a double that does not fit the integer type is
    // undefined behaviour.
    if (floored > 2147483647.0) {
      n = 2147483647;
    } else if (floored > 0) {
      n = static_cast<std::int64_t>(floored);
    }
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(n / 60), static_cast<long long>(n % 60));
  return buffer;
}

std::string transcriptSegmentText(std::int64_t index, const core::JSONValue& segment, bool withHeading) {
  const std::string text = trimmed(textOf(segment, "text"));
  if (!withHeading) return text;
  const auto start = segment.isObject() ? segment.number("start") : std::nullopt;
  const auto end = segment.isObject() ? segment.number("end") : std::nullopt;
  // Both times are needed for a range; with only one of them the heading falls back to the segment
  // number.
  std::string heading = start && end ? transcriptTimeText(*start) + " - " + transcriptTimeText(*end)
                                     : "Segment " + std::to_string(index + 1);
  const std::string label = trimmed(textOf(segment, "speaker"));
  if (!label.empty()) heading += " - " + speakerName(label);
  return "**" + heading + "**\n\n" + text;
}

std::string transcriptText(const core::JSONValue& segments) {
  // Points into `segments`, which outlives this call's use of it, so no segment is copied.
  std::vector<const core::JSONValue*> kept;
  if (const auto* list = segments.arrayValue()) {
    for (const auto& segment : *list) {
      if (!isTextBlank(textOf(segment, "text"))) kept.push_back(&segment);
    }
  }
  bool withHeading = false;
  for (const auto* segment : kept) withHeading = withHeading || !isTextBlank(textOf(*segment, "speaker"));
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += withHeading ? "\n\n" : " ";
    // The index counts kept segments, so dropped blank ones leave no gap in "Segment 1", "Segment
    // 2".
    out += transcriptSegmentText(static_cast<std::int64_t>(i), *kept[i], withHeading);
  }
  return out;
}

std::optional<std::string> completedTranscriptText(const core::JSONValue& result) {
  if (!result.isObject() || result.string("status") != std::optional<std::string>("afgerond")) return std::nullopt;
  const auto* transcription = result.member("transcription");
  if (transcription == nullptr || !transcription->isObject()) return std::nullopt;
  const auto* raw = transcription->member("rawSegments");
  core::JSONValue segments = core::JSONValue::array();
  if (raw != nullptr && raw->isArray()) {
    // One entry that is no object discards the whole list, so a partly readable transcript is not
    // passed off as complete.
    bool allObjects = true;
    for (const auto& entry : *raw->arrayValue()) allObjects = allObjects && entry.isObject();
    if (allObjects) segments = *raw;
  }
  auto text = transcriptText(segments);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace corvane::composer
