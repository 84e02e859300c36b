#include "settings/export_redaction.h"

#include "corvane/core/secret_names.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::settings {
namespace {

using core::JSONValue;

bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiUpper(c) || isAsciiLower(c) || isAsciiDigit(c); }
char asciiLower(char c) { return isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
// What a token or a name is made of; a secret starts where none precedes.
bool isWordChar(char c) { return isAsciiAlnum(c) || c == '_' || c == '-'; }
bool isNameChar(char c) { return isWordChar(c) || c == '.'; }
bool isBase64URLChar(char c) { return isAsciiAlnum(c) || c == '_' || c == '-'; }

// A token of a known shape: its prefix, what follows it and how much.
struct TokenShape {
  std::string_view prefix;
  bool (*allowed)(char);
  std::size_t least;
};

bool alnumOnly(char c) { return isAsciiAlnum(c); }
bool alnumOrUnderscore(char c) { return isAsciiAlnum(c) || c == '_'; }
bool alnumOrDash(char c) { return isAsciiAlnum(c) || c == '-'; }
bool upperOrDigit(char c) { return isAsciiUpper(c) || isAsciiDigit(c); }

constexpr TokenShape kTokenShapes[] = {
    {"ghp_", alnumOnly, 20},         {"gho_", alnumOnly, 20},          {"ghu_", alnumOnly, 20},
    {"ghs_", alnumOnly, 20},         {"ghr_", alnumOnly, 20},          {"github_pat_", alnumOrUnderscore, 20},
    {"glpat-", isBase64URLChar, 20}, {"npm_", alnumOnly, 36},          {"sk-", isBase64URLChar, 20},
    {"sk_live_", alnumOnly, 16},     {"rk_live_", alnumOnly, 16},      {"sk_test_", alnumOnly, 16},
    {"AKIA", upperOrDigit, 16},      {"ASIA", upperOrDigit, 16},       {"AIza", isBase64URLChar, 35},
    {"xoxb-", alnumOrDash, 10},      {"xoxa-", alnumOrDash, 10},       {"xoxp-", alnumOrDash, 10},
    {"xoxr-", alnumOrDash, 10},      {"xoxs-", alnumOrDash, 10},       {"hf_", alnumOnly, 30},
};

std::size_t runOf(std::string_view text, std::size_t from, bool (*allowed)(char)) {
  std::size_t end = from;
  while (end < text.size() && allowed(text[end])) ++end;
  return end;
}

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (asciiLower(text[at + i]) != word[i]) return false;
  return true;
}

// The end of a secret of a known shape starting at `at`; 0 when none does.
std::size_t tokenEnd(std::string_view text, std::size_t at) {
  for (const TokenShape& shape : kTokenShapes) {
    if (text.substr(at, shape.prefix.size()) != shape.prefix) continue;
    const std::size_t start = at + shape.prefix.size();
    const std::size_t end = runOf(text, start, shape.allowed);
    if (end - start >= shape.least) return end;
  }
  // A JWT: header, claims and signature (empty when unsigned), the first
  // two JSON objects in Base64.
  if (text.substr(at, 3) == "eyJ") {
    const std::size_t header = runOf(text, at, isBase64URLChar);
    if (header - at >= 10 && header < text.size() && text[header] == '.') {
      const std::size_t claims = runOf(text, header + 1, isBase64URLChar);
      if (claims - header - 1 >= 10 && claims < text.size() && text[claims] == '.')
        return runOf(text, claims + 1, isBase64URLChar);
    }
  }
  return 0;
}

bool isCredentialChar(char c) {
  return isAsciiAlnum(c) || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=' || c == '-';
}

// Where an assigned value ends: at a blank, a quote or what separates it
// from the next.
bool endsValue(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '&' || c == ',' ||
         c == ';' || c == '}' || c == ')' || c == '<' || c == '>' || c == '`';
}

