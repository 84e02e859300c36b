#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chatmodel/text_annotation.h"

namespace corvane::composer {

// What the annotation sheet selected in a message.
struct PassageSelection {
  std::string shownText;                 // the text as shown (UTF-8)
  std::optional<std::int64_t> location;  // UTF-16 code units; none: no selection
  std::int64_t length = 0;               // UTF-16 code units
  std::size_t rawFieldUtf16Length = 0;   // the stored prompt or answer
  std::string sourceMessageId;
  std::string sourceField = "response";
  std::string sourceContent;
  std::optional<std::int64_t> sourceIndex;
};

inline constexpr std::int64_t kMaxPassageLength = 20'000;
inline constexpr std::size_t kMaxFieldLength = 200'000;
inline constexpr std::int32_t kContextCharacters = 80;

// The annotation a selection would make (comment empty), none for an
// empty, blank, out-of-range or oversized selection. Context and start
// are counted in user-perceived characters.
std::optional<chatmodel::ChatTextAnnotation> annotationCandidate(const PassageSelection& selection);

}  // namespace corvane::composer
