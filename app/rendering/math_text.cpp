#include "rendering/math_text.h"

#include <array>
#include <regex>
#include <utility>

namespace corvane::rendering {

namespace {

struct Symbol {
  const char* name;
  const char* symbol;
};

// Order matters: a longer name is tried before its prefix only where the
// lookahead alone would not keep them apart.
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

const std::regex& fraction() {
  static const std::regex re(R"(\\[dt]?frac\{([^{}]*)\}\{([^{}]*)\})");
  return re;
}

struct Rule {
  std::regex pattern;
  std::string replacement;
};

const std::vector<Rule>& rules() {
  static const std::vector<Rule> list = [] {
    std::vector<Rule> r;
    r.push_back({std::regex(R"(\^\{?\\circ\}?)"), "\u00B0"});
    r.push_back({std::regex(R"(\\sqrt\{([^{}]*)\})"), "\u221A($1)"});
    r.push_back({std::regex(R"(\\(?:text|mathrm|mathbf|operatorname)\{([^{}]*)\})"), "$1"});
    for (const Symbol& s : kSymbols) {
      r.push_back({std::regex(std::string(R"(\\)") + s.name + "(?![a-zA-Z])"), s.symbol});
    }
    r.push_back({std::regex(R"(\\(?:left|right|displaystyle|quad|qquad)(?![a-zA-Z])|\\[,;!])"), " "});
    r.push_back({std::regex(R"(\\([a-zA-Z]+))"), "$1"});
    r.push_back({std::regex(R"([{}])"), ""});
    return r;
  }();
  return list;
}

}  // namespace

std::string readableText(const chatmodel::MathSegment& segment) {
  if (!segment.isMath) return segment.value;
  std::string text = segment.value;
  // Fractions one at a time from the start, so nested ones resolve from the
  // inside out.
  std::smatch match;
  while (std::regex_search(text, match, fraction())) {
    text = match.prefix().str() + match[1].str() + "/" + match[2].str() + match.suffix().str();
  }
  for (const Rule& rule : rules()) text = std::regex_replace(text, rule.pattern, rule.replacement);
  return text;
}

std::string plainText(std::string_view text) {
  std::string out;
  for (const auto& segment : chatmodel::MathSegment::parse(text)) out += readableText(segment);
  return out;
}

}  // namespace corvane::rendering
