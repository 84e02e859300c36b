#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "corvane/files/file_change_records.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::review {

// A text of the language catalogues by key, with named parameters.
using TextLookup = std::function<std::string(std::string_view key, const foundation::TextParams& params)>;

// One comment of the user on a line of the diff, waiting to be sent.
struct LineComment {
  std::string path{};
  std::string location{};  // ready to show, such as "line 21"
  std::vector<std::string> quote{};
  std::string text{};

  friend bool operator==(const LineComment&, const LineComment&) = default;
};

// One displayed line of a hunk.
struct DiffRow {
  QString kind{};  // "+", "-" or " "
  std::optional<int> old{};
  std::optional<int> now{};
  QString text{};

  // The number a comment on the row names: the new one, else the old, else 0.
  int commentLine() const { return now.value_or(old.value_or(0)); }
  friend bool operator==(const DiffRow&, const DiffRow&) = default;
};

inline constexpr std::size_t kFeedbackQuoteLines = 12;
inline constexpr qsizetype kFeedbackLimit = 15'000;

// The status text after a whole-file revert, from the files' outcomes.
std::string revertSummary(const std::vector<files::RevertResult::File>& files, const TextLookup& texts);

// The rows of a hunk, numbered from its first old and new line.
std::vector<DiffRow> diffRows(std::int64_t oldStart, std::int64_t newStart, const std::vector<std::string>& lines);

// The prompt that hands the comments to the agent: the header, then per
// comment its heading, at most 12 quoted lines and its text; at most 15,000
// characters. Empty without comments.
QString feedbackPrompt(const std::vector<LineComment>& comments, const std::string& header);

// Whether a file's path passes the file list's filter: contained without
// regard to case; the empty filter passes all.
bool passesFilter(const std::string& path, const QString& filter);

// The part of a path after its last slash (trailing slashes ignored).
QString lastPathComponent(const std::string& path);

// Empty after removing spaces and tabs (not line breaks) at both ends.
bool isBlankComment(const QString& text);

}  // namespace corvane::review
