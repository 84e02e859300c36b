#include "corvane/core/update_manifest.h"

#include <cstdio>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/core/crypto_library.h"
#include "corvane/core/curl_library.h"
#include "corvane/core/json_value.h"
#include "corvane/core/shared_library.h"
#include "corvane/core/unicode.h"
#include "hex_digits.h"

namespace corvane::core {
namespace {

[[noreturn]] void fail(std::string_view message) { throw UpdateError(std::string(message)); }

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

char toLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = toLowerAscii(c);
  return out;
}

// "^v?\d+\.\d+\.\d+" with ASCII digits only, anchored at the start alone.
bool hasVersionPrefix(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == 'v') ++i;
  for (int group = 0; group < 3; ++group) {
    if (group > 0) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
    const std::size_t start = i;
    while (i < text.size() && isAsciiDigit(text[i])) ++i;
    if (i == start) return false;
  }
  return true;
}

bool isChecksum(std::string_view text) {
  if (text.size() != 128) return false;
  for (const char c : text) {
    if (!hex::isDigit(c)) return false;
  }
  return true;
}

// ---- addresses -------------------------------------------------------------

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const noexcept { curlLibrary().urlCleanup(handle); }
};

struct ParsedUrl {
  std::string host;  // lower-cased
  std::string port;  // empty when the address names none
  std::string path;  // as written, still percent-encoded
};

std::optional<std::string> urlPart(CURLU* handle, CURLUPart part) {
  char* value = nullptr;
  if (curlLibrary().urlGet(handle, part, &value, 0) != CURLUE_OK) return std::nullopt;
  std::string out(value);
  curlLibrary().free(value);
  return out;
}

