/*
 * Turns inline Markdown into a flat list of styled runs, and such runs into rich-text HTML. The
 * reader moves from left to right; codeSpan, link and emphasis return the index after their
 * construct, or the index they were given when it does not match, and read then emits the marker
 * as text. Links and emphasis call read again on their contents with an extended Style, so nesting
 * becomes flags on flat runs instead of a tree. The HTML writer handles each run by itself and
 * swaps placeholder characters for ready-made HTML.
 */
#include "rendering/inline_markdown.h"

#include <cstring>

#include "rendering/ascii_punctuation.h"
#include "rendering/link_policy.h"

namespace corvane::rendering {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Every byte of a multi-byte UTF-8 character counts as a word character, so "_" next to an
// accented letter is treated as inside a word.
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The styling inherited from the enclosing markup. Code is not part of it because a code span's
// body is never read for further markup.
struct Style {
  bool strong = false;
  bool emphasis = false;
  std::string link;
};

class InlineRunReader {
 public:
  explicit InlineRunReader(std::vector<InlineRun>& out) : out_(out) {}

  // Escapes are tried first so that an escaped marker cannot open anything, and code spans come
  // before links and emphasis. Every branch advances i, so the loop ends for any input.
  void read(std::string_view text, const Style& style) {
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1])) {
        append(std::string(1, text[i + 1]), style, false);
        i += 2;
        continue;
      }
      if (c == '`') {
        if (std::size_t next = codeSpan(text, i, style); next != i) {
          i = next;
          continue;
        }
        // The whole unmatched run is emitted at once; stepping by one backtick would let its tail
        // open a shorter span.
        std::size_t run = runLength(text, i, '`');
        append(std::string(text.substr(i, run)), style, false);
        i += run;
        continue;
      }
      // Links do not nest: inside a label style.link is set, so a further "[" is plain text.
      if (c == '[' && style.link.empty()) {
        if (std::size_t next = link(text, i, style); next != i) {
          i = next;
          continue;
        }
      }
      if (c == '*' || c == '_') {
        if (std::size_t next = emphasis(text, i, style); next != i) {
          i = next;
          continue;
        }
        std::size_t run = runLength(text, i, c);
        append(std::string(text.substr(i, run)), style, false);
        i += run;
        continue;
      }
      append(std::string(1, c), style, false);
      ++i;
    }
  }

 private:
  static std::size_t runLength(std::string_view text, std::size_t at, char c) {
    std::size_t end = at;
    while (end < text.size() && text[end] == c) ++end;
    return end - at;
  }

  // A backtick run closed by a run of the same length; returns the index
  // after it, or `at` when there is none.
  std::size_t codeSpan(std::string_view text, std::size_t at, const Style& style) {
    // Only a run of equal length closes the span. In "``a`b``" the opening length is 2, the single
    // backtick after a is skipped, and the body is "a`b".
    const std::size_t open = runLength(text, at, '`');
    std::size_t search = at + open;
    while (search < text.size()) {
      std::size_t found = text.find('`', search);
      if (found == std::string_view::npos) return at;
      const std::size_t close = runLength(text, found, '`');
      if (close == open) {
        std::string body(text.substr(at + open, found - at - open));
        // One space on each side is padding, unless the span is only spaces.
        if (body.size() >= 2 && body.front() == ' ' && body.back() == ' ' &&
            body.find_first_not_of(' ') != std::string::npos) {
          body = body.substr(1, body.size() - 2);
        }
        append(body, style, true);
        return found + close;
      }
      search = found + close;
    }
    return at;
  }

  // "[label](target)"; the label may hold markup, the target no spaces.
  std::size_t link(std::string_view text, std::size_t at, const Style& style) {
    // Counts nested brackets, so "[a [b] c](t)" closes at the last "]". Escaped characters and
    // code spans are stepped over, since a bracket inside them must not count.
    int depth = 0;
    std::size_t close = std::string_view::npos;
    for (std::size_t j = at; j < text.size(); ++j) {
      if (text[j] == '\\') {
        ++j;
        continue;
      }
      if (text[j] == '`') {
        std::size_t run = runLength(text, j, '`');
        std::size_t end = text.find(std::string(run, '`'), j + run);
        if (end != std::string_view::npos) j = end + run - 1;
        continue;
      }
      if (text[j] == '[') ++depth;
      if (text[j] == ']' && --depth == 0) {
        close = j;
        break;
      }
    }
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != '(') return at;
    std::size_t targetStart = close + 2;
    std::size_t targetEnd = targetStart;
    bool angle = targetStart < text.size() && text[targetStart] == '<';
    if (angle) {
      targetEnd = text.find('>', targetStart);
      if (targetEnd == std::string_view::npos || targetEnd + 1 >= text.size() || text[targetEnd + 1] != ')')
        return at;
    } else {
      // Balanced parentheses belong to the target: "[a](b(c))" gives "b(c)". White space before
      // the closing parenthesis means this is no link.
      int parens = 0;
      while (targetEnd < text.size()) {
        const char t = text[targetEnd];
        if (isSpace(t)) return at;
        if (t == '(') ++parens;
        if (t == ')') {
          if (parens == 0) break;
          --parens;
        }
        ++targetEnd;
      }
      if (targetEnd >= text.size()) return at;
    }
    std::string target = angle ? std::string(text.substr(targetStart + 1, targetEnd - targetStart - 1))
                               : std::string(text.substr(targetStart, targetEnd - targetStart));
    if (target.empty()) return at;
    Style inner = style;
    inner.link = target;
    const std::string_view label = text.substr(at + 1, close - at - 1);
    // A link without a label shows its target, so it still leaves visible text.
    if (label.empty()) {
      append(target, inner, false);
    } else {
      read(label, inner);
    }
    // Steps past the closing parenthesis; in the angle form targetEnd is at ">", one character
    // earlier.
    return (angle ? targetEnd + 1 : targetEnd) + 1;
  }

  // "*x*", "**x**", "***x***" and the same with "_"; the opening may not be
  // followed by white space nor the closing preceded by it; "_" does not open
  // or close inside a word.
  std::size_t emphasis(std::string_view text, std::size_t at, const Style& style) {
    const char c = text[at];
    const std::size_t run = runLength(text, at, c);
    // The widest delimiter is tried first so that "***x***" becomes strong and emphasis together.
    // Opening runs longer than three are tried only with width 1.
    for (std::size_t width : {std::size_t{3}, std::size_t{2}, std::size_t{1}}) {
      if (run < width) continue;
      if (run != width && width != 1 && run > 3) continue;
      const std::size_t bodyStart = at + width;
      if (bodyStart >= text.size() || isSpace(text[bodyStart])) continue;
      if (c == '_' && at > 0 && isWordChar(text[at - 1])) continue;
      const std::string delimiter(width, c);
      // Skips the rest of the opening run, which would otherwise be found as its own closing
      // delimiter.
      std::size_t search = bodyStart + (run > width ? run - width : 0);
      while (search < text.size()) {
        std::size_t found = text.find(delimiter, search);
        if (found == std::string_view::npos) break;
        const std::size_t closeRun = runLength(text, found, c);
        // A single delimiter passes over runs of two: in "*a **b** c*" the runs at 3 and 6 are
        // rejected and the star at 10 closes. The body must not be empty.
        const bool fits = found > bodyStart && !isSpace(text[found - 1]) &&
                          (width != 1 || closeRun == 1 || closeRun == 3) &&
                          (width == 1 || closeRun >= width) &&
                          !(c == '_' && found + width < text.size() && isWordChar(text[found + width]));
        if (fits) {
          // "**a *b***": strong closes with the last two of the run, so the
          // emphasis inside keeps its own closing star.
          const std::size_t closeAt = width == 2 ? found + closeRun - width : found;
          Style inner = style;
          if (width >= 2) inner.strong = true;
          if (width != 2) inner.emphasis = true;
          read(text.substr(bodyStart, closeAt - bodyStart), inner);
          return closeAt + width;
        }
        // Moves past the whole rejected run so its remaining characters are not tested as a
        // shorter one.
        search = found + closeRun;
      }
    }
    return at;
  }

  // Text arrives mostly one character at a time; joining it to the last run when all styling
  // matches keeps the list short and adjacent runs distinct.
  void append(const std::string& text, const Style& style, bool code) {
    if (text.empty()) return;
    if (!out_.empty()) {
      InlineRun& last = out_.back();
      if (last.strong == style.strong && last.emphasis == style.emphasis && last.code == code &&
          last.link == style.link) {
        last.text += text;
        return;
      }
    }
    out_.push_back(InlineRun{text, style.strong, style.emphasis, code, style.link});
  }

  std::vector<InlineRun>& out_;
};

