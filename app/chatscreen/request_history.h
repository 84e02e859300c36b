#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/foundation/translation_catalogs.h"

namespace corvane::foundation {
class L10n;
}

namespace corvane::chatscreen {

// The earlier messages that go with a request are chatrun::historyWindow's.

struct LocalizedText {
  std::string key;
  foundation::TextParams params;
  friend bool operator==(const LocalizedText&, const LocalizedText&) = default;
};

// The key and parameters of a document-progress report ("ocr" and "vision"
// name the page when both page numbers are known).
LocalizedText documentProgressKey(std::string_view fileName, std::string_view phase, std::optional<std::int64_t> page,
                                  std::optional<std::int64_t> total);
std::string documentProgressText(const foundation::L10n& l10n, std::string_view fileName, std::string_view phase,
                                 std::optional<std::int64_t> page, std::optional<std::int64_t> total);

}  // namespace corvane::chatscreen
