#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::rendering {

// One stretch of inline text with the same styling.
struct InlineRun {
  InlineRun() = default;
  InlineRun(std::string text_, bool strong_ = false, bool emphasis_ = false, bool code_ = false, std::string link_ = {})
      : text(std::move(text_)), strong(strong_), emphasis(emphasis_), code(code_), link(std::move(link_)) {}

  std::string text;
  bool strong = false;
  bool emphasis = false;
  bool code = false;
  std::string link;  // the target when the run is inside a link
  // Set only by the full reader of an answer (markdown_document.h):
  bool strike = false;     // "~~text~~"
  std::string linkTitle;   // the title of the link the run is in
  bool hardBreak = false;  // the run is a hard line break ("\n")
  bool rawHtml = false;    // HTML as written: shown as its text
  // The enclosing emphasis, strong, strikethrough, link and image spans of
  // the run, outermost first, as indices into its text's spans.
  std::vector<int> spans;

  friend bool operator==(const InlineRun&, const InlineRun&) = default;
};

// Our small inline Markdown reader: emphasis ("*" or "_"), strong emphasis
// ("**" or "__"), inline code (backtick runs), links "[text](target)" and
// backslash escapes of ASCII punctuation. Block syntax is not read and white
// space, line feeds included, is kept as it is. Adjacent runs with the same
// styling are merged. Never fails: markup without its closing half is text.
std::vector<InlineRun> parseInlineMarkdown(std::string_view text);

// The runs as Qt rich text (HTML a QML Text shows with RichText). Text is
// escaped, line feeds become <br>, white space is kept by pre-wrap. Only a
// link the view may open (isShownAsLink) becomes an anchor.
// `placeholders[n]` is the HTML that stands for the character U+E000 + n of
// the text (a formula placeholder).
struct InlineHtmlStyle {
  std::string codeBackground = "#ececf0";
  std::string linkColor = "#2463eb";
};
std::string inlineRunsToHtml(const std::vector<InlineRun>& runs, const InlineHtmlStyle& style,
                             const std::vector<std::string>& placeholders = {});

inline constexpr char32_t kFirstPlaceholder = 0xE000;
inline constexpr std::size_t kMaxPlaceholders = 6000;
// The UTF-8 form of U+E000 + n.
std::string placeholderCharacter(std::size_t n);

std::string escapeHtml(std::string_view text);

}  // namespace corvane::rendering
