/*
 * Formats the hunks that TextDiff computes into one string: the two path headers once, then for
 * each hunk its range line and its lines.
 */
#include "unified_diff.h"

#include "corvane/files/text_diff.h"

namespace corvane::files_tool {

std::optional<std::string> unifiedDiff(const std::string& oldPath, const std::string& newPath,
                                       std::string_view before, std::string_view after) {
  const auto hunks = files::TextDiff::hunks(before, after);
  if (!hunks) return std::nullopt;
  std::string out;
  if (hunks->empty()) return out;
  out = "--- " + oldPath + "\n+++ " + newPath + "\n";
  for (const auto& hunk : *hunks) {
    out += "@@ -" + std::to_string(hunk.oldStart) + "," + std::to_string(hunk.oldLines) + " +" +
           std::to_string(hunk.newStart) + "," + std::to_string(hunk.newLines) + " @@\n";
    for (const auto& text : hunk.lines) {
      // Nothing is prefixed here, so each line must already carry its leading space, '-' or '+'.
      out += text;
      out += '\n';
    }
  }
  return out;
}

}  // namespace corvane::files_tool
