/*
 * Decides whether a target is a web or mail link, and whether it may open without a question
 * first. Only http, https and mailto targets with something after the colon pass the first test.
 * The second builds on it and also wants the shown text to match the target, so mailto links and
 * links with other wording are refused there.
 */
#include "corvane/core/web_link.h"

#include <array>

namespace corvane::core {

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isSchemeCharacter(char c) {
  return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Folds only text, so lower must already be in lower case.
bool equalsFolded(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

bool isWebLink(std::string_view target) {
  // Browsers and desktop handlers drop blanks and tabs around and inside a
  // scheme ("java\tscript:"), so no such character may appear at all.
  for (const char c : target) {
    // Where char is signed, bytes from 0x80 up would be negative and count as blanks without the
    // cast.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  if (target.empty() || !isAsciiLetter(target.front())) return false;
  std::size_t colon = 1;
  while (colon < target.size() && isSchemeCharacter(target[colon])) ++colon;
  // A scheme alone, such as "mailto:", is refused.
  if (colon >= target.size() || target[colon] != ':' || colon + 1 == target.size()) return false;
  const std::string_view scheme = target.substr(0, colon);
  static constexpr std::array<std::string_view, 3> kWebSchemes{"http", "https", "mailto"};
  for (const std::string_view allowed : kWebSchemes)
    if (equalsFolded(scheme, allowed)) return true;
  return false;
}

bool opensWithoutAsking(std::string_view target, std::string_view shownText) {
  if (!isWebLink(target)) return false;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!shownText.empty() && isBlank(shownText.front())) shownText.remove_prefix(1);
  while (!shownText.empty() && isBlank(shownText.back())) shownText.remove_suffix(1);
  if (shownText.empty()) return false;
  const std::size_t colon = target.find(':');
  const std::string_view scheme = target.substr(0, colon);
  if (!equalsFolded(scheme, "http") && !equalsFolded(scheme, "https")) return false;
  // Case counts here, unlike in the scheme test.
  if (shownText == target) return true;
  // A bare "www." address becomes a link to it over "http://".
  constexpr std::string_view kBareWeb = "http://";
  return target.size() > kBareWeb.size() && equalsFolded(target.substr(0, kBareWeb.size()), kBareWeb) &&
         target.substr(kBareWeb.size()) == shownText && equalsFolded(shownText.substr(0, 4), "www.");
}

}  // namespace corvane::core
