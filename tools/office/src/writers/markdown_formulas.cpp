/*
 * Replaces each formula by a single private-use character, so that a Markdown parser sees one
 * harmless letter instead of LaTeX, and puts the formulas back afterwards. The constructor goes
 * through the input by lines: fenced code is copied, display formulas that fill their lines are
 * taken whole, and other text goes to scanRun in runs of lines. Both store a Piece through
 * placeholder(), whose index in pieces_ is the character's offset in the range. The restoring
 * methods and appendTokens look pieces up by that offset, so pieces_ must not be reordered.
 */
#include "markdown_formulas.h"

#include <unicode/uchar.h>

#include <set>

#include "markdown_text.h"

namespace corvane::office::markdown {
namespace {

// The range is Unicode's supplementary private use area A, which has no assigned characters. Every
// code point in it takes four UTF-8 bytes starting with 0xF3; the lookups rely on both facts.
constexpr UChar32 kFirstPlaceholder = 0xF0000;
constexpr UChar32 kLastPlaceholder = 0xFFFFD;
// 65534 pieces.
constexpr std::size_t kMaxPieces = kLastPlaceholder - kFirstPlaceholder + 1;

// The four ranges are all of ASCII punctuation, the characters a backslash can escape in Markdown.
bool isAsciiPunct(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// The code point whose UTF-8 starts at `at` (U+FFFD for a broken one).
UChar32 codePointAt(std::string_view s, std::size_t at) {
  // Past the end counts as a space, so a delimiter at the edge of the text is judged as if blank
  // space followed.
  if (at >= s.size()) return ' ';
  const auto lead = static_cast<unsigned char>(s[at]);
  if (lead < 0x80) return lead;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > s.size()) return 0xFFFD;
  // The shift leaves just the payload bits of the lead byte: for C3 A9 the mask is 0x1F, giving 3,
  // and the next byte makes it (3 << 6) | 0x29 = 0xE9.
  UChar32 c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[at + k]);
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (next & 0x3F);
  }
  return c;
}

// The code point that ends just before `at`.
UChar32 codePointBefore(std::string_view s, std::size_t at) {
  if (at == 0) return ' ';
  // Steps back over continuation bytes, four bytes in total at most, to find the lead byte.
  std::size_t start = at - 1;
  while (start > 0 && at - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return codePointAt(s, start);
}

// Byte offsets into the constructor's input, which must not change once the lines are collected.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;  // before its line feed
};

// The line without the quote markers and indentation of its containers.
std::string_view content(std::string_view line) {
  // Strips spaces, tabs and quote markers in any mixture, so "> > $$x" gives "$$x" and a line of
  // just ">" counts as blank.
  std::size_t k = 0;
  while (k < line.size()) {
    if (line[k] == ' ' || line[k] == '\t' || line[k] == '>') {
      ++k;
    } else {
      break;
    }
  }
  return line.substr(k);
}

// A fence line's character and length, also after a list marker.
std::pair<char, std::size_t> fenceOf(std::string_view line) {
  // Accepts one list marker, a bullet or up to nine digits with "." or ")", if a blank follows it.
  // "1. ```cpp" gives a backtick and 3, while "-```" gives {0, 0}, the answer for no fence.
  std::string_view c = content(line);
  std::size_t k = 0;
  if (!c.empty() && (c[0] == '-' || c[0] == '*' || c[0] == '+')) {
    k = 1;
  } else {
    while (k < c.size() && k < 9 && c[k] >= '0' && c[k] <= '9') ++k;
    if (k > 0 && k < c.size() && (c[k] == '.' || c[k] == ')')) {
      ++k;
    } else {
      k = 0;
    }
  }
  if (k > 0) {
    if (k >= c.size() || (c[k] != ' ' && c[k] != '\t')) return {0, 0};
    while (k < c.size() && (c[k] == ' ' || c[k] == '\t')) ++k;
  }
  if (k >= c.size() || (c[k] != '`' && c[k] != '~')) return {0, 0};
  std::size_t n = 0;
  while (k + n < c.size() && c[k + n] == c[k]) ++n;
  if (n < 3) return {0, 0};
  return {c[k], n};
}

bool closesFence(std::string_view line, char fence, std::size_t length) {
  const std::string_view c = content(line);
  std::size_t n = 0;
  while (n < c.size() && c[n] == fence) ++n;
  // The closing fence may be longer than the opening one but not shorter, and nothing but blanks
  // may follow: three backticks do not close a fence of four.
  return n >= length && isBlank(c.substr(n));
}

