/*
 * Decides whether a running version is too old for its platform. requirement takes the platform's
 * minimum from the document and hands it to compareVersions, which splits both sides with
 * versionComponents. A missing field, a wrong type or a malformed version ends in an empty
 * optional, meaning nothing is required. No state is kept between calls.
 */
#include "shell/minimum_version_policy.h"

#include <charconv>

namespace corvane::app::minimum_version {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::vector<std::int64_t>> versionComponents(std::string_view version) {
  std::string_view text = trimmed(version);
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  // Without a suffix find_first_of gives npos and substr keeps the whole text. "v1.4.0-beta"
  // becomes "1.4.0", so a pre-release compares equal to its release.
  text = text.substr(0, text.find_first_of("-+"));
  if (text.empty()) return std::nullopt;
  std::vector<std::int64_t> parts;
  while (true) {
    const auto dot = text.find('.');
    const std::string_view piece = text.substr(0, dot);
    // Refuses "1..2" and ".5", and also "1.", whose last dot leaves an empty piece for the next
    // round.
    if (piece.empty()) return std::nullopt;
    for (char c : piece) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The piece holds digits only by now, so what fails here is a number too large for 64 bits.
    if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    parts.push_back(value);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

std::optional<int> compareVersions(std::string_view a, std::string_view b) {
  const auto left = versionComponents(a);
  const auto right = versionComponents(b);
  if (!left || !right) return std::nullopt;
  const std::size_t count = std::max(left->size(), right->size());
  for (std::size_t i = 0; i < count; ++i) {
    // The shorter version is padded with zeros: "1.2" equals "1.2.0", and against "1.2.1" the
    // third round compares 0 with 1 and gives -1.
    const std::int64_t x = i < left->size() ? (*left)[i] : 0;
    const std::int64_t y = i < right->size() ? (*right)[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::optional<std::string> validatedDownloadURL(const core::JSONValue* value) {
  const std::string* text = value != nullptr ? value->stringValue() : nullptr;
  if (text == nullptr) return std::nullopt;
  const std::string_view address = trimmed(*text);
  constexpr std::string_view scheme = "https://";
  if (address.size() < scheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = address[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) return std::nullopt;
  }
  std::string_view rest = address.substr(scheme.size());
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    // With no closing bracket, npos + 1 wraps to 0 and the host becomes empty, so the address is
    // refused.
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return std::nullopt;
  for (char c : address) {
    if (isSpace(c) || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  return std::string(address);
}

std::optional<MinimumVersionRequirement> requirement(const core::JSONValue* data, std::string_view platform,
                                                     std::string_view currentVersion) {
  if (data == nullptr || !data->isObject() || data->objectValue()->empty()) return std::nullopt;
  const core::JSONValue* value = data->member(platform);
  const std::string* text = value != nullptr ? value->stringValue() : nullptr;
  if (text == nullptr) return std::nullopt;
  const std::string minimum(trimmed(*text));
  if (minimum.empty()) return std::nullopt;
  // An absent result is also unequal to -1, so a version that does not parse never blocks the
  // application.
  if (compareVersions(currentVersion, minimum) != -1) return std::nullopt;
  std::optional<std::string> download;
  if (const core::JSONValue* urls = data->member("downloadUrls"); urls != nullptr && urls->isObject()) {
    // An address that fails validation loses only the link; the requirement stands.
    download = validatedDownloadURL(urls->member(platform));
  }
  return MinimumVersionRequirement{std::string(currentVersion), minimum, download};
}

}  // namespace corvane::app::minimum_version
