/*
 * Cleans markdown text and answers questions about the blocks parsed from it. DocumentBlock::parse
 * sends its input through normalizedMarkdown before the block reader sees it, so the reader gets
 * text with plain newlines and without citation marks. The title, plain text, direction and
 * keep-together helpers work on the resulting blocks and tokens and hold no state beyond the
 * compiled patterns.
 */
#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "corvane/office/writers/document_block.h"
#include "markdown_reader.h"
#include "markdown_text.h"

namespace corvane::office {
namespace {

using markdown::Pattern;
using Kind = DocumentBlock::Kind;

// substr clamps to the text length, so a text shorter than the prefix compares unequal instead of
// throwing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

const Pattern& citationPair() {
  static const Pattern p("\\x{E200}[^\\x{E201}]*\\x{E201}");
  return p;
}
const Pattern& bracketCitation() {
  static const Pattern p("【\\d+:\\d+†[^】]*】");
  return p;
}
// Matches an opening mark whose closing mark is absent, up to the end of the text, as when the
// text stops inside a citation.
const Pattern& cutCitationMark() {
  static const Pattern p("\\x{E200}[^\\x{E201}]*$");
  return p;
}
// The same for bracket citations: a final 【12 or 【4:0†sou is removed, while a bracket without
// digits after it stays.
const Pattern& cutBracketCitation() {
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
  if (startsWith(text, "\xEF\xBB\xBF")) text.erase(0, 3);
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\r') {
      out += '\n';
      // Skips the line feed of a CR LF pair, so the pair gives one newline and a lone CR also
      // gives one.
      if (k + 1 < text.size() && text[k + 1] == '\n') ++k;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    // Drops control characters except tab and newline. The bytes of multi-byte UTF-8 characters
    // are 0x80 or higher and pass untouched.
    if (u < 0x20 && c != '\t' && c != '\n') continue;
    out += c;
  }
  // Blank lines at the start and white space at the end go; the first
  // line keeps its indent (an indented code block may start the text).
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(out);
  int32_t begin = 0;
  int32_t end = u.length();
  // begin moves just past a newline, not past each blank. A blank line followed by an indented
  // line therefore loses the blank line and keeps the indent.
  for (int32_t at = 0; at < end && u_isUWhiteSpace(u.char32At(at)); at = u.moveIndex32(at, 1))
    if (u.char32At(at) == '\n') begin = at + 1;
  while (end > begin && u_isUWhiteSpace(u.char32At(u.moveIndex32(end, -1)))) end = u.moveIndex32(end, -1);
  if (begin == 0 && end == u.length()) return out;
  std::string trimmed;
  u.tempSubStringBetween(begin, end).toUTF8String(trimmed);
  return trimmed;
}

std::vector<DocumentBlock> DocumentBlock::parse(std::string_view markdown) {
  const std::string text = normalizedMarkdown(markdown);
  return markdown::readBlocks(text);
}

// Takes the first heading, even an empty one, then the first block with text, then a fixed word.
// The result stops at the first newline, and find returning npos keeps the whole text.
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

// Opening and closing tokens of links and emphasis add nothing, but the text tokens between them
// are kept. An image without alternative text contributes its address.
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

// The first letter or combining mark decides, so leading digits, punctuation and blanks have no
// say. Text without a letter counts as left to right.
bool isRightToLeftText(std::string_view text) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  for (int32_t k = 0; k < u.length(); k = u.moveIndex32(k, 1)) {
    const UChar32 c = u.char32At(k);
    if (isLetterOrMark(c)) return c >= 0x0590 && c <= 0x08FF;
  }
  return false;
}

std::size_t graphemeCount(std::string_view text) { return markdown::Graphemes(text).size(); }

// Tells whether block i should stay on the page of the block after it. The last block has no
// successor and returns false, which also makes the i + 1 lookups below valid.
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
    // Counts from item i to the end of the run, not from its start. In a list of eight short items
    // the first three may break and the fourth, with five left, is the first to be kept with the
    // next.
    for (std::size_t k = i; k < blocks.size() && blocks[k].list; ++k) {
      ++count;
      length += graphemeCount(blocks[k].text);
    }
    return count <= 5 && length < 500;
  }
  // From here block i is the last item before something that is no list. It is kept with a
  // following heading when at most three blocks remain, all headings or paragraphs with fewer than
  // 300 graphemes together.
  if (blocks[i + 1].kind != Kind::heading) return false;
  if (blocks.size() - (i + 1) > 3) return false;
  std::size_t length = 0;
  for (std::size_t k = i + 1; k < blocks.size(); ++k) {
    if (blocks[k].kind != Kind::heading && blocks[k].kind != Kind::paragraph) return false;
    length += graphemeCount(blocks[k].text);
  }
  return length < 300;
}

}  // namespace corvane::office
