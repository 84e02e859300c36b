// The tokenizer: one anchored match of the token pattern per token, the
// first alternative that matches winning (not the longest).
#include <memory>
#include <mutex>

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "corvane/core/icu_strings.h"
#include "formulas/formula_tokenizer.h"

namespace corvane::office {
namespace {

// withPattern reads the groups by number: 1 number, 2 string, 3 sheet prefix with its "!", 4 cell
// or range, 5 function name, 6 boolean, 7 operator, 8 parenthesis, 9 separator. A new group shifts
// the later ones. The lookahead after a reference stops "LOG10(" from being read as the cell
// LOG10, leaving it to the function alternative. AsciiScanner repeats these rules by hand, so a
// change here needs the same change there.
constexpr const char* kFormulaTokenPattern =
    R"(\s*(?:(\d+(?:\.\d+)?(?:E[+-]?\d+)?)|("(?:[^"]|"")*")|((?:'[^']+'|[A-Za-z_][\w.]*)!)?(\$?[A-Za-z]{1,3}\$?\d+(?::\$?[A-Za-z]{1,3}\$?\d+)?)(?![\w(])|([A-Za-z_][\w.]*)\s*\(|(TRUE|FALSE)\b|(<>|<=|>=|[-+*/^&=<>%])|([()])|([,;])))";

// Compiled once per process and shared read-only; every call makes its own
// matcher from it.
const icu::RegexPattern& formulaTokenPattern() {
  // A function-local static is initialised once even when several threads arrive together.
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(kFormulaTokenPattern), UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status)) std::abort();  // a constant pattern: cannot happen
    return compiled;
  }();
  return *pattern;
}

std::string upper(std::string text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  u.toUpper(icu::Locale::getRoot());
  return core::utf8String(u);
}

// The content of a string literal: quotes removed, doubled quotes halved.
std::string unquoted(const std::string& quoted) {
  std::string content;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    content += quoted[i];
    // The bound i + 2 keeps the closing quote from being taken as half of a pair. For "a""b" the
    // loop copies a, copies one quote and skips its twin, then copies b.
    if (quoted[i] == '"' && i + 2 < quoted.size() && quoted[i + 1] == '"') ++i;
  }
  return content;
}

// Narrower than the pattern's \s: a line break is accepted before a token, but not after the last
// one.
bool onlySpacesAndTabs(const icu::UnicodeString& text, int32_t from) {
  for (int32_t i = from; i < text.length(); ++i) {
    const char16_t c = text.charAt(i);
    if (c != u' ' && c != u'\t') return false;
  }
  return true;
}

}  // namespace

