/*
 * Splits an answer into display blocks in one forward pass over its lines. `parse` tests each line
 * against the block forms in a fixed order, and the first match wins; a line that matches none is
 * collected in `paragraph`. Each other block goes through `emit`, which first flushes the
 * collected paragraph and so keeps the blocks in document order. The helpers mostly pass views
 * into the input text, and the blocks copy what they keep, so the result does not depend on the
 * input's lifetime.
 */
#include "chatmodel/markdown_block.h"

#include <optional>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace corvane::chatmodel {

namespace {

using Block = MarkdownBlock;

// The code point at `at` and its length in bytes; U+FFFD for a bad byte.
UChar32 codePointAt(std::string_view s, std::size_t at, std::size_t& length) {
  std::int32_t i = static_cast<std::int32_t>(at);
  UChar32 c = 0;
  U8_NEXT(s.data(), i, static_cast<std::int32_t>(s.size()), c);
  length = static_cast<std::size_t>(i) - at;
  return c;
}

// U8_NEXT gives a negative value for ill-formed bytes; the `c >= 0` test makes those count as
// non-space. The space separator category includes the no-break space, but no line breaks.
bool isHorizontalSpace(UChar32 c) { return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR); }

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t length = 0;
    if (!isHorizontalSpace(codePointAt(s, begin, length))) break;
    begin += length;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t length = 0;
    // The length check makes sure the decoded code point ends exactly at `end`, so stray
    // continuation bytes after a space stop the trimming instead of being cut off.
    if (!isHorizontalSpace(codePointAt(s, start, length)) || start + length != end) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

// Lines split at every line break character: LF, VT, FF, CR, NEL, LS, PS;
// CR LF together is one break.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    std::size_t breakLength = 0;
    if (c >= 0x0A && c <= 0x0D) {
      breakLength = (c == 0x0D && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
    } else if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) {
      breakLength = 2;
    } else if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[at + 2]) == 0xA8 || static_cast<unsigned char>(text[at + 2]) == 0xA9)) {
      breakLength = 3;
    }
    if (breakLength) {
      lines.push_back(text.substr(start, at - start));
      at += breakLength;
      start = at;
    } else {
      ++at;
    }
  }
  // The rest is added even when empty, so empty text gives one empty line and "a\n" gives "a" and
  // "".
  lines.push_back(text.substr(start));
  return lines;
}

std::string joinLines(const std::vector<std::string_view>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out.append(lines[i]);
  }
  return out;
}