// An absolute address with scheme and host. Dot segments are kept as written
// (CURLU_PATH_AS_IS) so that the ".." test sees them; any scheme is accepted
// here so that a non-https address is reported as untrusted, not as missing.
std::optional<ParsedUrl> parseUrl(std::string_view text) {
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  std::unique_ptr<CURLU, UrlHandleDeleter> handle(curlLibrary().url());
  if (!handle) return std::nullopt;
  const std::string owned(text);
  if (curlLibrary().urlSet(handle.get(), CURLUPART_URL, owned.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) != CURLUE_OK) {
    return std::nullopt;
  }
  auto host = urlPart(handle.get(), CURLUPART_HOST);
  auto path = urlPart(handle.get(), CURLUPART_PATH);
  if (!host || host->empty() || !path) return std::nullopt;
  ParsedUrl parsed;
  parsed.host = lowerAscii(*host);
  parsed.port = urlPart(handle.get(), CURLUPART_PORT).value_or(std::string());
  parsed.path = std::move(*path);
  return parsed;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex::isDigit(text[i + 1]) &&
        hex::isDigit(text[i + 2])) {
      out.push_back(static_cast<char>(hex::digitValue(text[i + 1]) * 16 + hex::digitValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The scheme as written, before any normalisation: "HTTPS" is not "https".
std::string_view writtenScheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  return colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
}

bool isTrusted(std::string_view url, const ParsedUrl& parsed, std::string_view trustedBase) {
  if (writtenScheme(url) != "https") return false;
  // Without its final "/" a base trusts look-alike folders too
  // (".../desktop" would cover ".../desktop-evil/x"): such a base trusts
  // nothing.
  if (trustedBase.empty() || !trustedBase.ends_with('/') || !url.starts_with(trustedBase)) {
    return false;
  }
  // The text prefix alone would trust "https://host.evil" under a base given
  // without its final slash; the host and port must match too.
  const auto base = parseUrl(trustedBase);
  if (!base || base->host != parsed.host || base->port != parsed.port) return false;
  // One decode is what a server applies; a "%" that survives it as an
  // encoded dot ("%252e" -> "%2e") would turn into a dot segment at a
  // server or proxy that decodes once more.
  const std::string decoded = lowerAscii(percentDecoded(parsed.path));
  return decoded.find("..") == std::string::npos && decoded.find("%2e") == std::string::npos;
}

// ---- versions --------------------------------------------------------------

struct VersionParts {
  std::vector<std::int64_t> numbers;
  std::vector<std::string> prerelease;
};

std::vector<std::string_view> splitNonEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// A decimal integer with an optional sign that fits in 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text, bool allowSign) {
  bool negative = false;
  if (allowSign && !text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate as a negative number so that the minimum value fits too.
  std::int64_t value = 0;
  for (const char c : text) {
    if (!isAsciiDigit(c)) return std::nullopt;
    const int digit = c - '0';
    if (value < (INT64_MIN + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == INT64_MIN) return std::nullopt;
    value = -value;
  }
  return value;
}

VersionParts splitVersion(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  text = text.substr(0, text.find('+'));

  VersionParts parts;
  const std::size_t dash = text.find('-');
  const std::string_view core = text.substr(0, dash);
  for (const auto piece : splitNonEmpty(core, '.')) {
    parts.numbers.push_back(parseInteger(piece, false).value_or(0));
  }
  if (dash != std::string_view::npos) {
    for (const auto piece : splitNonEmpty(text.substr(dash + 1), '.')) {
      parts.prerelease.emplace_back(piece);
    }
  }
  return parts;
}

int sign(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compareIdentifiers(const std::string& a, const std::string& b) {
  if (a == b) return 0;
  const auto numberA = parseInteger(a, true);
  const auto numberB = parseInteger(b, true);
  if (numberA && numberB) return sign(*numberA, *numberB);
  if (numberA) return -1;
  if (numberB) return 1;
  if (canonicallyEquivalent(a, b)) return 0;
  const int order = toNFC(a).compare(toNFC(b));
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

UpdateManifest UpdateManifest::verify(std::string_view data, std::string_view trustedBase,
                                      std::string_view architecture, std::string_view platform) {
  std::optional<JSONValue> root;
  try {
    root = JSONValue::parse(data);
  } catch (const Error&) {
    fail(kInvalidVersionMessage);
  }
  if (!root->isObject() || root->objectValue()->empty()) fail(kInvalidVersionMessage);

  const std::string* version = root->member("version") ? root->member("version")->stringValue()
                                                       : nullptr;
  if (version == nullptr || !hasVersionPrefix(*version)) fail(kInvalidVersionMessage);

  // The architecture's own entry when there is one; an Apple-silicon build
  // may also take the "darwin" entry itself, which predates per-architecture
  // entries (other platforms never had such an entry).
  const JSONValue* platforms = root->member("platforms");
  const JSONValue* darwin = platforms != nullptr ? platforms->member(platform) : nullptr;
  if (darwin != nullptr && !darwin->isObject()) darwin = nullptr;
  const JSONValue* entry = nullptr;
  if (const JSONValue* architectures = darwin != nullptr ? darwin->member("architectures")
                                                         : nullptr) {
    const JSONValue* own = architectures->member(architecture);
    if (own != nullptr && own->isObject()) {
      if (own->objectValue()->empty()) fail(kMissingFileMessage);
      entry = own;
    }
  }
  if (entry == nullptr && platform == "darwin" && architecture == "arm64" && darwin != nullptr &&
      !darwin->objectValue()->empty() && darwin->member("url") != nullptr) {
    entry = darwin;
  }
  if (entry == nullptr) fail(kMissingFileMessage);

  const JSONValue* urlValue = entry->member("url");
  const std::string* url = urlValue != nullptr ? urlValue->stringValue() : nullptr;
  if (url == nullptr) fail(kMissingFileMessage);
  const auto parsed = parseUrl(*url);
  if (!parsed) fail(kMissingFileMessage);
  if (!isTrusted(*url, *parsed, trustedBase)) fail(kUntrustedLocationMessage);

  const JSONValue* checksumValue = entry->member("sha512");
  const std::string* checksum = checksumValue != nullptr ? checksumValue->stringValue() : nullptr;
  if (checksum == nullptr || !isChecksum(*checksum)) fail(kInvalidChecksumMessage);

  std::optional<std::int64_t> size;
  if (const JSONValue* sizeValue = entry->member("size")) {
    if (const auto number = sizeValue->numberValue()) {
      // A number outside the 64-bit range has no size to store; above the
      // limit it is plainly too large, and below it is no size at all.
      constexpr double kTwoTo63 = 9223372036854775808.0;
      if (!(*number >= -kTwoTo63 && *number < kTwoTo63)) fail(kTooLargeMessage);
      const auto bytes = static_cast<std::int64_t>(*number);
      if (bytes > kMaximumSize) fail(kTooLargeMessage);
      size = bytes;
    }
  }

  UpdateManifest manifest;
  manifest.version_ = *version;
  if (const JSONValue* date = root->member("releaseDate")) {
    if (const std::string* text = date->stringValue()) manifest.releaseDate_ = *text;
  }
  manifest.url_ = *url;
  manifest.sha512_ = lowerAscii(*checksum);
  manifest.size_ = size;
  return manifest;
}

int UpdateManifest::compareVersions(std::string_view a, std::string_view b) {
  const VersionParts left = splitVersion(a);
  const VersionParts right = splitVersion(b);

  const std::size_t count = std::max(left.numbers.size(), right.numbers.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t x = i < left.numbers.size() ? left.numbers[i] : 0;
    const std::int64_t y = i < right.numbers.size() ? right.numbers[i] : 0;
    if (x != y) return sign(x, y);
  }

  if (left.prerelease.empty() && right.prerelease.empty()) return 0;
  if (left.prerelease.empty()) return 1;
  if (right.prerelease.empty()) return -1;

  const std::size_t shared = std::min(left.prerelease.size(), right.prerelease.size());
  for (std::size_t i = 0; i < shared; ++i) {
    const int order = compareIdentifiers(left.prerelease[i], right.prerelease[i]);
    if (order != 0) return order;
  }
  return sign(static_cast<std::int64_t>(left.prerelease.size()),
              static_cast<std::int64_t>(right.prerelease.size()));
}

void UpdateManifest::verifyPackage(const std::filesystem::path& file) const {
  // The digest is taken of the bytes on disk, the ones that will be
  // installed, never of what was received on the way.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
  const CryptoLibrary* crypto = nullptr;
  try {
    crypto = &cryptoLibrary();
  } catch (const LibraryUnavailable& e) {
    // Not a mismatch: the package may be sound, it just cannot be checked.
    fail(e.what());
  }
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(crypto->digestContextNew(), crypto->digestContextFree);
  if (!in || !context || crypto->digestInit(context.get(), crypto->sha512(), nullptr) != 1) {
    fail(kPackageChecksumMismatchMessage);
  }
  std::vector<unsigned char> buffer(1 << 16);
  std::int64_t total = 0;
  while (true) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
    if (got == 0) break;
    total += static_cast<std::int64_t>(got);
    if (total > kMaximumSize) fail(kTooLargeMessage);
    if (crypto->digestUpdate(context.get(), buffer.data(), got) != 1) {
      fail(kPackageChecksumMismatchMessage);
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (std::ferror(in.get()) != 0 || crypto->digestFinal(context.get(), digest, &length) != 1) {
    fail(kPackageChecksumMismatchMessage);
  }
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(core::hex::kLowerDigits[digest[i] >> 4]);
    hex.push_back(core::hex::kLowerDigits[digest[i] & 0x0F]);
  }
  if (hex != sha512_) fail(kPackageChecksumMismatchMessage);
  if (size_ && *size_ >= 0 && *size_ != total) fail(kPackageChecksumMismatchMessage);
}

}  // namespace corvane::core
