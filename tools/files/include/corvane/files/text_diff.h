#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::files {

// One hunk of a file's diff as text, each line with its one-character prefix
// (" ", "+", "-", or the "\ No newline at end of file" marker).
struct DiffHunk {
  std::int64_t oldStart = 0;
  std::int64_t oldLines = 0;
  std::int64_t newStart = 0;
  std::int64_t newLines = 0;
  std::vector<std::string> lines{};

  core::JSONValue toJSON() const;
  // All five keys required; throws DecodeError otherwise.
  static DiffHunk fromJSON(const core::JSONValue& value);

  friend bool operator==(const DiffHunk&, const DiffHunk&) = default;
  std::size_t hash() const noexcept;
};

// Names one hunk of a file's hunk list by position and numbers, so that a
// revert undoes exactly the hunk the user saw (and nothing when it changed).
struct HunkReference {
  std::int64_t index = 0;
  std::int64_t oldStart = 0;
  std::int64_t oldLines = 0;
  std::int64_t newStart = 0;
  std::int64_t newLines = 0;

  HunkReference() = default;
  HunkReference(std::int64_t position, std::int64_t firstOld, std::int64_t oldCount,
                std::int64_t firstNew, std::int64_t newCount)
      : index(position), oldStart(firstOld), oldLines(oldCount), newStart(firstNew),
        newLines(newCount) {}
  HunkReference(std::int64_t position, const DiffHunk& hunk)
      : HunkReference(position, hunk.oldStart, hunk.oldLines, hunk.newStart, hunk.newLines) {}

  core::JSONValue toJSON() const;
  static HunkReference fromJSON(const core::JSONValue& value);  // throws DecodeError

  friend bool operator==(const HunkReference&, const HunkReference&) = default;
  std::size_t hash() const noexcept;
};

// The journal's line diff: byte lines split after each line feed (the line
// feed stays in the line; "\r\n" and "\n" lines differ), a Myers O(ND)
// shortest edit script under a time budget. When the budget runs out the
// answer is none, never a worse script. Pure functions, any thread.
class TextDiff {
 public:
  TextDiff() = delete;

  // A line's bytes, line feed included.
  using Line = std::string;
  using Budget = std::optional<std::chrono::nanoseconds>;

  static constexpr int defaultContext = 3;
  static constexpr std::chrono::milliseconds hunkTimeout{100};
  static constexpr std::chrono::milliseconds countTimeout{10};
  static const std::string& noNewlineMarker();  // "\ No newline at end of file"

  // One run of lines: added, removed, or neither (unchanged, from the new text).
  struct Component {
    std::vector<Line> lines{};
    bool added = false;
    bool removed = false;

    friend bool operator==(const Component&, const Component&) = default;
  };

  struct ByteHunk {
    std::int64_t oldStart = 0;
    std::int64_t oldLines = 0;
    std::int64_t newStart = 0;
    std::int64_t newLines = 0;
    std::vector<std::string> lines{};  // bytes, without line feeds

    // The hunk that undoes this one.
    ByteHunk inverted() const;

    friend bool operator==(const ByteHunk&, const ByteHunk&) = default;
  };

  static std::vector<Line> splitLines(std::string_view bytes);

  static std::optional<std::vector<Component>> diff(const std::vector<Line>& oldLines,
                                                    const std::vector<Line>& newLines,
                                                    Budget timeout = std::nullopt);

  static std::optional<std::vector<ByteHunk>> byteHunks(std::string_view oldBytes,
                                                        std::string_view newBytes,
                                                        int context = defaultContext,
                                                        Budget timeout = std::nullopt);

  // Over the UTF-8 bytes; lines decoded with U+FFFD for invalid sequences.
  static std::optional<std::vector<DiffHunk>> hunks(std::string_view oldText,
                                                    std::string_view newText,
                                                    int context = defaultContext,
                                                    Budget timeout = hunkTimeout);

  // (added lines, removed lines).
  static std::optional<std::pair<std::int64_t, std::int64_t>> lineCounts(
      std::string_view oldText, std::string_view newText, Budget timeout = countTimeout);

  // The bytes with the hunk applied at the nearest place it fits to its
  // recorded position; none when it fits nowhere.
  static std::optional<std::string> apply(const ByteHunk& hunk, std::string_view current);

  // The current text with the referenced hunk of the change before -> after
  // undone; none when the hunk no longer exists or no longer fits.
  static std::optional<std::string> revertHunk(const HunkReference& reference,
                                               std::string_view current,
                                               const std::optional<std::string>& before,
                                               const std::optional<std::string>& after);
};

// Decodes bytes as UTF-8, every invalid sequence becoming U+FFFD.
std::string repairUTF8(std::string_view bytes);

}  // namespace corvane::files

template <>
struct std::hash<corvane::files::DiffHunk> {
  std::size_t operator()(const corvane::files::DiffHunk& h) const noexcept { return h.hash(); }
};
template <>
struct std::hash<corvane::files::HunkReference> {
  std::size_t operator()(const corvane::files::HunkReference& h) const noexcept {
    return h.hash();
  }
};
