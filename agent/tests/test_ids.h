#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "corvane/core/uuid.h"

namespace corvane::agent::testing {

// Predictable UUIDs whose leading characters differ from one to the next, so
// ids cut from their start stay distinct: 00000001-0000-4000-8000-000000000001,
// 00000002-..., and so on.
class CountingUuidSource final : public core::UuidSource {
 public:
  std::string next() override {
    ++count_;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08llx-0000-4000-8000-%012llx",
                  static_cast<unsigned long long>(count_), static_cast<unsigned long long>(count_));
    return buffer;
  }
  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
};

// Whether `text` matches `pattern`, where 'h' stands for one lower-case
// hexadecimal digit and every other character for itself.
inline bool matchesHexPattern(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (pattern[i] == 'h') {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    } else if (c != pattern[i]) {
      return false;
    }
  }
  return true;
}

inline constexpr std::string_view kLowerUuidPattern = "hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh";

}  // namespace corvane::agent::testing
