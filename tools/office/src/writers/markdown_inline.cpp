/*
 * Turns a run of Markdown inline text into a flat list of inline tokens. One left-to-right scan
 * tries formulas, escapes, code, images, links, addresses, emphasis runs and line breaks in a
 * fixed order; what none of them takes gathers as plain text. Emphasis runs are kept as undecided
 * nodes at first, because their role depends on what follows, and a second pass pairs them and
 * writes the tokens. Link and image labels go through the same two passes by recursion. Positions
 * are indexes into Graphemes, not byte offsets.
 */
#include <algorithm>
#include <set>
#include <variant>

#include "corvane/core/web_link.h"
#include "corvane/office/writers/document_block.h"
#include "markdown_text.h"

namespace corvane::office {
namespace {

using markdown::Graphemes;
using markdown::Pattern;
using TokenKind = InlineToken::Kind;

using markdown::isWhite;
bool isPunctOrSymbol(UChar32 c) {
  return (U_GET_GC_MASK(c) & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
}
bool isLetterOrNumber(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }
bool isNumeric(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0; }

bool escapable(const Graphemes& g, std::size_t i) {
  static constexpr std::string_view set = "\\`*_{}[]()#+-.!|~<>$\"'&:;=?@^";
  return g.chars[i].size() == 1 && set.find(g.chars[i][0]) != std::string_view::npos;
}

struct DelimiterNode {
  char c;
  std::size_t count;
  bool canOpen;
  bool canClose;
};

// A run while it is being paired: count falls as its characters are used up, while original keeps
// the first length for the multiple-of-three rule.
struct Delimiter {
  char c;
  std::size_t count;
  bool canOpen;
  bool canClose;
  std::size_t original;
  std::vector<InlineToken> opens;
  std::vector<InlineToken> closes;
};

using Node = std::variant<InlineToken, DelimiterNode>;

void appendText(InlineTokens& out, std::string text) {
  if (text.empty()) return;
  if (!out.empty() && out.back().kind == TokenKind::text) {
    out.back().text += text;
    return;
  }
  out.push_back(InlineToken::make(TokenKind::text, std::move(text)));
}

void appendToken(InlineTokens& out, InlineToken token) {
  if (token.kind == TokenKind::text) return appendText(out, std::move(token.text));
  out.push_back(std::move(token));
}

// Takes each run in turn as a closer, looks back for the nearest run that can open it, then writes
// everything out in order. The tokens are moved out of nodes. items does not grow once pairing
// starts, so references into it stay valid.
InlineTokens resolveDelimiters(std::vector<Node>& nodes) {
  std::vector<std::variant<InlineToken, Delimiter>> items;
  std::vector<std::size_t> delimiters;
  items.reserve(nodes.size());
  for (auto& node : nodes) {
    if (auto* t = std::get_if<InlineToken>(&node)) {
      items.emplace_back(std::move(*t));
    } else {
      const auto& d = std::get<DelimiterNode>(node);
      delimiters.push_back(items.size());
      items.emplace_back(Delimiter{d.c, d.count, d.canOpen, d.canClose, d.count, {}, {}});
    }
  }
  auto at = [&](std::size_t k) -> Delimiter& { return std::get<Delimiter>(items[delimiters[k]]); };
  for (std::size_t k = 1; k < delimiters.size(); ++k) {
    while (true) {
      Delimiter& closer = at(k);
      if (!closer.canClose || closer.count == 0) break;
      std::optional<std::size_t> found;
      for (std::size_t o = k; o-- > 0;) {
        Delimiter& opener = at(o);
        if (opener.c != closer.c || !opener.canOpen || opener.count < 1) continue;
        if (closer.c == '~') {
          if (opener.count < 2 || closer.count < 2) continue;
        } else if (opener.canClose || closer.canOpen) {
          // When either run could both open and close, lengths that add up to a multiple of three
          // pair only if both are multiples themselves. In a*b**c the sum is 1 + 2 = 3, so the
          // stars stay text.
          const std::size_t sum = opener.original + closer.original;
          if (sum % 3 == 0 && (opener.original % 3 != 0 || closer.original % 3 != 0)) continue;
        }
        found = o;
        break;
      }
      if (!found) break;
      Delimiter& opener = at(*found);
      const std::size_t used = closer.c == '~' ? 2 : (opener.count >= 2 && closer.count >= 2 ? 2 : 1);
      TokenKind open = TokenKind::emOpen;
      TokenKind close = TokenKind::emClose;
      if (closer.c == '~') {
        open = TokenKind::strikeOpen;
        close = TokenKind::strikeClose;
      } else if (used == 2) {
        open = TokenKind::strongOpen;
        close = TokenKind::strongClose;
      }
      opener.count -= used;
      closer.count -= used;
      // Pairs are found from the inside out, so a later opening token goes in front and a later
      // closing token at the end: ***a*** gives emOpen, strongOpen, a, strongClose, emClose.
      opener.opens.insert(opener.opens.begin(), InlineToken::make(open));
      closer.closes.push_back(InlineToken::make(close));
      // Runs inside the new pair are shut off; otherwise one could pair with a run outside it, and
      // the spans would overlap instead of nesting.
      for (std::size_t between = *found + 1; between < k; ++between) {
        at(between).canOpen = false;
        at(between).canClose = false;
      }
      if (closer.count == 0) break;
    }
  }
  InlineTokens out;
  for (auto& item : items) {
    if (auto* t = std::get_if<InlineToken>(&item)) {
      appendToken(out, std::move(*t));
      continue;
    }
    auto& d = std::get<Delimiter>(item);
    // Unused characters go between the closing and the opening tokens, outside both spans: **a*
    // becomes a literal star, emOpen, a, emClose.
    for (auto& t : d.closes) out.push_back(std::move(t));
    appendText(out, std::string(d.count, d.c));
    for (auto& t : d.opens) out.push_back(std::move(t));
  }
  return out;
}

struct Link {
  std::string label;
  std::string destination;
  std::size_t end;
};

// p must be at the opening bracket, or a closing one met first would wrap the depth count below
// zero. When a part fails the result is empty and the caller goes on without a link. The label
// keeps its backslashes, because parseLabel reads it again; a title is checked for its closing
// quote but not returned.
std::optional<Link> parseLink(const Graphemes& g, std::size_t p) {
  std::size_t depth = 0;
  std::optional<std::size_t> close;
  for (std::size_t k = p; k < g.size(); ++k) {
    if (g.is(k, '\\')) {
      ++k;
      continue;
    }
    if (g.is(k, '[')) ++depth;
    if (g.is(k, ']') && --depth == 0) {
      close = k;
      break;
    }
  }
  if (!close) return std::nullopt;
  std::size_t k = *close + 1;
  if (!g.is(k, '(')) return std::nullopt;
  ++k;
  while (g.is(k, ' ')) ++k;
  if (k >= g.size()) return std::nullopt;
  std::string destination;
  if (g.is(k, '<')) {
    ++k;
    while (true) {
      if (k >= g.size() || g.is(k, '\n')) return std::nullopt;
      if (g.is(k, '>')) break;
      destination += g.chars[k++];
    }
    ++k;
  } else {
    // Balanced parentheses belong to the destination: in (a(b)c) the inner pair raises and lowers
    // the count, and the last one, met at zero, ends it. An escaped parenthesis is not counted.
    std::size_t parens = 0;
    while (k < g.size() && !g.is(k, ' ') && !g.is(k, '\n')) {
      if (g.is(k, '(')) ++parens;
      if (g.is(k, ')')) {
        if (parens == 0) break;
        --parens;
      }
      if (g.is(k, '\\') && k + 1 < g.size()) {
        destination += g.chars[k + 1];
        k += 2;
        continue;
      }
      destination += g.chars[k++];
    }
  }
  while (g.is(k, ' ') || g.is(k, '\n')) ++k;
  if (k >= g.size()) return std::nullopt;
  if (g.is(k, '"') || g.is(k, '\'')) {
    const char quote = g.chars[k][0];
    ++k;
    while (k < g.size() && !g.is(k, quote)) ++k;
    if (k >= g.size()) return std::nullopt;
    ++k;
    while (g.is(k, ' ')) ++k;
    if (k >= g.size()) return std::nullopt;
  }
  if (!g.is(k, ')')) return std::nullopt;
  return Link{g.join(p + 1, *close), destination, k + 1};
}

bool startsWithFolded(const Graphemes& g, std::size_t i, std::string_view lower) {
  if (i + lower.size() > g.size()) return false;
  for (std::size_t k = 0; k < lower.size(); ++k) {
    const auto& ch = g.chars[i + k];
    if (ch.size() != 1 || std::tolower(static_cast<unsigned char>(ch[0])) != lower[k]) return false;
  }
  return true;
}

// Returns the address at p and the position after it. It reads up to white space, an angle bracket
// or 2048 elements from p, then leaves trailing punctuation to the surrounding text.
std::optional<std::pair<std::string, std::size_t>> bareURL(const Graphemes& g, std::size_t p) {
  std::size_t k = p;
  if (startsWithFolded(g, k, "https://")) {
    k += 8;
  } else if (startsWithFolded(g, k, "http://")) {
    k += 7;
  } else if (startsWithFolded(g, k, "www.")) {
    k += 4;
  } else {
    return std::nullopt;
  }
  const std::size_t limit = std::min(g.size(), p + 2048);
  if (k > limit) return std::nullopt;
  std::size_t end = k;
  while (end < limit && !isWhite(g.first[end]) && !g.is(end, '<') && !g.is(end, '>')) ++end;
  if (end == k) return std::nullopt;  // the pattern asks for one more character
  std::int64_t opened = 0;
  std::int64_t closed = 0;
  for (std::size_t x = p; x < end; ++x) {
    if (g.is(x, '(')) ++opened;
    if (g.is(x, ')')) ++closed;
  }
  static constexpr std::string_view trailing = ".,:;!?\"')]*_~";
  while (end > p) {
    const auto& last = g.chars[end - 1];
    if (last.size() != 1 || trailing.find(last[0]) == std::string_view::npos) break;
    // A closing parenthesis is dropped only while the closing ones outnumber the opening ones: at
    // the end of x_(d)) the last one goes and the other stays.
    if (last[0] == ')') {
      if (closed <= opened) break;
      --closed;
    }
    --end;
  }
  const std::size_t length = end - p;
  const bool www = startsWithFolded(g, p, "www.");
  if (!(length > 7 || (www && length > 4))) return std::nullopt;
  return std::make_pair(g.join(p, end), end);
}

const Pattern& autolinkScheme() {
  static const Pattern p("^[A-Za-z][A-Za-z0-9+.-]{1,31}:[^\\s<>]*$");
  return p;
}
const Pattern& autolinkEmail() {
  static const Pattern p("^[^\\s@<>]+@[^\\s@<>]+\\.[^\\s@<>]+$");
  return p;
}

// Link labels are parsed by recursion; labels nested deeper than this stay
// plain text so crafted input cannot exhaust the stack.
constexpr int kMaxLabelDepth = 32;

InlineTokens parseInlineAt(std::string_view text, int depth);

InlineTokens parseLabel(const std::string& label, int depth) {
  // The outermost text has depth 0, so labels are parsed at depths 1 to 31 and the next one inside
  // comes back as a single text token.
  if (depth + 1 >= kMaxLabelDepth) return {InlineToken::make(InlineToken::Kind::text, label)};
  return parseInlineAt(label, depth + 1);
}

}  // namespace

InlineTokens parseInline(std::string_view text) { return parseInlineAt(text, 0); }

bool isLinkURL(std::string_view text) {
  // Quotes and angle brackets are no part of an address a document links to.
  return core::isWebLink(text) && text.find_first_of("\"<>") == std::string_view::npos;
}


namespace {

// buffer holds plain text not yet in nodes. Whatever else is added must flush it first, or the
// text would end up behind what follows it.
InlineTokens parseInlineAt(std::string_view text, int depth) {
  const Graphemes g(text);
  std::vector<Node> nodes;
  std::string buffer;
  auto flush = [&] {
    if (buffer.empty()) return;
    nodes.emplace_back(InlineToken::make(TokenKind::text, std::move(buffer)));
    buffer.clear();
  };
  auto add = [&](InlineToken t) {
    flush();
    nodes.emplace_back(std::move(t));
  };
  // Both ends of the text count as a space, so a run at the very start may open and one at the
  // very end may close; a label's own ends count the same way.
  auto charAt = [&](std::ptrdiff_t i) -> UChar32 {
    if (i < 0 || static_cast<std::size_t>(i) >= g.size()) return ' ';
    return g.first[static_cast<std::size_t>(i)];
  };
  // $$ stands before $, which would match its first half. Formulas are tried before backslashes,
  // since \( and \[ would otherwise be read as escapes.
  static const std::pair<std::string_view, std::string_view> openers[] = {
      {"\\(", "\\)"}, {"\\[", "\\]"}, {"$$", "$$"}, {"$", "$"}};

  std::size_t i = 0;
  while (i < g.size()) {
    // 1. Formulas.
    bool handled = false;
    for (const auto& [open, close] : openers) {
      if (!g.startsWith(i, open)) continue;
      const std::size_t from = i + open.size();
      const auto end = g.find(close, from);
      if (end) {
        const std::string content = g.join(from, *end);
        bool ok = !markdown::isBlank(content);
        // A lone dollar may be a currency sign, so its content must not begin or end with white
        // space or span lines, and no digit may follow. In $5-$10 the 1 after the second dollar
        // rules a formula out.
        if (ok && open == "$") {
          ok = !isWhite(g.first[from]) && !isWhite(g.first[*end - 1]) && content.find('\n') == std::string::npos &&
               !(*end + 1 < g.size() && isNumeric(g.first[*end + 1]));
        }
        if (ok) {
          add(InlineToken::make(TokenKind::math, content));
          i = *end + close.size();
          handled = true;
        }
      }
      break;
    }
    if (handled) continue;
    // 2. Backslash.
    if (g.is(i, '\\') && i + 1 < g.size()) {
      if (g.is(i + 1, '\n')) {
        add(InlineToken::make(TokenKind::hardBreak));
        i += 2;
        continue;
      }
      if (escapable(g, i + 1)) {
        buffer += g.chars[i + 1];
        i += 2;
        continue;
      }
    }
    // 3. Code spans.
    if (g.is(i, '`')) {
      std::size_t n = 0;
      while (g.is(i + n, '`')) ++n;
      std::size_t search = i + n;
      std::optional<std::size_t> closing;
      // The span ends at a run of exactly n backticks. A longer run is skipped whole, so that its
      // tail is not taken for the end.
      while (true) {
        const auto at = g.find(std::string(n, '`'), search);
        if (!at) break;
        std::size_t run = 0;
        while (g.is(*at + run, '`')) ++run;
        if (run == n) {
          closing = at;
          break;
        }
        search = *at + run;
      }
      if (!closing) {
        buffer.append(n, '`');
        i += n;
        continue;
      }
      std::string content = g.join(i + n, *closing);
      std::replace(content.begin(), content.end(), '\n', ' ');
      if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' &&
          content.find_first_not_of(' ') != std::string::npos)
        content = content.substr(1, content.size() - 2);
      add(InlineToken::make(TokenKind::code, content));
      i = *closing + n;
      continue;
    }
    // 4. Images.
    if (g.is(i, '!') && g.is(i + 1, '[')) {
      if (auto link = parseLink(g, i + 1)) {
        add(InlineToken::make(TokenKind::image, link->destination,
                              InlineToken::plainText(parseLabel(link->label, depth))));
        i = link->end;
        continue;
      }
    }
    // 5. Links.
    if (g.is(i, '[')) {
      if (auto link = parseLink(g, i)) {
        add(InlineToken::make(TokenKind::linkOpen, link->destination));
        // The label's runs are already paired among themselves, so emphasis can enclose the whole
        // link but not begin inside it and end outside.
        for (auto& t : parseLabel(link->label, depth)) nodes.emplace_back(std::move(t));
        nodes.emplace_back(InlineToken::make(TokenKind::linkClose));
        i = link->end;
        continue;
      }
    }
    // 6. Autolinks.
    if (g.is(i, '<')) {
      if (const auto gt = g.find(">", i + 1)) {
        const std::string inner = g.join(i + 1, *gt);
        if (autolinkScheme().found(inner) || autolinkEmail().found(inner)) {
          add(InlineToken::make(TokenKind::linkOpen,
                                inner.find(':') != std::string::npos ? inner : "mailto:" + inner));
          nodes.emplace_back(InlineToken::make(TokenKind::text, inner));
          nodes.emplace_back(InlineToken::make(TokenKind::linkClose));
          i = *gt + 1;
          continue;
        }
      }
    }
    // 7. Bare addresses at a word start.
    if ((g.is(i, 'h') || g.is(i, 'w')) && !isLetterOrNumber(charAt(static_cast<std::ptrdiff_t>(i) - 1))) {
      if (auto url = bareURL(g, i)) {
        const bool www = url->first.rfind("www.", 0) == 0;
        add(InlineToken::make(TokenKind::linkOpen, www ? "http://" + url->first : url->first));
        nodes.emplace_back(InlineToken::make(TokenKind::text, url->first));
        nodes.emplace_back(InlineToken::make(TokenKind::linkClose));
        i = url->second;
        continue;
      }
    }
    // 8. Delimiter runs.
    if (g.is(i, '*') || g.is(i, '_') || g.is(i, '~')) {
      const char c = g.chars[i][0];
      std::size_t n = 0;
      while (g.is(i + n, c)) ++n;
      if (c == '~' && n != 2) {
        buffer.append(n, '~');
        i += n;
        continue;
      }
      const UChar32 before = charAt(static_cast<std::ptrdiff_t>(i) - 1);
      const UChar32 after = charAt(static_cast<std::ptrdiff_t>(i + n));
      // A run opens against the text after it and closes against the text before it. Next to
      // punctuation this needs white space or punctuation on the other side as well.
      const bool left = !isWhite(after) && (!isPunctOrSymbol(after) || isWhite(before) || isPunctOrSymbol(before));
      const bool right = !isWhite(before) && (!isPunctOrSymbol(before) || isWhite(after) || isPunctOrSymbol(after));
      bool canOpen = left;
      bool canClose = right;
      // Within a word an underscore does neither: in snake_case both sides are letters, left and
      // right both hold, and both flags become false.
      if (c == '_') {
        canOpen = left && (!right || isPunctOrSymbol(before));
        canClose = right && (!left || isPunctOrSymbol(after));
      }
      flush();
      nodes.emplace_back(DelimiterNode{c, n, canOpen, canClose});
      i += n;
      continue;
    }
    // 9. Line breaks.
    if (g.is(i, '\n')) {
      // Must be read before the next line drops the trailing spaces; two or more of them make the
      // break hard.
      const bool hard = buffer.size() >= 2 && buffer.compare(buffer.size() - 2, 2, "  ") == 0;
      while (!buffer.empty() && buffer.back() == ' ') buffer.pop_back();
      add(InlineToken::make(hard ? TokenKind::hardBreak : TokenKind::softBreak));
      ++i;
      while (g.is(i, ' ')) ++i;
      continue;
    }
    buffer += g.chars[i++];
  }
  flush();
  return resolveDelimiters(nodes);
}

}  // namespace
}  // namespace corvane::office
