#include "corvane/files/glob_pattern.h"

#include <cstddef>

namespace corvane::files::FileTools {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::u32string decodeUTF8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (b < 0x80) {
      length = 1;
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      length = 2;
      c = b & 0x1F;
      minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      c = b & 0x0F;
      minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      c = b & 0x07;
      minimum = 0x10000;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    if (!valid) {
      out += kReplacement;
      ++i;
      continue;
    }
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
  if (j < p.size() && p[j] == U']') ++j;
  std::size_t close = std::u32string_view::npos;
  while (j < p.size()) {
    if (p[j] == U'\\') {
      j += 2;
      continue;
    }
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
  std::vector<std::u32string> alternatives(1);
  int depth = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    char32_t c = inner[i];
    if (c == U'\\' && i + 1 < inner.size()) {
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

PathMatcher globMatcher(std::string_view pattern) { return PathMatcher::compile("^" + globRegex(pattern) + "$"); }

}  // namespace corvane::files::FileTools