// Decodes one UTF-8 character at `i`; advances `i`. Invalid bytes count as
// themselves.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the text is taken as a single byte, which keeps the reads
  // below in range.
  if (i + static_cast<std::size_t>(length) > text.size()) length = 1;
  // Masks off the length bits of the lead byte. For EE 80 80 the length is 3, the mask 0x0F leaves
  // 0x0E, and two shifts by six give 0xE000.
  char32_t value = length == 1 ? byte : byte & (0x7F >> length);
  for (int k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += static_cast<std::size_t>(length);
  return value;
}

}  // namespace

std::vector<InlineRun> parseInlineMarkdown(std::string_view text) {
  std::vector<InlineRun> runs;
  InlineRunReader(runs).read(text, Style{});
  return runs;
}

// Writes the three-byte UTF-8 form directly, so n must stay below 0x2000; kMaxPlaceholders keeps
// well within that. For n = 1 the bytes are EE 80 81.
std::string placeholderCharacter(std::size_t n) {
  const auto cp = static_cast<char32_t>(kFirstPlaceholder + n);
  std::string out;
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
  return out;
}

// Serves both text and attribute values. Single quotes are left alone, so attributes built from it
// must use double quotes. Dropping "\r" makes a CRLF pair one line break.
std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br/>"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

