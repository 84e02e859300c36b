/*
 * Turns text keys into user texts and integers into locale-grouped strings through ICU's C number
 * API. A failure at each step of the number path falls back to plain digits, so the caller still
 * gets a readable number. The shared instance sets neither a lookup nor a locale and so takes both
 * defaults.
 */
#include "chatmodel/text_source.h"

#include <unicode/unum.h>
#include <unicode/ustring.h>

#include "corvane/foundation/l10n.h"

namespace corvane::chatmodel {

std::string TextSource::text(std::string_view key, const foundation::TextParams& params) const {
  if (!lookup) return foundation::L10n::localized(key, params);
  return lookup(key, params);
}

std::string TextSource::groupedNumber(std::int64_t value) const {
  UErrorCode status = U_ZERO_ERROR;
  UNumberFormat* format =
      unum_open(UNUM_DECIMAL, nullptr, 0, numberLocale.empty() ? nullptr : numberLocale.c_str(), nullptr, &status);
  if (U_FAILURE(status) || !format) {
    if (format) unum_close(format);
    return std::to_string(value);
  }
  unum_setAttribute(format, UNUM_GROUPING_USED, 1);
  UChar buffer[64];
  const int32_t length = unum_formatInt64(format, value, buffer, 64, nullptr, &status);
  unum_close(format);
  if (U_FAILURE(status) || length <= 0) return std::to_string(value);
  // Up to 64 UTF-16 units take at most 3 bytes each in UTF-8, 192 in all, so 256 is enough.
  char utf8[256];
  int32_t written = 0;
  UErrorCode convert = U_ZERO_ERROR;
  u_strToUTF8(utf8, sizeof utf8, &written, buffer, length, &convert);
  if (U_FAILURE(convert)) return std::to_string(value);
  return std::string(utf8, static_cast<std::size_t>(written));
}

const TextSource& TextSource::shared() {
  static const TextSource source{};
  return source;
}

}  // namespace corvane::chatmodel