bool startsDisplay(std::string_view line) {
  const std::string_view c = content(line);
  return c.substr(0, 2) == "$$" || c.substr(0, 2) == "\\[";
}

void appendUtf8(std::string& out, UChar32 c) {
  // Only placeholders, all four bytes long.
  out += static_cast<char>(0xF0 | (c >> 18));
  out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

// The lines of a formula after its first without their containers' markers.
std::string withoutContainerMarkers(std::string_view formula) {
  std::string out;
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const auto nl = formula.find('\n', start);
    const std::string_view line = formula.substr(start, nl == std::string_view::npos ? nl : nl - start);
    // The first line follows the opening delimiter directly and has no marker to lose. "a\n> b"
    // becomes "a\nb".
    out += first ? line : content(line);
    first = false;
    if (nl == std::string_view::npos) break;
    out += '\n';
    start = nl + 1;
  }
  return out;
}

}  // namespace

std::string SetAsideFormulas::placeholder(Piece piece) {
  std::string out;
  // With the range used up, the source itself goes into the text and is read as ordinary Markdown.
  if (pieces_.size() >= kMaxPieces) return piece.source;
  // Taken before the push, so the first piece gets U+F0000, the second U+F0001 and so on.
  appendUtf8(out, kFirstPlaceholder + static_cast<UChar32>(pieces_.size()));
  pieces_.push_back(std::move(piece));
  return out;
}

const SetAsideFormulas::Piece* SetAsideFormulas::pieceAt(std::string_view text, std::size_t at) const {
  // The first-byte test rejects nearly all text cheaply, as this runs at each byte offset.
  if (pieces_.empty() || at + 4 > text.size() || static_cast<unsigned char>(text[at]) != 0xF3) return nullptr;
  const UChar32 c = codePointAt(text, at);
  // Only characters already handed out count. The pointer returned below points into pieces_ and
  // is good until the next piece is added.
  if (c < kFirstPlaceholder || c >= kFirstPlaceholder + static_cast<UChar32>(pieces_.size())) return nullptr;
  return &pieces_[static_cast<std::size_t>(c - kFirstPlaceholder)];
}