std::string inlineRunsToHtml(const std::vector<InlineRun>& runs, const InlineHtmlStyle& style,
                             const std::vector<std::string>& placeholders) {
  std::string html = "<span style=\"white-space: pre-wrap;\">";
  for (const InlineRun& run : runs) {
    std::string open, close;
    // A target the view would not open is no link: shown as its text, so
    // it is neither clicked nor copied from the view as a link.
    if (!run.link.empty() && isShownAsLink(run.link)) {
      open += "<a href=\"" + escapeHtml(run.link) + "\"";
      if (!run.linkTitle.empty()) open += " title=\"" + escapeHtml(run.linkTitle) + "\"";
      open += " style=\"color:" + style.linkColor + ";\">";
      // Closing tags are prepended, so they come out in the reverse order of the opening ones.
      close = "</a>" + close;
    }
    if (run.strong) {
      open += "<b>";
      close = "</b>" + close;
    }
    if (run.strike) {
      open += "<s>";
      close = "</s>" + close;
    }
    if (run.emphasis) {
      open += "<i>";
      close = "</i>" + close;
    }
    if (run.code) {
      open += "<code style=\"background-color:" + style.codeBackground + ";\">";
      close = "</code>" + close;
    }
    std::string body;
    std::string pending;
    // Each stretch of text gets its own full set of tags, because a placeholder splits the run:
    // bold "a", formula, "b" becomes "<b>a</b>", the formula's HTML, then "<b>b</b>".
    auto flush = [&] {
      if (!pending.empty()) body += open + escapeHtml(pending) + close;
      pending.clear();
    };
    for (std::size_t i = 0; i < run.text.size();) {
      const std::size_t start = i;
      const char32_t cp = nextCodePoint(run.text, i);
      const std::string* replacement = nullptr;
      // The first test keeps the unsigned subtraction from wrapping. A private-use character
      // beyond the list is ordinary text.
      if (cp >= kFirstPlaceholder && cp - kFirstPlaceholder < placeholders.size()) {
        replacement = &placeholders[cp - kFirstPlaceholder];
      }
      if (replacement) {
        flush();
        // Goes in unescaped and outside the run's tags, so callers must pass finished HTML.
        body += *replacement;
      } else {
        pending.append(run.text, start, i - start);
      }
    }
    flush();
    html += body;
  }
  html += "</span>";
  return html;
}

}  // namespace corvane::rendering
