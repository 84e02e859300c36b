#pragma once

#include <string_view>

#include "corvane/office/package/xml.h"

namespace corvane::office::detail {

// The namespace of a workbook's own parts (workbook, sheets, styles).
inline constexpr std::string_view kMain = xmlns::spreadsheet;

}  // namespace corvane::office::detail
