#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/foundation/native_brand.h"
#include "session/login_tenant.h"

namespace corvane::app::session {

// The rules of the sign-in screen and its environment section, apart from
// any view so they are tested directly.
namespace login_rules {

inline constexpr int kMaxRows = 50;
inline constexpr int kRowHeight = 26;
inline constexpr int kListPadding = 8;
inline constexpr int kMaxListHeight = 180;

std::size_t minimumSearchLength(foundation::NativeBrand brand);
// Title contains every space-separated word of the search, case folded.
std::vector<LoginTenant> filteredTenants(const std::vector<LoginTenant>& visible, std::string_view search,
                                         foundation::NativeBrand brand);
bool showsSearchHint(std::string_view search, foundation::NativeBrand brand);
int listHeight(std::size_t matches);
std::string_view headingKey(bool hasSelection, foundation::NativeBrand brand);
// The key of the environment search's prompt: the school edition looks for
// a school or an organisation, the others for an organisation.
std::string_view searchPromptKey(foundation::NativeBrand brand);
// The sign-in button and Return: an e-mail of any length but zero and a
// password of at least six user-perceived characters.
bool canSubmitPassword(std::string_view email, std::string_view password);
// The first visible environment whose key equals the remembered one.
std::optional<LoginTenant> restoredTenant(const std::vector<LoginTenant>& visible,
                                          const std::optional<std::string>& remembered);
bool showsPasswordForm(const std::optional<LoginTenant>& selected, bool showsPassword);
bool offersEmailLink(const std::optional<LoginTenant>& selected);

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
// "#" stripped from both ends; the rest read as an unsigned base-16 number
// (optional "+"); anything else, or an overflow, is black.
Rgb colorFromHex(std::string_view text);
std::string_view editionTint(foundation::NativeBrand brand);

}  // namespace login_rules
}  // namespace corvane::app::session