SetAsideFormulas::SetAsideFormulas(std::string_view markdown) {
  // Characters of the placeholders' range in the input stand for themselves.
  std::string input;
  // Counts the input's own characters from U+F0000 upwards. Above 32767 of them too few
  // placeholders would be left, so the text is kept as it is; with pieces_ empty, the restoring
  // methods then change nothing.
  std::size_t own = 0;
  for (std::size_t k = 0; k + 4 <= markdown.size(); ++k)
    if (static_cast<unsigned char>(markdown[k]) >= 0xF3 && codePointAt(markdown, k) >= kFirstPlaceholder) ++own;
  if (own > kMaxPieces / 2) {
    text_ = std::string(markdown);
    return;
  }
  for (std::size_t k = 0; k < markdown.size();) {
    const UChar32 c = static_cast<unsigned char>(markdown[k]) >= 0xF3 ? codePointAt(markdown, k) : 0;
    // Such a character becomes a piece that is not math and restores to itself. Left in place, a
    // U+F0000 from the input would be taken for the first formula.
    if (c >= kFirstPlaceholder && c <= 0x10FFFF) {
      input += placeholder(Piece{false, std::string(markdown.substr(k, 4)), {}});
      k += 4;
    } else {
      input += markdown[k++];
    }
  }
  // A final line feed gives one more, empty line: "a\n" yields {0, 1} and {2, 2}. So there is at
  // least one line, even for empty input.
  std::vector<Line> lines;
  for (std::size_t start = 0;;) {
    const auto nl = input.find('\n', start);
    lines.push_back({start, nl == std::string::npos ? input.size() : nl});
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  auto lineText = [&](std::size_t i) {
    return std::string_view(input).substr(lines[i].begin, lines[i].end - lines[i].begin);
  };
  auto emitLines = [&](std::size_t from, std::size_t to) {  // [from, to), with their line feeds
    const std::size_t end = to < lines.size() ? lines[to].begin : input.size();
    text_ += std::string_view(input).substr(lines[from].begin, end - lines[from].begin);
  };
  // Closers not found from some point on. Later searches start further right and would fail as
  // well, so each failed search to the end of the input happens once.
  std::set<std::string_view> unclosedDisplays;
  char fence = 0;
  std::size_t fenceLength = 0;
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string_view line = lineText(i);
    // Nothing inside fenced code is looked at except its closing line, so dollar signs in code
    // stay as they are.
    if (fence != 0) {
      if (closesFence(line, fence, fenceLength)) fence = 0;
      emitLines(i, i + 1);
      ++i;
      continue;
    }
    if (const auto [c, n] = fenceOf(line); c != 0) {
      fence = c;
      fenceLength = n;
      emitLines(i, i + 1);
      ++i;
      continue;
    }
    if (isBlank(content(line))) {
      emitLines(i, i + 1);
      ++i;
      continue;
    }
    if (startsDisplay(line)) {
      // A display formula may run on over blank lines to its close, which
      // ends its line.
      const std::size_t open = lines[i].begin + (line.size() - content(line).size());
      const std::string_view close = input.compare(open, 2, "$$") == 0 ? "$$" : "\\]";
      auto at = unclosedDisplays.contains(close) ? std::string::npos : input.find(close, open + 2);
      if (at == std::string::npos) unclosedDisplays.insert(close);
      // Moves last to the line that holds the closing delimiter.
      std::size_t last = i;
      while (at != std::string::npos && lines[last].end < at) ++last;
      bool fenced = false;
      for (std::size_t k = i + 1; at != std::string::npos && k <= last; ++k)
        fenced = fenced || fenceOf(lineText(k)).first;
      // Taken whole only if no fence opens on the lines between, the closing line has nothing more
      // on it and the formula is not blank. "$$x$$ and more" fails this and goes to scanRun below,
      // which finds it inline.
      if (at != std::string::npos && !fenced &&
          isBlank(std::string_view(input).substr(at + 2, lines[last].end - (at + 2))) &&
          !isBlank(std::string_view(input).substr(open + 2, at - open - 2))) {
        // The markers before the formula stay, so the placeholder remains in its quote or list. A
        // formula over five quoted lines thus shrinks to one quoted line.
        text_ += std::string_view(input).substr(lines[i].begin, open - lines[i].begin);
        text_ += placeholder(
            Piece{true, restored(std::string_view(input).substr(open, at + 2 - open)),
                  restored(withoutContainerMarkers(std::string_view(input).substr(open + 2, at - open - 2)))});
        text_ += std::string_view(input).substr(
            at + 2, (last + 1 < lines.size() ? lines[last + 1].begin : input.size()) - (at + 2));
        i = last + 1;
        continue;
      }
    }
    // A run goes on to a blank line, a fence or a display opener, so inline formulas and code
    // spans cannot reach across those. Starting at i + 1 takes in the current line whatever it is,
    // which keeps the loop moving after a failed display formula.
    std::size_t j = i + 1;
    while (j < lines.size() && !isBlank(content(lineText(j))) && !fenceOf(lineText(j)).first &&
           !startsDisplay(lineText(j)))
      ++j;
    const std::size_t end = j < lines.size() ? lines[j].begin : input.size();
    scanRun(std::string_view(input).substr(lines[i].begin, end - lines[i].begin), text_);
    i = j;
  }
}

