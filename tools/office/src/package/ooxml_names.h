#pragma once

// Namespaces of Word documents' parts and the prefix of relationship types,
// as the writers, renderers and document tools use them.

#include <string>
#include <string_view>

namespace corvane::office::detail {

inline constexpr std::string_view kWordMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kWordDrawing =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
// A relationship's type is this followed by its kind ("image", "slide", ...).
inline const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

}  // namespace corvane::office::detail
