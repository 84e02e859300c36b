/*
 * Judges from a name alone whether it stands for a secret. secretNameWords splits the name into
 * lower-case words, and isSecretName tests them in three ways: telling parts anywhere in the
 * joined words, short words that must match whole, and "key" judged by the word before it.
 */
#include "corvane/core/secret_names.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace corvane::core {
namespace {

bool isNameUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isNameLower(char c) { return c >= 'a' && c <= 'z'; }
bool isNameDigit(char c) { return c >= '0' && c <= '9'; }

// "accessKey", "OPENAI_KEY", "APIKey", "x-api-key" as lower-case words.
std::vector<std::string> secretNameWords(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  const auto flush = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (!isNameUpper(c) && !isNameLower(c) && !isNameDigit(c)) {
      flush();
      continue;
    }
    // A capital starts a word after a lower-case letter or digit, or when it ends a run of
    // capitals. In "APIKey" the K follows a capital and precedes a lower-case letter, which gives
    // "api" and "key". A non-empty word means that i is at least 1.
    if (isNameUpper(c) && !word.empty()) {
      const char before = name[i - 1];
      const bool nextLower = i + 1 < name.size() && isNameLower(name[i + 1]);
      if (isNameLower(before) || isNameDigit(before) || (isNameUpper(before) && nextLower)) flush();
    }
    word += isNameUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
  }
  flush();
  return words;
}

// Searched in the joined words, so "session_id" and "private-key" match as well.
constexpr std::array kSecretNameParts = {"token",      "secret", "password",      "passwd", "passphrase",
                                         "passcode",   "credential", "cookie",    "authorization", "bearer",
                                         "sessionid", "privatekey", "accesskey",  "apikey",  "datakey"};
// These must be whole words, since "pin" is also in "spinner" and "pat" in "path".
constexpr std::array kSecretNameWords = {"auth", "oauth", "pwd", "pass", "pin", "pat", "otp", "jwt"};
// Keys that order, name or find things rather than open them.
constexpr std::array kPlainKeyWords = {"sort",    "primary", "foreign", "group", "cache", "message", "text",
                                       "translation", "route", "tenant", "brand", "storage", "partition", "row",
                                       "lookup",  "idempotency", "object", "shortcut", "hot", "public", "map",
                                       "unique",  "label",   "name",    "id",    "field", "list", "composite",
                                       "shard",   "search",  "i18n",    "l10n",  "react", "dedupe", "item",
                                       "cursor",  "page",    "locale",  "setting"};

template <std::size_t N>
bool amongNameWords(const std::array<const char*, N>& list, std::string_view word) {
  return std::any_of(list.begin(), list.end(), [&](const char* entry) { return word == entry; });
}

}  // namespace

bool isSecretName(std::string_view name) {
  const std::vector<std::string> words = secretNameWords(name);
  std::string joined;
  for (const auto& word : words) joined += word;
  for (const char* part : kSecretNameParts)
    if (joined.find(part) != std::string::npos) return true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (amongNameWords(kSecretNameWords, words[i])) return true;
    // "openai_key" counts, while "sort_key" and a lone "key" do not. A plain word excuses only the
    // key: "public_token" was already caught by "token".
    if ((words[i] == "key" || words[i] == "keys") && i > 0 && !amongNameWords(kPlainKeyWords, words[i - 1]))
      return true;
  }
  return false;
}

}  // namespace corvane::core