void SetAsideFormulas::scanRun(std::string_view s, std::string& out) {
  // Order matters: "$$" has to be tried before "$", which would otherwise match its first
  // character and find an empty formula.
  static const std::pair<std::string_view, std::string_view> openers[] = {
      {"\\(", "\\)"}, {"\\[", "\\]"}, {"$$", "$$"}, {"$", "$"}};
  // What has no closer left in the run, so each is looked for once.
  std::set<std::size_t> unclosedRuns;
  std::set<std::string_view> unclosed;
  std::size_t k = 0;
  while (k < s.size()) {
    const char c = s[k];
    // An escaped character is copied with its backslash, so "\$" opens nothing. "\(" and "\[" are
    // left out because they are openers, yet in "\\(" the two backslashes form the pair and the
    // bracket is plain text.
    if (c == '\\' && k + 1 < s.size() && s[k + 1] != '(' && s[k + 1] != '[' && isAsciiPunct(s[k + 1])) {
      out.append(s.substr(k, 2));
      k += 2;
      continue;
    }
    if (c == '`') {
      std::size_t n = 0;
      while (k + n < s.size() && s[k + n] == '`') ++n;
      // A code span closes only at a run of exactly n backticks. In "`a``b`" the search meets the
      // pair at 2, skips to 4 and closes at 5.
      std::size_t search = k + n;
      std::size_t closing = std::string_view::npos;
      // A run length without a closer here has none further on either.
      while (!unclosedRuns.contains(n)) {
        const auto at = s.find(std::string(n, '`'), search);
        if (at == std::string_view::npos) break;
        std::size_t run = 0;
        while (at + run < s.size() && s[at + run] == '`') ++run;
        if (run == n) {
          closing = at;
          break;
        }
        search = at + run;
      }
      if (closing == std::string_view::npos) unclosedRuns.insert(n);
      // Without a closer just the backticks are copied and the text after them is scanned for
      // formulas; with one, the whole span is copied untouched.
      const std::size_t to = closing == std::string_view::npos ? k + n : closing + n;
      out.append(s.substr(k, to - k));
      k = to;
      continue;
    }
    bool handled = false;
    for (const auto& [open, close] : openers) {
      if (s.compare(k, open.size(), open) != 0) continue;
      const std::size_t from = k + open.size();
      const auto end = unclosed.contains(close) ? std::string_view::npos : s.find(close, from);
      if (end == std::string_view::npos) unclosed.insert(close);
      if (end != std::string_view::npos) {
        const std::string_view formula = s.substr(from, end - from);
        bool ok = !isBlank(formula);
        if (ok && open == "$") {
          // A single dollar needs more proof, as it is also a currency sign: no white space just
          // inside, no line feed, and no number after the closer. In "$5-$10" the closer is
          // followed by 1, so both amounts stay text.
          ok = !isWhite(codePointAt(s, from)) && !isWhite(codePointBefore(s, end)) &&
               formula.find('\n') == std::string_view::npos &&
               !(end + 1 < s.size() && (U_GET_GC_MASK(codePointAt(s, end + 1)) & U_GC_N_MASK) != 0);
        }
        if (ok) {
          // The slices can hold placeholders for characters of the input itself, so they are
          // restored before being stored; a stored source then never needs a second lookup.
          out += placeholder(
              Piece{true, restored(s.substr(k, end + close.size() - k)), restored(withoutContainerMarkers(formula))});
          k = end + close.size();
          handled = true;
        }
      }
      // The first opener that matches decides. If it fails, one character is copied and the scan
      // resumes after it, so in "$$a$" the second dollar can still open "$a$".
      break;
    }
    if (handled) continue;
    out += s[k++];
  }
}

std::string SetAsideFormulas::restored(std::string_view text) const {
  std::string out;
  for (std::size_t k = 0; k < text.size();) {
    // One pass is enough: what is inserted is not looked at again, so an input character that
    // equals a placeholder comes out right.
    if (const Piece* piece = pieceAt(text, k)) {
      out += piece->source;
      k += 4;
    } else {
      out += text[k++];
    }
  }
  return out;
}

std::string SetAsideFormulas::restoredUnescaped(std::string_view text) const {
  std::string out;
  for (std::size_t k = 0; k < text.size();) {
    if (const Piece* piece = pieceAt(text, k)) {
      const std::string& source = piece->source;
      for (std::size_t s = 0; s < source.size(); ++s) {
        // Skips the backslash and copies what follows it, so a source of "\(a\_b\)" comes back as
        // "(a_b)".
        if (source[s] == '\\' && s + 1 < source.size() && isAsciiPunct(source[s + 1])) ++s;
        out += source[s];
      }
      k += 4;
    } else {
      out += text[k++];
    }
  }
  return out;
}

void SetAsideFormulas::appendTokens(std::string_view text, InlineTokens& out) const {
  std::string buffer;
  auto flush = [&] {
    if (buffer.empty()) return;
    // The parser may split running text into several nodes, so the buffer joins the text token
    // that is already last.
    if (!out.empty() && out.back().kind == InlineToken::Kind::text) {
      out.back().text += buffer;
    } else {
      out.push_back(InlineToken::make(InlineToken::Kind::text, buffer));
    }
    buffer.clear();
  };
  for (std::size_t k = 0; k < text.size();) {
    if (const Piece* piece = pieceAt(text, k)) {
      if (piece->math) {
        // The text before the formula has to be written first to keep the order of the tokens.
        flush();
        out.push_back(InlineToken::make(InlineToken::Kind::math, piece->formula));
      } else {
        buffer += piece->source;
      }
      k += 4;
    } else {
      buffer += text[k++];
    }
  }
  flush();
}

}  // namespace corvane::office::markdown