// The credentials after "Bearer " or "Basic " at `at`: where they start
// and end.
std::optional<std::pair<std::size_t, std::size_t>> authorizationCredentials(std::string_view text, std::size_t at) {
  for (const std::string_view scheme : {std::string_view("bearer"), std::string_view("basic")}) {
    if (!startsWithIgnoringCase(text, at, scheme)) continue;
    std::size_t start = at + scheme.size();
    if (start >= text.size() || text[start] != ' ') continue;
    while (start < text.size() && text[start] == ' ') ++start;
    const std::size_t end = runOf(text, start, isCredentialChar);
    // Long, or with a digit: not a word of a sentence ("bearer of news").
    const std::string_view credentials = text.substr(start, end - start);
    const bool digit = std::any_of(credentials.begin(), credentials.end(), isAsciiDigit);
    if (credentials.size() >= 16 || (credentials.size() >= 8 && digit)) return std::pair{start, end};
  }
  return std::nullopt;
}

}  // namespace

bool isSecretField(std::string_view name) { return core::isSecretName(name); }

std::string withoutSecretText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const bool wordStart = i == 0 || !isWordChar(text[i - 1]);
    // A private key, from its first line to its last.
    if (text.substr(i, 11) == "-----BEGIN ") {
      const std::size_t lineEnd = std::min(text.find('\n', i), text.size());
      if (text.substr(i, lineEnd - i).find("PRIVATE KEY-----") != std::string_view::npos) {
        const std::size_t last = text.find("-----END ", lineEnd);
        const std::size_t close = last == std::string_view::npos ? std::string_view::npos : text.find("-----", last + 9);
        out += kHiddenSecret;
        i = close == std::string_view::npos ? text.size() : close + 5;
        continue;
      }
    }
    // The user information of an address: the password, or a lone user
    // name (often a token), between "://" and the host's "@".
    if (text.substr(i, 3) == "://") {
      const std::size_t start = i + 3;
      std::size_t end = start;
      while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' && !endsValue(text[end]))
        ++end;
      const std::size_t at = text.substr(start, end - start).rfind('@');
      if (at != std::string_view::npos) {
        const std::string_view user = text.substr(start, at);
        const std::size_t colon = user.find(':');
        out += "://";
        if (colon != std::string_view::npos) out += user.substr(0, colon + 1);
        out += kHiddenSecret;
        out += '@';
        i = start + at + 1;
        continue;
      }
      out += "://";
      i = start;
      continue;
    }
    if (wordStart) {
      if (const std::size_t end = tokenEnd(text, i); end != 0) {
        out += kHiddenSecret;
        i = end;
        continue;
      }
      if (const auto credentials = authorizationCredentials(text, i)) {
        out += text.substr(i, credentials->first - i);
        out += kHiddenSecret;
        i = credentials->second;
        continue;
      }
      // A secret-named assignment: NAME = value, "name": "value", name: value.
      const std::size_t nameEnd = runOf(text, i, isNameChar);
      if (nameEnd > i) {
        std::size_t at = nameEnd;
        if (at < text.size() && (text[at] == '"' || text[at] == '\'')) ++at;
        while (at < text.size() && text[at] == ' ') ++at;
        if (at < text.size() && (text[at] == '=' || text[at] == ':') && isSecretField(text.substr(i, nameEnd - i))) {
          ++at;
          while (at < text.size() && text[at] == ' ') ++at;
          if (at < text.size() && (text[at] == '"' || text[at] == '\'')) ++at;
          // "Authorization: Bearer <token>": the scheme stays.
          if (const auto credentials = authorizationCredentials(text, at)) {
            out += text.substr(i, credentials->first - i);
            out += kHiddenSecret;
            i = credentials->second;
            continue;
          }
          std::size_t end = at;
          while (end < text.size() && !endsValue(text[end])) ++end;
          if (end > at) {
            out += text.substr(i, at - i);
            out += kHiddenSecret;
            i = end;
            continue;
          }
        }
        // Copied whole, so that no part of a name counts as a start.
        if (text.substr(nameEnd, 3) != "://") {
          out += text.substr(i, nameEnd - i);
          i = nameEnd;
          continue;
        }
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

JSONValue withoutSecrets(const JSONValue& value) {
  if (const auto* members = value.objectValue()) {
    JSONValue out = JSONValue::object();
    for (const auto& [key, member] : *members)
      if (!isSecretField(key)) out[key] = withoutSecrets(member);
    return out;
  }
  if (const auto* elements = value.arrayValue()) {
    JSONValue out = JSONValue::array();
    for (const JSONValue& element : *elements) out.mutableArray()->push_back(withoutSecrets(element));
    return out;
  }
  if (const auto* text = value.stringValue()) return JSONValue(withoutSecretText(*text));
  return value;
}

}  // namespace corvane::settings
