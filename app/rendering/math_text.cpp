#include "rendering/math_text.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::rendering {

namespace {

struct Symbol {
  const char* name;
  const char* symbol;
};

// Only a whole command name is replaced, so "\le" never takes the start of
// "\leq".
constexpr std::array<Symbol, 29> kSymbols{{
    {"cdot", "\u00B7"},  {"times", "\u00D7"},  {"div", "\u00F7"},      {"pm", "\u00B1"},
    {"leq", "\u2264"},   {"le", "\u2264"},     {"geq", "\u2265"},      {"ge", "\u2265"},
    {"neq", "\u2260"},   {"approx", "\u2248"}, {"infty", "\u221E"},    {"degree", "\u00B0"},
    {"circ", "\u2218"},  {"rightarrow", "\u2192"}, {"to", "\u2192"},   {"Rightarrow", "\u21D2"},
    {"pi", "\u03C0"},    {"alpha", "\u03B1"},  {"beta", "\u03B2"},     {"gamma", "\u03B3"},
    {"delta", "\u03B4"}, {"Delta", "\u0394"},  {"theta", "\u03B8"},    {"lambda", "\u03BB"},
    {"mu", "\u03BC"},    {"sigma", "\u03C3"},  {"Sigma", "\u03A3"},    {"omega", "\u03C9"},
    {"Omega", "\u03A9"},
}};

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of the run of ASCII letters that starts at `from`.
std::size_t letterRunEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && isAsciiLetter(text[from])) ++from;
  return from;
}

// The contents of a "{...}" group opening at `open` with no brace inside.
std::optional<std::string_view> braceGroup(std::string_view text, std::size_t open) {
  if (open >= text.size() || text[open] != '{') return std::nullopt;
  const std::size_t close = text.find_first_of("{}", open + 1);
  if (close == std::string_view::npos || text[close] != '}') return std::nullopt;
  return text.substr(open + 1, close - open - 1);
}

// Where "\frac", "\dfrac" or "\tfrac" starts, given the brace right after it.
std::optional<std::size_t> fractionStart(std::string_view text, std::size_t open) {
  if (!text.substr(0, open).ends_with("frac")) return std::nullopt;
  const std::size_t name = open - 4;
  if (name >= 1 && text[name - 1] == '\\') return name - 1;
  if (name >= 2 && (text[name - 1] == 'd' || text[name - 1] == 't') && text[name - 2] == '\\') return name - 2;
  return std::nullopt;
}

// "\frac{a}{b}" with brace-free parts reads "a/b", inner fractions first.
// Each closing brace is checked against the three braces before it as it is
// copied, so a fraction resolves the moment it closes and a nest of them
// takes one pass.
std::string resolveFractions(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::vector<std::size_t> braces;
  for (const char c : text) {
    out += c;
    if (c != '{' && c != '}') continue;
    braces.push_back(out.size() - 1);
    if (c != '}' || braces.size() < 4) continue;
    const std::size_t numeratorOpen = braces[braces.size() - 4];
    const std::size_t numeratorClose = braces[braces.size() - 3];
    const std::size_t denominatorOpen = braces[braces.size() - 2];
    if (out[numeratorOpen] != '{' || out[numeratorClose] != '}' || out[denominatorOpen] != '{' ||
        denominatorOpen != numeratorClose + 1)
      continue;
    const auto start = fractionStart(out, numeratorOpen);
    if (!start) continue;
    const std::string numerator = out.substr(numeratorOpen + 1, numeratorClose - numeratorOpen - 1);
    const std::string denominator = out.substr(denominatorOpen + 1, out.size() - denominatorOpen - 2);
    out.resize(*start);
    out += numerator;
    out += '/';
    out += denominator;
    braces.resize(braces.size() - 4);
  }
  return out;
}

// "^\circ", "^{\circ}" and "^{\circ" read as a degree sign.
std::string replaceDegrees(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '^') {
      std::size_t at = i + 1;
      if (at < text.size() && text[at] == '{') ++at;
      if (text.substr(at).starts_with("\\circ")) {
        at += 5;
        if (at < text.size() && text[at] == '}') ++at;
        out += "\u00B0";
        i = at;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// `command{contents}` with brace-free contents, each rewritten by `rewrite`.
template <class Rewrite>
std::string replaceGroups(std::string_view text, std::initializer_list<std::string_view> commands, Rewrite rewrite) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\') {
      const std::size_t nameEnd = letterRunEnd(text, i + 1);
      const std::string_view name = text.substr(i + 1, nameEnd - i - 1);
      if (std::find(commands.begin(), commands.end(), name) != commands.end()) {
        if (const auto contents = braceGroup(text, nameEnd)) {
          rewrite(out, *contents);
          i = nameEnd + contents->size() + 2;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

// Each whole command name `replacement` knows becomes its text; a name it
// does not know, or a prefix of a longer one ("\le" in "\leq"), stays.
template <class Replacement>
std::string replaceWords(std::string_view text, Replacement replacement) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\') {
      const std::size_t nameEnd = letterRunEnd(text, i + 1);
      if (const auto found = replacement(text.substr(i + 1, nameEnd - i - 1), text.substr(nameEnd))) {
        out += found->first;
        i = nameEnd + found->second;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

using WordReplacement = std::optional<std::pair<std::string_view, std::size_t>>;

WordReplacement symbolFor(std::string_view name, std::string_view) {
  for (const Symbol& s : kSymbols) {
    if (name == s.name) return std::pair(std::string_view(s.symbol), std::size_t{0});
  }
  return std::nullopt;
}

WordReplacement spaceFor(std::string_view name, std::string_view after) {
  static constexpr std::array<std::string_view, 5> kSpacing{"left", "right", "displaystyle", "quad", "qquad"};
  if (std::find(kSpacing.begin(), kSpacing.end(), name) != kSpacing.end()) return std::pair(std::string_view(" "), std::size_t{0});
  if (name.empty() && !after.empty() && (after.front() == ',' || after.front() == ';' || after.front() == '!'))
    return std::pair(std::string_view(" "), std::size_t{1});
  return std::nullopt;
}

// Any other command keeps its name without the backslash.
std::string dropBackslashes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && isAsciiLetter(text[i + 1])) continue;
    out += text[i];
  }
  return out;
}

}  // namespace

// A formula comes from a model answer and can be of any length, so each
// rewrite is a scan of its own, in this order; none recurses per character.
std::string readableText(const chatmodel::MathSegment& segment) {
  if (!segment.isMath) return segment.value;
  std::string text = resolveFractions(segment.value);
  text = replaceDegrees(text);
  text = replaceGroups(text, {"sqrt"}, [](std::string& out, std::string_view contents) {
    out += "\u221A(";
    out += contents;
    out += ')';
  });
  text = replaceGroups(text, {"text", "mathrm", "mathbf", "operatorname"},
                       [](std::string& out, std::string_view contents) { out += contents; });
  text = replaceWords(text, symbolFor);
  text = replaceWords(text, spaceFor);
  text = dropBackslashes(text);
  std::erase_if(text, [](char c) { return c == '{' || c == '}'; });
  return text;
}

std::string plainText(std::string_view text) {
  std::string out;
  for (const auto& segment : chatmodel::MathSegment::parse(text)) out += readableText(segment);
  return out;
}

}  // namespace corvane::rendering