std::vector<std::string> splitRow(std::string_view line) {
  std::string_view t = trim(line);
  // One outer bar is dropped on each side, so "| a | b |" gives "a" and "b" without empty cells
  // around them. There is at least one cell in the result, even for an empty line.
  if (!t.empty() && t.front() == '|') t.remove_prefix(1);
  if (!t.empty() && t.back() == '|') t.remove_suffix(1);
  std::vector<std::string> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = t.find('|', start);
    cells.emplace_back(trim(t.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return cells;
}

// ^:?-{3,}:?$
bool isSeparatorCell(std::string_view cell) {
  if (!cell.empty() && cell.front() == ':') cell.remove_prefix(1);
  if (!cell.empty() && cell.back() == ':') cell.remove_suffix(1);
  if (cell.size() < 3) return false;
  for (char c : cell) {
    if (c != '-') return false;
  }
  return true;
}

bool isSeparatorRow(std::string_view line) {
  // An empty line yields one empty cell, which fails the test, so a blank line is not taken for a
  // separator. The number of cells is not compared with the header's.
  for (const std::string& cell : splitRow(line)) {
    if (!isSeparatorCell(cell)) return false;
  }
  return true;
}

// ^([-+*]|[0-9]+[.)]) : the marker's length, when t starts with an item.
std::optional<std::size_t> listMarkerLength(std::string_view t) {
  // The space after the marker is required, which keeps "-5" and "**bold**" out of the lists. For
  // "12. x" the code below returns 3, the length of "12.".
  if (t.size() >= 2 && (t[0] == '-' || t[0] == '+' || t[0] == '*') && t[1] == ' ') return 1;
  std::size_t digits = 0;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  if (digits > 0 && digits + 1 < t.size() && (t[digits] == '.' || t[digits] == ')') && t[digits + 1] == ' ') {
    return digits + 1;
  }
  return std::nullopt;
}

int indentLevel(std::string_view line) {
  int width = 0;
  for (char c : line) {
    if (c == ' ') {
      width += 1;
    } else if (c == '\t') {
      width += 4;
    } else {
      break;
    }
  }
  // Two columns make one level and a tab counts as four: three spaces give 3 / 2 = 1, one tab
  // gives 2. The caller must pass the untrimmed line.
  return width / 2;
}

bool isClosingFence(std::string_view line, std::string_view fence) {
  const std::string_view t = trim(line);
  // A closing run may be longer than the opening one but must use the same character and nothing
  // else: "````" closes "```", while "~~~" or "```js" does not. `fence` must not be empty, since
  // its first character is read.
  if (t.size() < fence.size()) return false;
  for (char c : t) {
    if (c != fence.front()) return false;
  }
  return true;
}

}  // namespace

std::vector<Block> MarkdownBlock::parse(std::string_view text) {
  std::vector<Block> blocks;
  const std::vector<std::string_view> lines = splitLines(text);
  std::vector<std::string_view> paragraph;
  auto flush = [&] {
    if (paragraph.empty()) return;
    blocks.push_back({Paragraph{joinLines(paragraph)}});
    paragraph.clear();
  };
  auto emit = [&](Block block) {
    flush();
    blocks.push_back(std::move(block));
  };

  std::size_t cursor = 0;
  while (cursor < lines.size()) {
    const std::string_view line = lines[cursor];
    const std::string_view t = trim(line);

    // Fences are tested first, and the inner loop consumes the lines up to the closing one, so
    // blank lines, hashes and bars inside code are not read as blocks.
    if (t.starts_with("```") || t.starts_with("~~~")) {
      std::size_t run = 0;
      while (run < t.size() && t[run] == t[0]) ++run;
      const std::string_view fence = t.substr(0, run);
      const std::string language(trim(t.substr(run)));
      std::vector<std::string_view> code;
      // Without a closing fence the code runs to the last line; `cursor` then ends up one past the
      // line count, which still ends the outer loop.
      std::size_t next = cursor + 1;
      while (next < lines.size() && !isClosingFence(lines[next], fence)) code.push_back(lines[next++]);
      emit({Code{language, joinLines(code)}});
      cursor = next + 1;  // past the closing line, or the end
      continue;
    }
    if (t.empty()) {
      flush();
      ++cursor;
      continue;
    }
    std::size_t hashes = 0;
    while (hashes < t.size() && t[hashes] == '#') ++hashes;
    // "## Title" gives level 2 and "Title". Seven hashes, or "#tag" without a space, fall through
    // and end up as paragraph text.
    if (hashes >= 1 && hashes <= 6 && hashes < t.size() && t[hashes] == ' ') {
      emit({Heading{static_cast<int>(hashes), std::string(t.substr(hashes + 1))}});
      ++cursor;
      continue;
    }
    if (t == "---" || t == "***" || t == "___") {
      emit({Divider{}});
      ++cursor;
      continue;
    }
    if (t.starts_with("> ")) {
      emit({Quote{std::string(t.substr(2))}});
      ++cursor;
      continue;
    }
    if (const auto marker = listMarkerLength(t)) {
      std::string mark(t.substr(0, *marker));
      if (mark == "-" || mark == "+" || mark == "*") mark = "\u2022";
      // The level comes from `line`, because `t` has lost its indentation. Skipping one byte after
      // the marker is valid since listMarkerLength has checked the space there.
      emit({ListItem{indentLevel(line), std::move(mark), std::string(t.substr(*marker + 1))}});
      ++cursor;
      continue;
    }
    // A line with a bar is a table header only if the next line is a separator row; otherwise it
    // stays ordinary text. Two lines are then skipped, so the separator does not become a row, and
    // body rows follow for as long as lines contain a bar.
    if (cursor + 1 < lines.size() && t.find('|') != std::string_view::npos && isSeparatorRow(lines[cursor + 1])) {
      Table table;
      table.rows.push_back(splitRow(line));
      std::size_t next = cursor + 2;
      while (next < lines.size() && lines[next].find('|') != std::string_view::npos) table.rows.push_back(splitRow(lines[next++]));
      emit({std::move(table)});
      cursor = next;
      continue;
    }
    paragraph.push_back(line);
    ++cursor;
  }
  // A paragraph that reaches the end of the text has no later line to flush it.
  flush();
  return blocks;
}

}  // namespace corvane::chatmodel
