#include "corvane/foundation/file_names.h"

#include <algorithm>
#include <optional>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "corvane/core/unicode.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/identifiers.h"

namespace corvane::foundation {
namespace {

constexpr int32_t kMaxNameUnits = 240;
constexpr int32_t kMaxExtensionUnits = 32;

[[noreturn]] void invalidName(const std::string& why) {
  throw FileFailure(FileFailureCode::invalidName, why);
}

icu::UnicodeString nfkc(std::string_view name) {
  if (!core::isValidUTF8(name)) invalidName("the file name is not valid UTF-8");
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr) invalidName("the file name cannot be normalised");
  const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  icu::UnicodeString result = normalizer->normalize(source, status);
  if (U_FAILURE(status)) invalidName("the file name cannot be normalised");
  return result;
}

icu::UnicodeString trimmedWhiteSpace(const icu::UnicodeString& text) {
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start) {
    const int32_t previous = text.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(text.char32At(previous))) break;
    end = previous;
  }
  return icu::UnicodeString(text, start, end - start);
}

bool isReplaced(char16_t unit) {
  switch (unit) {
    case u'<': case u'>': case u':': case u'"': case u'/': case u'\\': case u'|': case u'?': case u'*':
      return true;
    default:
      return unit < 0x20;
  }
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

constexpr std::size_t kMaxTakenNameBytes = 1024;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The scheme's length when `text` starts with one and ':' (RFC 3986), else 0.
std::size_t schemeLength(std::string_view text) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !letter(text[0])) return 0;
  std::size_t i = 1;
  while (i < text.size() && (letter(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '+' ||
                             text[i] == '-' || text[i] == '.'))
    ++i;
  return i < text.size() && text[i] == ':' ? i : 0;
}

// The percent-decoded text; nothing for a broken escape or a character no
// address may hold (then the text is no address).
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
    if (c != '%') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::string afterLastSlash(std::string_view text) {
  const auto slash = text.rfind('/');
  return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

}  // namespace

std::string validateFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") invalidName("the file name is empty");
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    invalidName("the file name holds a path separator or a null character");
  }
  if (name.size() > kMaxTakenNameBytes) invalidName("the file name is longer than 1024 bytes");
  return std::string(name);
}

std::string fileNameFromPath(std::string_view text) {
  const std::size_t scheme = schemeLength(text);
  if (scheme > 0) {
    std::string_view rest = text.substr(scheme + 1);
    // The authority, when there is one, is no part of the path.
    if (rest.starts_with("//")) {
      const auto end = rest.find_first_of("/?#", 2);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    const auto query = rest.find_first_of("?#");
    std::string_view path = query == std::string_view::npos ? rest : rest.substr(0, query);
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") path = {};
    const auto slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (const auto decoded = percentDecoded(last); decoded && percentDecoded(rest)) return afterLastSlash(*decoded);
  }
  return afterLastSlash(text);
}

std::string sanitizedFileName(std::string_view name) {
  icu::UnicodeString text = trimmedWhiteSpace(nfkc(name));
  const int32_t lastSlash = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
  if (lastSlash >= 0) text.remove(0, lastSlash + 1);
  for (int32_t i = 0; i < text.length(); ++i) {
    if (isReplaced(text.charAt(i))) text.setCharAt(i, u'_');
  }
  if (text.isEmpty() || text == u"." || text == u"..") invalidName("the file name has no usable characters");
  if (text.length() > kMaxNameUnits) invalidName("the file name is longer than 240 characters");
  return utf8(text);
}

std::string storedObjectName(std::string_view fileId, std::string_view fileName) {
  if (!core::isUuidText(fileId)) invalidName("the file id is not a UUID");
  for (const char c : fileId) {
    if (c >= 'A' && c <= 'F') invalidName("the file id is not in lower case");
  }
  const icu::UnicodeString name = icu::UnicodeString::fromUTF8(sanitizedFileName(fileName));
  // A leading point marks a hidden file, not an extension.
  const int32_t point = name.lastIndexOf(u'.');
  if (point <= 0) invalidName("the file name has no extension");
  icu::UnicodeString extension(name, point + 1);
  extension.toLower(icu::Locale::getRoot());
  if (extension.isEmpty() || extension.length() > kMaxExtensionUnits) {
    invalidName("the file extension must be 1 to 32 characters");
  }
  return sanitizedFileName(std::string(fileId) + "." + utf8(extension));
}

std::string userFileStorageFolder(std::string_view tenant, std::string_view owner, std::string_view fileId) {
  if (!isSafeIdentifier(tenant)) invalidName("the tenant key cannot be a storage folder name");
  if (!isSafeIdentifier(owner)) invalidName("the user id cannot be a storage folder name");
  if (!isSafeIdentifier(fileId)) invalidName("the file id cannot be a storage folder name");
  std::string folder = "tenantDocs/";
  folder.append(tenant).append("/userDocs/").append(owner).append("/files/").append(fileId).append("/");
  return folder;
}

std::string_view fileFailureMessageKey(FileFailureCode code) noexcept {
  switch (code) {
    case FileFailureCode::invalidName: return "FILE.INVALID_NAME";
    case FileFailureCode::unavailable: return "FILE.UNAVAILABLE";
    case FileFailureCode::tooLarge: return "FILE.TOO_LARGE";
    case FileFailureCode::processing: return "FILE.PROCESSING_FAILED";
  }
  return "FILE.UNAVAILABLE";
}

bool isTranscriptionPartName(std::string_view file) {
  constexpr std::string_view kPrefix = "transcription_";
  constexpr std::string_view kPart = "_part";
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto startsWithAt = [&](std::size_t at, std::string_view word) {
    if (file.size() - at < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
      if (lower(file[at + k]) != word[k]) return false;
    return true;
  };
  if (file.size() < kPrefix.size() || !startsWithAt(0, kPrefix)) return false;
  // At least one character of the name, then "_part", digits and a '.'.
  for (std::size_t at = kPrefix.size() + 1; at < file.size(); ++at) {
    if (file[at - 1] == '/') return false;
    if (!startsWithAt(at, kPart)) continue;
    std::size_t k = at + kPart.size();
    const std::size_t digits = k;
    while (k < file.size() && file[k] >= '0' && file[k] <= '9') ++k;
    if (k > digits && k < file.size() && file[k] == '.') return true;
  }
  return false;
}

}  // namespace corvane::foundation