namespace formula_tokens {

// Walks the text by moving the matcher's region to the end of the last token and matching at its
// start. The loop stops at the first position where no token fits, and the check after it decides
// whether what remains is mere padding or makes the formula Unsupported.
std::vector<FormulaToken> withPattern(std::string_view formula) {
  std::vector<FormulaToken> tokens;
  if (formula.empty()) return tokens;
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(formula.data(), static_cast<int32_t>(formula.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(formulaTokenPattern().matcher(text, status));
  if (U_FAILURE(status)) throw Unsupported();
  // Lookahead and \b may look past the region's end, as on the whole text.
  matcher->useTransparentBounds(true);
  int32_t position = 0;
  while (position < text.length()) {
    matcher->region(position, text.length(), status);
    if (U_FAILURE(status) || !matcher->lookingAt(status) || U_FAILURE(status)) break;
    const int32_t end = matcher->end(status);
    // A match that does not advance would repeat forever.
    if (end <= position) break;
    position = end;
    // ICU reports a start of -1 for a group that took no part in the match.
    const auto group = [&](int32_t n) { return matcher->start(n, status) >= 0; };
    const auto groupText = [&](int32_t n) { return core::utf8String(matcher->group(n, status)); };
    FormulaToken token;
    if (group(1)) {
      token = {FormulaToken::Kind::number, groupText(1)};
    } else if (group(2)) {
      token = {FormulaToken::Kind::string, unquoted(groupText(2))};
    } else if (group(4)) {
      // The prefix stays as written, with its quotes and "!", so 'My sheet'!A1 is a single ref
      // token.
      token = {FormulaToken::Kind::ref, (group(3) ? groupText(3) : std::string()) + groupText(4)};
    } else if (group(5)) {
      token = {FormulaToken::Kind::function, upper(groupText(5))};
    } else if (group(6)) {
      token = {FormulaToken::Kind::boolean, upper(groupText(6))};
    } else if (group(7)) {
      token = {FormulaToken::Kind::op, groupText(7)};
    } else if (group(8)) {
      token = {FormulaToken::Kind::paren, groupText(8)};
    } else if (group(9)) {
      // Both "," and ";" become ",", so later steps deal with one separator.
      token = {FormulaToken::Kind::separator, ","};
    } else {
      break;
    }
    tokens.push_back(std::move(token));
  }
  // A position short of the end means the loop broke off, either at trailing blanks or at text
  // that no token matches.
  if (position < text.length() && !onlySpacesAndTabs(text, position)) throw Unsupported();
  return tokens;
}

namespace {

// ASCII meanings of the pattern's classes: ICU's \s is the White_Space
// property (tab to carriage return, and the space).
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isWord(char c) { return isLetter(c) || isDigit(c) || c == '_'; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Matches the token pattern by hand for ASCII text. The helpers take a position and return the
// position after their match, or nullopt, and change nothing in the scanner, so next can try the
// alternatives one by one from the same place. Their order must stay that of the pattern, because
// the first match wins.
class AsciiScanner {
 public:
  explicit AsciiScanner(std::string_view text) : s_(text) {}

  std::size_t size() const { return s_.size(); }

  // One token at `start` (after white space); its end, or nullopt.
  std::optional<std::size_t> next(std::size_t start, FormulaToken& token) const {
    std::size_t p = start;
    while (p < s_.size() && isSpace(s_[p])) ++p;
    if (const auto end = number(p)) {
      token = {FormulaToken::Kind::number, std::string(s_.substr(p, *end - p))};
      return end;
    }
    if (const auto end = stringLiteral(p)) {
      token = {FormulaToken::Kind::string, unquoted(std::string(s_.substr(p, *end - p)))};
      return end;
    }
    if (const auto end = reference(p)) {
      token = {FormulaToken::Kind::ref, std::string(s_.substr(p, *end - p))};
      return end;
    }
    // References have been tried by now, so A1 does not get here as a name. A name without "("
    // falls through to the TRUE/FALSE test, while TRUE( becomes a function token.
    if (const auto name = nameRun(p)) {
      std::size_t q = *name;
      while (q < s_.size() && isSpace(s_[q])) ++q;
      if (q < s_.size() && s_[q] == '(') {
        std::string upperName;
        for (char c : s_.substr(p, *name - p)) upperName += upperAscii(c);
        token = {FormulaToken::Kind::function, std::move(upperName)};
        // The opening parenthesis belongs to the function token, as in the pattern, so no paren
        // token follows for it.
        return q + 1;
      }
    }
    // The check on the next character stands for \b: TRUE) is a boolean, TRUEX is not.
    for (const std::string_view word : {std::string_view("TRUE"), std::string_view("FALSE")}) {
      if (p + word.size() <= s_.size() && equalsUpper(s_.substr(p, word.size()), word) &&
          (p + word.size() == s_.size() || !isWord(s_[p + word.size()]))) {
        token = {FormulaToken::Kind::boolean, std::string(word)};
        return p + word.size();
      }
    }
    // Two-character operators go first, or "<=" would come out as "<" and "=".
    if (p + 1 < s_.size()) {
      const std::string_view two = s_.substr(p, 2);
      if (two == "<>" || two == "<=" || two == ">=") {
        token = {FormulaToken::Kind::op, std::string(two)};
        return p + 2;
      }
    }
    if (p < s_.size()) {
      const char c = s_[p];
      if (std::string_view("-+*/^&=<>%").find(c) != std::string_view::npos) {
        token = {FormulaToken::Kind::op, std::string(1, c)};
        return p + 1;
      }
      if (c == '(' || c == ')') {
        token = {FormulaToken::Kind::paren, std::string(1, c)};
        return p + 1;
      }
      if (c == ',' || c == ';') {
        token = {FormulaToken::Kind::separator, ","};
        return p + 1;
      }
    }
    // Also reached when only white space was left; the caller then decides whether the rest is
    // acceptable.
    return std::nullopt;
  }

 private:
  // Compares over the length of text, so upperWord must be at least as long.
  static bool equalsUpper(std::string_view text, std::string_view upperWord) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (upperAscii(text[i]) != upperWord[i]) return false;
    return true;
  }

  std::size_t digits(std::size_t p) const {
    while (p < s_.size() && isDigit(s_[p])) ++p;
    return p;
  }

  // \d+(?:\.\d+)?(?:E[+-]?\d+)?
  std::optional<std::size_t> number(std::size_t p) const {
    std::size_t q = digits(p);
    if (q == p) return std::nullopt;
    // The dot belongs to the number only if a digit follows: "1.5" is taken whole, "1." ends after
    // the 1.
    if (q < s_.size() && s_[q] == '.' && q + 1 < s_.size() && isDigit(s_[q + 1])) q = digits(q + 1);
    if (q < s_.size() && (s_[q] == 'E' || s_[q] == 'e')) {
      std::size_t r = q + 1;
      if (r < s_.size() && (s_[r] == '+' || s_[r] == '-')) ++r;
      const std::size_t end = digits(r);
      // An exponent without digits is given back: "2E+" yields the number 2 and leaves "E+" for
      // the next token.
      if (end > r) q = end;
    }
    return q;
  }

  // "(?:[^"]|"")*" with the pattern's backtracking: at the end of the text
  // the last doubled quote may close the literal.
  std::optional<std::size_t> stringLiteral(std::size_t p) const {
    if (p >= s_.size() || s_[p] != '"') return std::nullopt;
    std::size_t q = p + 1;
    std::optional<std::size_t> lastPair;
    while (q < s_.size()) {
      if (s_[q] != '"') {
        ++q;
      } else if (q + 1 < s_.size() && s_[q + 1] == '"') {
        // Remembers the latest pair in case no closing quote turns up.
        lastPair = q;
        q += 2;
      } else {
        return q + 1;
      }
    }
    // In "a"" the pair at index 2 runs to the end of the text, so its first quote closes the
    // literal and 3 is returned. The quote left over matches nothing, and the scan ends in
    // Unsupported.
    if (lastPair) return *lastPair + 1;
    return std::nullopt;
  }

  // [A-Za-z_][\w.]*
  std::optional<std::size_t> nameRun(std::size_t p) const {
    if (p >= s_.size() || !(isLetter(s_[p]) || s_[p] == '_')) return std::nullopt;
    std::size_t q = p + 1;
    while (q < s_.size() && (isWord(s_[q]) || s_[q] == '.')) ++q;
    return q;
  }

  // \$?[A-Za-z]{1,3}\$?\d+
  std::optional<std::size_t> cell(std::size_t p) const {
    std::size_t q = p;
    if (q < s_.size() && s_[q] == '$') ++q;
    const std::size_t letters = q;
    while (q < s_.size() && isLetter(s_[q])) ++q;
    // The whole run of letters is taken and then measured. Trying fewer letters could not help,
    // since a letter and not a digit would follow.
    if (q == letters || q - letters > 3) return std::nullopt;
    if (q < s_.size() && s_[q] == '$') ++q;
    const std::size_t end = digits(q);
    if (end == q) return std::nullopt;
    return end;
  }

  bool notFollowedByWordOrParen(std::size_t q) const {
    return q >= s_.size() || !(isWord(s_[q]) || s_[q] == '(');
  }

  // cell(:cell)? not followed by [\w(], trying the range first.
  std::optional<std::size_t> cellOrRange(std::size_t p) const {
    const auto first = cell(p);
    if (!first) return std::nullopt;
    if (*first < s_.size() && s_[*first] == ':') {
      // If the range fails, the first cell may still stand alone. In "A1:B2(" the range is refused
      // because of the parenthesis, and A1 is accepted as it is followed by ":".
      if (const auto second = cell(*first + 1); second && notFollowedByWordOrParen(*second)) return second;
    }
    if (notFollowedByWordOrParen(*first)) return first;
    return std::nullopt;
  }

  // ((?:'[^']+'|[A-Za-z_][\w.]*)!)? then the cell or range.
  std::optional<std::size_t> reference(std::size_t p) const {
    std::optional<std::size_t> prefixEnd;
    if (p < s_.size() && s_[p] == '\'') {
      const auto close = s_.find('\'', p + 1);
      // The name needs at least one character and ends at the next apostrophe, with "!" directly
      // after it.
      if (close != std::string_view::npos && close > p + 1 && close + 1 < s_.size() && s_[close + 1] == '!')
        prefixEnd = close + 2;
    } else if (const auto name = nameRun(p); name && *name < s_.size() && s_[*name] == '!') {
      prefixEnd = *name + 1;
    }
    if (prefixEnd) {
      if (const auto end = cellOrRange(*prefixEnd)) return end;
    }
    // A prefix that leads to no cell is dropped and the cell is tried at p itself: "A1!B" gives
    // the ref A1 and leaves "!B".
    return cellOrRange(p);
  }

  // A view only, so the text must outlive the scanner.
  std::string_view s_;
};

// Decides between the two matchers. ICU's \d and \w also accept digits and letters beyond ASCII,
// which the scanner does not know.
bool isAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Appends the tokens of an ASCII formula (without its "=") to `tokens`.
void asciiScanInto(std::string_view formula, std::vector<FormulaToken>& tokens) {
  const AsciiScanner scanner(formula);
  std::size_t position = 0;
  while (position < scanner.size()) {
    FormulaToken token;
    const auto end = scanner.next(position, token);
    if (!end || *end <= position) break;
    position = *end;
    tokens.push_back(std::move(token));
  }
  // The same rule for the remainder as in withPattern, so both ways reject the same formulas.
  for (std::size_t i = position; i < formula.size(); ++i)
    if (formula[i] != ' ' && formula[i] != '\t') throw Unsupported();
}

}  // namespace

std::vector<FormulaToken> withAsciiScanner(std::string_view formula) {
  std::vector<FormulaToken> tokens;
  asciiScanInto(formula, tokens);
  return tokens;
}

// The tokens count only after a normal return: when the scan throws, those found before the
// failure are still in the buffer.
void tokenizeInto(std::string_view formula, std::vector<FormulaToken>& tokens) {
  tokens.clear();
  // One "=" is removed at most; a second would become an operator token.
  if (!formula.empty() && formula.front() == '=') formula.remove_prefix(1);
  if (isAscii(formula)) {
    asciiScanInto(formula, tokens);
  } else {
    // Replaces the vector, so the caller's reserved capacity is reused on the ASCII path only.
    tokens = withPattern(formula);
  }
}

}  // namespace formula_tokens

std::vector<FormulaToken> FormulaEvaluator::tokenize(std::string_view formula) {
  std::vector<FormulaToken> tokens;
  formula_tokens::tokenizeInto(formula, tokens);
  return tokens;
}

}  // namespace corvane::office
