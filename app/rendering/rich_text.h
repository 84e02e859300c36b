#pragma once

#include <string>
#include <string_view>
#include <vector>

class QString;

namespace corvane::rendering {

// An answer's Markdown as rich text (full Markdown with tables, read by
// cmark-gfm): runs with a font and maybe a link, blocks separated by one
// line feed, list markers added. Its plain text is what annotations and
// read-aloud count characters on.
struct RichRun {
  std::string text;
  double pointSize = kStandardSize;
  bool bold = false;
  bool italic = false;
  bool monospace = false;
  std::string link;
  bool styled = true;  // false for the line feeds between blocks
  bool strike = false;  // "~~text~~"

  static constexpr double kStandardSize = 13.0;
  friend bool operator==(const RichRun&, const RichRun&) = default;
};

std::vector<RichRun> markdownRichText(std::string_view markdown);
std::string richPlainText(const std::vector<RichRun>& runs);
// An HTML document of the runs, for the clipboard.
std::string richHtml(const std::vector<RichRun>& runs);

// Replaces the clipboard with the Markdown as plain text and the converted
// answer as HTML and RTF (rtf_writer.h) on one item.
void copyMarkdownToClipboard(const QString& markdown);

}  // namespace corvane::rendering
