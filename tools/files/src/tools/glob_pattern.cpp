/*
 * Translates glob patterns into regular expression text. The UTF-8 pattern is decoded to scalars
 * first, so the translation steps by whole characters, and its output is appended as UTF-8 again.
 * globRegex walks the scalars, hands brackets to convertBracket and braces to matchingBrace and
 * braceAlternatives, and calls itself for the alternatives it gets back. The result carries no
 * anchors, so a caller who needs a whole-path match must ask the regex engine for one.
 */
#include "corvane/files/glob_pattern.h"

#include <cstddef>

#include "tools/utf16_text.h"

namespace corvane::files::FileTools {

namespace {

using detail::appendUTF8;

std::u32string decodeUTF8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto [c, length] = detail::decodeUTF8At(text, i);
    out += c;
    i += length;
  }
  return out;
}

// Converts a bracket expression starting at `open` ("["). Returns the
// position after it, or `open` when there is none.
std::size_t convertBracket(std::u32string_view p, std::size_t open, std::string& out) {
  std::size_t j = open + 1;
  if (j < p.size() && (p[j] == U'^' || p[j] == U'!')) ++j;
  // A "]" right after "[" or "[!" is a member, not the end: "[]a]" becomes "[\]a]", while "[]"
  // alone finds no end and is left to the caller as plain text.
  if (j < p.size() && p[j] == U']') ++j;
  std::size_t close = std::u32string_view::npos;
  while (j < p.size()) {
    if (p[j] == U'\\') {
      j += 2;
      continue;
    }
    // A bracket cannot span a path separator, so "[b/c]" keeps its "[" as a literal.
    if (p[j] == U'/') break;
    if (p[j] == U']') {
      close = j;
      break;
    }
    ++j;
  }
  if (close == std::u32string_view::npos) return open;
  std::u32string_view members = p.substr(open + 1, close - open - 1);
  bool negated = !members.empty() && (members.front() == U'!' || members.front() == U'^');
  if (negated) members.remove_prefix(1);
  // A negated set also excludes "/", or "[!a]" would match across a folder boundary.
  out += negated ? "[^/" : "[";
  for (char32_t m : members) {
    if (m == U'[' || m == U'\\' || m == U']') out += '\\';
    appendUTF8(out, m);
  }
  out += ']';
  return close + 1;
}

// The position of the "}" matching the "{" at `open`, or npos.
std::size_t matchingBrace(std::u32string_view p, std::size_t open) {
  // Counts nested pairs: in "{a,{b,c}}" the brace at 7 brings the depth to 1 and the one at 8 to
  // 0, so 8 is returned.
  int depth = 0;
  for (std::size_t j = open; j < p.size(); ++j) {
    if (p[j] == U'\\') {
      ++j;
      continue;
    }
    if (p[j] == U'{') ++depth;
    if (p[j] == U'}' && --depth == 0) return j;
  }
  return std::u32string_view::npos;
}

}  // namespace

std::string regexEscaped(char32_t scalar) {
  static constexpr std::u32string_view kEscapeSet = U"\\^$.|?*+()[]{}/-";
  std::string out;
  if (kEscapeSet.find(scalar) != std::u32string_view::npos) out += '\\';
  appendUTF8(out, scalar);
  return out;
}

std::vector<std::u32string> braceAlternatives(std::u32string_view inner) {
  // Starting with one entry gives one more alternative than there are top-level commas: "a,"
  // yields "a" and an empty text.
  std::vector<std::u32string> alternatives(1);
  int depth = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    char32_t c = inner[i];
    if (c == U'\\' && i + 1 < inner.size()) {
      // The backslash is kept because globRegex reads this piece again and must still see the
      // escape.
      alternatives.back() += c;
      alternatives.back() += inner[i + 1];
      ++i;
    } else if (c == U',' && depth == 0) {
      alternatives.emplace_back();
    } else {
      if (c == U'{') ++depth;
      if (c == U'}') --depth;
      alternatives.back() += c;
    }
  }
  return alternatives;
}

std::string globRegex(std::u32string_view p) {
  std::string out;
  std::size_t i = 0;
  while (i < p.size()) {
    char32_t c = p[i];
    if (c == U'*') {
      std::size_t j = i;
      while (j < p.size() && p[j] == U'*') ++j;
      bool startsSegment = i == 0 || p[i - 1] == U'/';
      bool endsSegment = j == p.size() || p[j] == U'/';
      if (j - i >= 2 && startsSegment && endsSegment) {
        if (j == p.size()) {
          out += ".*";
        } else {
          out += "(?:[^/]*/)*";
          ++j;
        }
      } else {
        // Two stars inside a segment, as in "a**b", act like one and stay within the folder.
        out += "[^/]*";
      }
      i = j;
    } else if (c == U'?') {
      out += "[^/]";
      ++i;
    } else if (c == U'[') {
      std::size_t next = convertBracket(p, i, out);
      if (next == i) {
        out += "\\[";
        ++i;
      } else {
        i = next;
      }
    } else if (c == U'\\') {
      if (i + 1 == p.size()) {
        out += "\\\\";
        ++i;
      } else {
        out += regexEscaped(p[i + 1]);
        i += 2;
      }
    } else if (c == U'{') {
      std::size_t close = matchingBrace(p, i);
      std::vector<std::u32string> alternatives;
      if (close != std::u32string_view::npos) alternatives = braceAlternatives(p.substr(i + 1, close - i - 1));
      // Without a partner or a top-level comma the brace is literal. Just the "{" is consumed, so
      // the text behind it is still translated.
      if (alternatives.size() < 2) {
        out += "\\{";
        ++i;
        continue;
      }
      out += "(?:";
      for (std::size_t k = 0; k < alternatives.size(); ++k) {
        if (k > 0) out += '|';
        out += globRegex(std::u32string_view(alternatives[k]));
      }
      out += ')';
      i = close + 1;
    } else {
      out += regexEscaped(c);
      ++i;
    }
  }
  return out;
}

std::string globRegex(std::string_view pattern) { return globRegex(std::u32string_view(decodeUTF8(pattern))); }

PathMatcher globMatcher(std::string_view pattern) { return PathMatcher::fromGlob(pattern); }

}  // namespace corvane::files::FileTools
