/*
 * Works out what the sign-in screen shows as plain functions of the search text, the brand, the
 * chosen environment and the typed credentials, and keeps no state between calls. The list and its
 * hint share one length threshold, so the hint shows exactly when the search is too short to list
 * anything. Headings and prompts come back as text keys, which leaves the translation to the
 * caller.
 */
#include "session/login_view_rules.h"

#include <algorithm>

#include "session/text_rules.h"

namespace corvane::app::session::login_rules {

std::size_t minimumSearchLength(foundation::NativeBrand brand) {
  return brand.brandCase() == foundation::NativeBrand::Case::school ? 0 : 3;
}

std::vector<LoginTenant> filteredTenants(const std::vector<LoginTenant>& visible, std::string_view search,
                                         foundation::NativeBrand brand) {
  if (graphemeCount(search) < minimumSearchLength(brand)) return {};
  const std::string lowered = lowerCased(search);
  std::vector<std::string> words;
  // Splits on single spaces and drops empty pieces, so "de  berg " gives "de" and "berg". After a
  // trailing space `at` equals the size, which substr still accepts and answers with an empty
  // string.
  std::size_t at = 0;
  while (at <= lowered.size()) {
    const auto space = lowered.find(' ', at);
    std::string word = lowered.substr(at, space == std::string::npos ? std::string::npos : space - at);
    if (!word.empty()) words.push_back(std::move(word));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  std::vector<LoginTenant> out;
  for (const auto& tenant : visible) {
    const std::string title = lowerCased(tenant.titel);
    // Words match in any order and also inside longer words. With no words all_of is true, so an
    // empty search in the school edition lists every visible environment.
    if (std::all_of(words.begin(), words.end(), [&](const std::string& word) { return title.find(word) != std::string::npos; }))
      out.push_back(tenant);
  }
  return out;
}

bool showsSearchHint(std::string_view search, foundation::NativeBrand brand) {
  return graphemeCount(search) < minimumSearchLength(brand);
}

int listHeight(std::size_t matches) {
  // Three matches take 26 * 3 + 8 = 86; from seven on (190) the height stays at 180.
  return std::min(kRowHeight * static_cast<int>(matches) + kListPadding, kMaxListHeight);
}

std::string_view headingKey(bool hasSelection, foundation::NativeBrand brand) {
  if (!hasSelection) return "LOGIN.CHOOSE_ENVIRONMENT";
  return brand.brandCase() == foundation::NativeBrand::Case::school ? "LOGIN.LOGIN_WITH_SCHOOL_ACCOUNT" : "LOGIN.LOGIN_WITH_WORK_ACCOUNT";
}

std::string_view searchPromptKey(foundation::NativeBrand brand) {
  return brand.brandCase() == foundation::NativeBrand::Case::school ? "LOGIN.SELECT_ENVIRONMENT"
                                                                     : "LOGIN.SELECT_ORGANIZATION";
}

bool canSubmitPassword(std::string_view email, std::string_view password) {
  return !email.empty() && graphemeCount(password) >= 6;
}

std::optional<LoginTenant> restoredTenant(const std::vector<LoginTenant>& visible,
                                          const std::optional<std::string>& remembered) {
  if (!remembered) return std::nullopt;
  for (const auto& tenant : visible)
    if (tenant.tenant == *remembered) return tenant;
  return std::nullopt;
}

bool showsPasswordForm(const std::optional<LoginTenant>& selected, bool showsPassword) {
  // An admin environment gets the form without the user asking for it.
  return selected && (showsPassword || selected->isAdminEnvironment());
}

bool offersEmailLink(const std::optional<LoginTenant>& selected) {
  return selected && selected->emailWachtwoord == true;
}

Rgb colorFromHex(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  while (!text.empty() && text.back() == '#') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return {};
  std::uint64_t value = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return {};
    // A shift by four would push out the top four bits, so they must still be zero here. Leading
    // zeros cost nothing, but a seventeenth significant digit gives black.
    if (value > (UINT64_MAX >> 4)) return {};
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  // Only the lowest 24 bits count: "E3F2FD" gives 227, 242, 253. Short forms are not widened, so
  // "FFF" gives 0, 15, 255.
  return Rgb{static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)};
}

std::string_view editionTint(foundation::NativeBrand brand) {
  switch (brand.brandCase()) {
    case foundation::NativeBrand::Case::school: return "#E3F2FD";
    case foundation::NativeBrand::Case::corporate: return "#E8EAF6";
    case foundation::NativeBrand::Case::public_: return "#E0F2F1";
  }
  // Reached only by a value outside the three cases; it repeats the school tint.
  return "#E3F2FD";
}

}  // namespace corvane::app::session::login_rules
