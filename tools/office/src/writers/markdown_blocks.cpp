/*
 * Splits Markdown into a flat sequence of blocks and answers questions about the result, such as
 * its title or which blocks should share a page. DocumentBlock::parse normalizes the text, tries
 * cmarkBlocks, and falls back to lineBlocks when that yields nothing. The fallback runs
 * BlockParser, which tests each line against the block forms in a fixed order and calls itself on
 * the stripped lines of quotes and list items. Nested calls append to the same vector, so nesting
 * survives just as list data and a quote flag on the blocks.
 */
#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "corvane/office/writers/document_block.h"
#include "markdown_cmark.h"
#include "markdown_text.h"

namespace corvane::office {
namespace {

using markdown::isBlank;
using markdown::Pattern;
using markdown::trimBlanks;
using Kind = DocumentBlock::Kind;
using Captures = std::vector<std::optional<std::string>>;

// Compiled once and shared through patterns(). The line patterns allow up to three leading spaces,
// because four columns already mean indented code; the two comment patterns are matched against
// the plain text of a finished block instead.
struct Patterns {
  Pattern fence{"^ {0,3}(`{3,}|~{3,})"};
  // The text group is lazy, so closing marks stay out of it: "## Title ##" yields "##" and
  // "Title". "#tag" does not match, since a blank or the line's end must follow the marks.
  Pattern atx{"^ {0,3}(#{1,6})(?:[ \\t]+(.*?))?(?:[ \\t]+#+)?[ \\t]*$"};
  Pattern thematic{"^ {0,3}(?:(?:\\*[ \\t]*){3,}|(?:-[ \\t]*){3,}|(?:_[ \\t]*){3,})$"};
  Pattern bullet{"^( {0,3})([-*+])([ \\t]+|$)(.*)$"};
  Pattern ordered{"^( {0,3})(\\d{1,9})([.)])([ \\t]+|$)(.*)$"};
  Pattern delimiterRow{"^ {0,3}\\|?[ \\t]*:?-+:?[ \\t]*(?:\\|[ \\t]*:?-+:?[ \\t]*)*\\|?[ \\t]*$"};
  Pattern setext{"^ {0,3}(=+|-+)[ \\t]*$"};
  Pattern pageBreak{"^<!--\\s*DOCUMENT_BREAK\\s*-->$", UREGEX_CASE_INSENSITIVE};
  Pattern imagePlaceholder{"^<!--\\s*IMAGE:.*-->$", UREGEX_CASE_INSENSITIVE};
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

// A tab advances to the next multiple of four, so a space followed by a tab is 4 columns wide, not
// 5.
std::size_t indentWidth(std::string_view line) {
  std::size_t width = 0;
  for (const char c : line) {
    if (c == ' ') {
      ++width;
    } else if (c == '\t') {
      width += 4 - width % 4;
    } else {
      break;
    }
  }
  return width;
}

// Stops at the first character that is no blank, even if fewer columns were removed. A tab that
// crosses the limit goes as a whole: taking 2 columns from a tab and "x" leaves "x".
std::string removingIndent(std::string_view line, std::size_t columns) {
  std::size_t width = 0;
  std::size_t k = 0;
  while (k < line.size() && width < columns && (line[k] == ' ' || line[k] == '\t')) {
    width += line[k] == ' ' ? 1 : 4 - width % 4;
    ++k;
  }
  return std::string(line.substr(k));
}

std::string withoutLeadingSpaceTabs(std::string_view line) {
  const auto k = line.find_first_not_of(" \t");
  return k == std::string_view::npos ? std::string() : std::string(line.substr(k));
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// contentOffset is the column a following line must reach to belong to the item, indent is the
// number of spaces before the marker, and rest is the item's text on the marker's own line.
struct ListMarker {
  bool ordered = false;
  std::string marker;
  std::int64_t start = 1;
  std::size_t contentOffset = 0;
  std::string rest;
  std::size_t indent = 0;
};

// In a Stack the paired flag stays true until appendBlock has written the first block of the
// current item.
struct OpenList {
  std::int64_t id = 0;
  bool ordered = false;
  std::int64_t start = 1;
};

using Stack = std::vector<std::pair<OpenList, bool>>;

std::size_t characters(std::string_view s) {
  return static_cast<std::size_t>(icu::UnicodeString::fromUTF8(s).countChar32());
}

std::optional<ListMarker> listMarker(const std::string& line) {
  const auto& p = patterns();
  // One to four blanks belong to the marker. None, or five and more, count as one, since a longer
  // run means the item begins with indented code.
  auto widthOf = [](const std::string& blanks) {
    const std::size_t n = characters(blanks);
    return (n == 0 || n >= 5) ? std::size_t{1} : n;
  };
  // "* * *" fits the bullet pattern as well, so thematic breaks are ruled out here.
  if (auto c = p.bullet.captures(line); c && !p.thematic.found(line)) {
    ListMarker m;
    m.indent = (*c)[1]->size();
    m.marker = *(*c)[2];
    const std::string blanks = (*c)[3].value_or("");
    m.rest = (*c)[4].value_or("");
    const std::size_t n = characters(blanks);
    // Gives back the blanks that widthOf left out: a dash, five spaces and "x" have contentOffset
    // 2 and a rest of four spaces and "x", which the nested parse reads as code.
    if (n >= 5) m.rest = std::string(n - 1, ' ') + m.rest;
    m.contentOffset = m.indent + 1 + widthOf(blanks);
    return m;
  }
  if (auto c = p.ordered.captures(line)) {
    ListMarker m;
    m.ordered = true;
    m.indent = (*c)[1]->size();
    const std::string& digits = *(*c)[2];
    // Nine digits always fit, but the digit class of ICU also takes digits outside ASCII, on which
    // stoll throws.
    try {
      m.start = std::stoll(digits);
    } catch (...) {
      m.start = 1;
    }
    m.marker = *(*c)[3];
    const std::string blanks = (*c)[4].value_or("");
    m.rest = (*c)[5].value_or("");
    // For "10. text" this is 0 + 2 + 1 + 1, so following lines need four columns to stay in the
    // item.
    m.contentOffset = m.indent + digits.size() + 1 + widthOf(blanks);
    return m;
  }
  return std::nullopt;
}

// Tells whether a line may interrupt running text; the quote, list, table and paragraph loops stop
// on it. A numbered line does so just when it starts at 1 and has text, so a wrapped line
// beginning "1984. " stays in its paragraph. Tables and indentation are not tested here.
bool startsBlock(const std::string& line) {
  const auto& p = patterns();
  if (p.fence.found(line) || p.atx.found(line) || p.thematic.found(line)) return true;
  const std::string trimmed = trimBlanks(line);
  if (startsWith(trimmed, ">") && indentWidth(line) < 4) return true;
  if (const auto m = listMarker(line); m && !isBlank(m->rest)) return !m->ordered || m->start == 1;
  return startsWith(trimmed, "$$") || startsWith(trimmed, "\\[");
}

// The caller has already checked that the line starts with the whole fence, so a longer run closes
// too: four backticks end a block opened by three, but not the reverse.
bool isClosingFence(std::string_view trimmed, std::string_view fence) {
  if (fence.empty()) return false;
  return std::all_of(trimmed.begin(), trimmed.end(), [&](char c) { return c == fence.front(); });
}

// Splits at pipes that are neither escaped nor between backticks, after dropping the outer ones.
// "| a \| b | c |" gives the cells "a | b" and "c".
std::vector<std::string> tableCells(std::string_view line) {
  std::string text = trimBlanks(line);
  if (startsWith(text, "|")) text.erase(0, 1);
  if (!text.empty() && text.back() == '|' && !(text.size() >= 2 && text[text.size() - 2] == '\\')) text.pop_back();
  std::vector<std::string> cells;
  std::string cell;
  bool escaped = false;
  bool inCode = false;
  for (const char c : text) {
    if (escaped) {
      // Just the escape of a pipe is resolved here; other backslashes are kept for parseInline.
      if (c != '|') cell += '\\';
      cell += c;
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '`') {
      inCode = !inCode;
      cell += c;
    } else if (c == '|' && !inCode) {
      cells.push_back(trimBlanks(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  if (escaped) cell += '\\';
  cells.push_back(trimBlanks(cell));
  return cells;
}

// The pipe is required in the header line because a bare "---" also fits the delimiter pattern;
// without that test a heading underlined with dashes would become a table.
bool startsTable(const std::vector<std::string>& lines, std::size_t i) {
  return lines[i].find('|') != std::string::npos && i + 1 < lines.size() &&
         patterns().delimiterRow.found(lines[i + 1]) && lines[i + 1].find('-') != std::string::npos;
}

std::string rowsText(const std::vector<std::vector<InlineTokens>>& rows) {
  std::string text;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r) text += '\n';
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (c) text += " | ";
      text += InlineToken::plainText(rows[r][c]);
    }
  }
  return text;
}

class BlockParser {
 public:
  std::vector<DocumentBlock> blocks;

  // Each branch consumes at least one line and moves i past what it took. The order counts: fences
  // and indented code come first so that their content is not read as headings or lists. quote is
  // the nesting depth, and lists holds the enclosing lists, innermost last.
  void parse(const std::vector<std::string>& lines, int quote, Stack lists) {
    const auto& p = patterns();
    std::size_t i = 0;
    while (i < lines.size()) {
      const std::string& line = lines[i];
      if (isBlank(line)) {
        ++i;
        continue;
      }
      if (auto c = p.fence.captures(line)) {
        const std::string fence = *(*c)[1];
        const std::size_t width = indentWidth(line);
        std::vector<std::string> code;
        std::size_t j = i + 1;
        for (; j < lines.size(); ++j) {
          const std::string trimmed = trimBlanks(lines[j]);
          if (startsWith(trimmed, fence) && isClosingFence(trimmed, fence)) break;
          // Code lines lose at most the indentation of the opening fence, so deeper indentation
          // inside the code survives.
          code.push_back(removingIndent(lines[j], width));
        }
        appendDirect(Kind::code, join(code));
        // An unclosed fence runs to the end of the lines, and then there is no closing line to
        // skip.
        i = j < lines.size() ? j + 1 : j;
        continue;
      }
      if (indentWidth(line) >= 4) {
        std::vector<std::string> code;
        std::size_t j = i;
        // Blank lines between indented ones belong to the code; those at its end are dropped
        // below.
        while (j < lines.size() && (isBlank(lines[j]) || indentWidth(lines[j]) >= 4))
          code.push_back(removingIndent(lines[j++], 4));
        while (!code.empty() && isBlank(code.back())) code.pop_back();
        appendDirect(Kind::code, join(code));
        i = j;
        continue;
      }
      if (auto c = p.atx.captures(line)) {
        appendBlock(Kind::heading, parseInline(trimBlanks((*c)[2].value_or(""))),
                    static_cast<std::int64_t>((*c)[1]->size()), quote, lists);
        ++i;
        continue;
      }
      if (p.thematic.found(line)) {
        appendDirect(Kind::rule, "");
        ++i;
        continue;
      }
      const std::string trimmed = trimBlanks(line);
      if (startsWith(trimmed, ">")) {
        std::vector<std::string> quoted;
        std::size_t j = i;
        while (j < lines.size()) {
          // One mark and one space come off per level, so ">> a" leaves "> a" and the nested parse
          // finds the inner quote. A line without a mark still joins when the last quoted line has
          // text and the new one starts no block.
          const std::string t = trimBlanks(lines[j]);
          if (startsWith(t, ">")) {
            std::string rest = t.substr(1);
            if (startsWith(rest, " ")) rest.erase(0, 1);
            quoted.push_back(std::move(rest));
            ++j;
          } else if (!isBlank(lines[j]) && !quoted.empty() && !isBlank(quoted.back()) && !startsBlock(lines[j])) {
            quoted.push_back(lines[j++]);
          } else {
            break;
          }
        }
        parse(quoted, quote + 1, lists);
        i = j;
        continue;
      }
      if (startsWith(trimmed, "$$") || startsWith(trimmed, "\\[")) {
        const std::string close = startsWith(trimmed, "$$") ? "$$" : "\\]";
        std::string buffer = trimmed.substr(2);
        std::size_t j = i;
        while (buffer.find(close) == std::string::npos && j + 1 < lines.size()) buffer += "\n" + lines[++j];
        // If the closing mark is absent or text follows it, i is unchanged and the line goes on to
        // the list, table and paragraph tests. "$$a$$ b" therefore becomes a paragraph.
        const auto at = buffer.find(close);
        if (at != std::string::npos && isBlank(std::string_view(buffer).substr(at + close.size()))) {
          appendBlock(Kind::paragraph, {InlineToken::make(InlineToken::Kind::math, buffer.substr(0, at))}, 0, quote,
                      lists);
          i = j + 1;
          continue;
        }
      }
      if (auto m = listMarker(line)) {
        i = parseList(lines, i, *m, quote, lists);
        continue;
      }
      if (startsTable(lines, i)) {
        i = parseTable(lines, i);
        continue;
      }
      // Paragraph.
      std::vector<std::string> taken{trimBlanks(line)};
      std::int64_t level = 0;
      std::size_t j = i + 1;
      while (j < lines.size()) {
        const std::string& next = lines[j];
        if (isBlank(next)) break;
        // Tested before startsBlock, which would take "---" for a thematic break and end the
        // paragraph without making it a heading.
        if (auto c = p.setext.captures(next)) {
          level = (*c)[1]->front() == '=' ? 1 : 2;
          ++j;
          break;
        }
        if (startsBlock(next) || startsTable(lines, j)) break;
        taken.push_back(withoutLeadingSpaceTabs(next));
        ++j;
      }
      appendBlock(level == 0 ? Kind::paragraph : Kind::heading, parseInline(join(taken)), level, quote, lists);
      i = j;
    }
  }

 private:
  // Raised for each list, so adjacent lists at one level carry different ids and a writer can
  // separate them.
  std::int64_t nextList_ = 0;

  static std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (k) out += '\n';
      out += lines[k];
    }
    return out;
  }

  // Sets kind and text alone. Blocks added this way get no list data or quote flag here, even when
  // they stand inside an item or a quote.
  void appendDirect(Kind kind, std::string text) {
    DocumentBlock b;
    b.kind = kind;
    b.text = std::move(text);
    blocks.push_back(std::move(b));
  }

  // Takes lists by reference because it clears the flag of the innermost item. The two comment
  // checks return before that, so a page break or image placeholder at the start of an item leaves
  // the flag for the next block.
  void appendBlock(Kind kind, InlineTokens tokens, std::int64_t level, int quote, Stack& lists) {
    const auto& p = patterns();
    std::string text = InlineToken::plainText(tokens);
    if (p.pageBreak.found(text)) {
      appendDirect(Kind::pageBreak, "");
      return;
    }
    if (p.imagePlaceholder.found(text)) return;
    DocumentBlock b;
    b.kind = kind;
    b.text = std::move(text);
    b.inlines = std::move(tokens);
    b.level = level;
    if (!lists.empty()) {
      auto& [open, first] = lists.back();
      // The level counts from zero and stops at 8: three enclosing lists give level 2, and ten
      // give 8 rather than 9.
      b.list = DocumentBlock::ListInfo{open.id, std::min<std::int64_t>(static_cast<std::int64_t>(lists.size()) - 1, 8),
                                       open.ordered, open.start, first, true};
      first = false;
    }
    b.quote = quote > 0;
    blocks.push_back(std::move(b));
  }

  // Returns the index of the first line after the list. Each further item replaces m, so its own
  // contentOffset decides which lines it takes, while open keeps the id and start number of the
  // first item.
  std::size_t parseList(const std::vector<std::string>& lines, std::size_t i, ListMarker m, int quote,
                        const Stack& lists) {
    const std::int64_t id = ++nextList_;
    const OpenList open{id, m.ordered, m.start};
    std::size_t j = i + 1;
    while (true) {
      std::vector<std::string> item{m.rest};
      bool blankSince = false;
      while (j < lines.size()) {
        const std::string& line = lines[j];
        if (isBlank(line)) {
          item.emplace_back();
          blankSince = true;
          ++j;
        } else if (indentWidth(line) >= m.contentOffset) {
          // For "- a" the offset is 2, so a next line of two spaces and "b" joins the item as "b".
          // Removing the indentation lets the nested parse see the line as if it stood at the
          // margin.
          item.push_back(removingIndent(line, m.contentOffset));
          blankSince = false;
          ++j;
        } else if (!blankSince && !listMarker(line) && !startsBlock(line) && !item.empty() && !isBlank(item.back())) {
          // A less indented line still continues the text, provided no blank line came between and
          // it starts neither an item nor a block.
          item.push_back(trimBlanks(line));
          ++j;
        } else {
          break;
        }
      }
      while (!item.empty() && isBlank(item.back())) item.pop_back();
      Stack inner = lists;
      inner.emplace_back(open, true);
      const std::size_t before = blocks.size();
      parse(item, quote, inner);
      // An item that is empty, or holds nothing but an image placeholder, added no block. The
      // empty paragraph keeps its marker in the output and the numbering intact.
      if (blocks.size() == before) {
        DocumentBlock b;
        b.kind = Kind::paragraph;
        b.list = DocumentBlock::ListInfo{id, std::min<std::int64_t>(static_cast<std::int64_t>(inner.size()) - 1, 8),
                                         open.ordered, open.start, true, true};
        b.quote = quote > 0;
        blocks.push_back(std::move(b));
      }
      if (j >= lines.size()) return j;
      // The list goes on just for the same kind of marker; "* b" after "- a" returns here and
      // becomes a list with a new id.
      const auto n = listMarker(lines[j]);
      if (!n || n->ordered != m.ordered || (!m.ordered && n->marker != m.marker) || n->indent >= m.contentOffset)
        return j;
      m = *n;
      ++j;
    }
  }

  std::size_t parseTable(const std::vector<std::string>& lines, std::size_t i) {
    std::vector<std::vector<InlineTokens>> rows;
    const auto header = tableCells(lines[i]);
    const std::size_t columns = header.size();
    auto addRow = [&](std::vector<std::string> cells) {
      // The header fixes the width. Under three header cells, a row of two gains an empty third
      // and a row of four loses its last.
      cells.resize(columns);
      std::vector<InlineTokens> row;
      for (const auto& cell : cells) row.push_back(parseInline(cell));
      rows.push_back(std::move(row));
    };
    addRow(header);
    // Skips the header and the delimiter row, which startsTable has already checked.
    std::size_t j = i + 2;
    while (j < lines.size() && !isBlank(lines[j]) && !startsBlock(lines[j])) addRow(tableCells(lines[j++]));
    DocumentBlock b;
    b.kind = Kind::table;
    b.text = rowsText(rows);
    b.rows = std::move(rows);
    blocks.push_back(std::move(b));
    return j;
  }
};

const Pattern& citationPair() {
  static const Pattern p("\\x{E200}[^\\x{E201}]*\\x{E201}");
  return p;
}
const Pattern& bracketCitation() {
  static const Pattern p("【\\d+:\\d+†[^】]*】");
  return p;
}
// Matches an opening mark that has no closing one before the end, as in text that was cut off in
// the middle of a citation.
const Pattern& cutCitationMark() {
  static const Pattern p("\\x{E200}[^\\x{E201}]*$");
  return p;
}
const Pattern& cutBracketCitation() {
  // The bracket form of the same case, such as "【4" or "【4:0†fi" at the end.
  static const Pattern p("【\\d+(?::[^】]*)?$");
  return p;
}

bool isLetterOrMark(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0; }

}  // namespace

std::string normalizedMarkdown(std::string_view input) {
  std::string text(input);
  // The citation patterns only match text holding their private-use or
  // bracket characters; skip the regex passes when there are none.
  if (text.find("\xEE\x88\x80") != std::string::npos || text.find("\xEE\x88\x81") != std::string::npos) {
    text = citationPair().replacedAll(text, "");
    text = cutCitationMark().replacedAll(text, "");
  }
  if (text.find("【") != std::string::npos) {
    text = bracketCitation().replacedAll(text, "");
    text = cutBracketCitation().replacedAll(text, "");
  }
  // Three bytes of UTF-8 byte order mark; left in place they would keep a heading on the first
  // line from matching.
  if (startsWith(text, "\xEF\xBB\xBF")) text.erase(0, 3);
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\r') {
      out += '\n';
      if (k + 1 < text.size() && text[k + 1] == '\n') ++k;
      continue;
    }
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative, compare
    // below 0x20 and be dropped.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\n') continue;
    out += c;
  }
  // Trim white space and newlines at both ends.
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(out);
  int32_t begin = 0;
  int32_t end = u.length();
  while (begin < end && u_isUWhiteSpace(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
  while (end > begin && u_isUWhiteSpace(u.char32At(u.moveIndex32(end, -1)))) end = u.moveIndex32(end, -1);
  if (begin == 0 && end == u.length()) return out;
  std::string trimmed;
  u.tempSubStringBetween(begin, end).toUTF8String(trimmed);
  return trimmed;
}

std::vector<DocumentBlock> DocumentBlock::parse(std::string_view markdown) {
  const std::string text = normalizedMarkdown(markdown);
  if (auto blocks = markdown::cmarkBlocks(text)) return std::move(*blocks);
  return markdown::lineBlocks(text);
}

// Splits at line feeds alone, so the text must have been through normalizedMarkdown. Empty text
// gives one blank line and hence no blocks.
std::vector<DocumentBlock> markdown::lineBlocks(std::string_view normalized) {
  const std::string text(normalized);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const auto nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  BlockParser parser;
  parser.parse(lines, 0, {});
  // The move is spelled out because a member of a local object is not moved on return by itself.
  return std::move(parser.blocks);
}

// The first heading wins even when other blocks precede it; otherwise the first block with text is
// used. Just the first line of that text is returned.
std::string documentTitle(std::string_view markdown) {
  const auto blocks = DocumentBlock::parse(markdown);
  std::optional<std::string> title;
  for (const auto& b : blocks)
    if (b.kind == Kind::heading) {
      title = b.text;
      break;
    }
  if (!title)
    for (const auto& b : blocks)
      if (!b.text.empty()) {
        title = b.text;
        break;
      }
  if (!title) return "Export";
  return title->substr(0, title->find('\n'));
}

// Link, emphasis and strike tokens add nothing, as the words between them are tokens of their own.
// An image gives its alt text, or its source when that is empty.
std::string InlineToken::plainText(const std::vector<InlineToken>& tokens) {
  std::string out;
  for (const auto& t : tokens) {
    switch (t.kind) {
      case InlineToken::Kind::text:
      case InlineToken::Kind::code:
      case InlineToken::Kind::math:
        out += t.text;
        break;
      case InlineToken::Kind::image:
        out += t.alt.empty() ? t.text : t.alt;
        break;
      case InlineToken::Kind::softBreak:
      case InlineToken::Kind::hardBreak:
        out += '\n';
        break;
      default:
        break;
    }
  }
  return out;
}

// The first letter or mark decides; digits, spaces and punctuation before it are passed over. Text
// without letters or marks counts as left to right.
bool isRightToLeftText(std::string_view text) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  for (int32_t k = 0; k < u.length(); k = u.moveIndex32(k, 1)) {
    const UChar32 c = u.char32At(k);
    if (isLetterOrMark(c)) return c >= 0x0590 && c <= 0x08FF;
  }
  return false;
}

std::size_t graphemeCount(std::string_view text) { return markdown::Graphemes(text).size(); }

bool keepsWithNext(const std::vector<DocumentBlock>& blocks, std::size_t i) {
  if (i + 1 >= blocks.size()) return false;
  const auto& b = blocks[i];
  if (b.kind == Kind::heading) return true;
  if (!b.list) {
    if (b.kind == Kind::paragraph)
      return graphemeCount(b.text) <= 89 && blocks[i + 1].kind == Kind::paragraph && !blocks[i + 1].list;
    return false;
  }
  if (blocks[i + 1].list) {
    std::size_t count = 0;
    std::size_t length = 0;
    // Counts from this block on, not from the start of the list. In a list of seven short items
    // the first two return false and the third sees five left, so the last five stay together.
    for (std::size_t k = i; k < blocks.size() && blocks[k].list; ++k) {
      ++count;
      length += graphemeCount(blocks[k].text);
    }
    return count <= 5 && length < 500;
  }
  if (blocks[i + 1].kind != Kind::heading) return false;
  // Here the last list block meets a heading near the end. With ten blocks, index 6 leaves three
  // and may pass, while index 5 leaves four and fails; the remaining text must also be short.
  if (blocks.size() - (i + 1) > 3) return false;
  std::size_t length = 0;
  for (std::size_t k = i + 1; k < blocks.size(); ++k) {
    if (blocks[k].kind != Kind::heading && blocks[k].kind != Kind::paragraph) return false;
    length += graphemeCount(blocks[k].text);
  }
  return length < 300;
}

}  // namespace corvane::office
