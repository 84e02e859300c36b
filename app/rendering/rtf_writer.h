#pragma once

#include <string>
#include <vector>

#include "rendering/rich_text.h"

namespace corvane::rendering {

// An RTF document of converted runs, for the clipboard: blocks as
// paragraphs, bold, italic, point sizes, a monospaced font for code, links
// as HYPERLINK fields. Text outside ASCII is written as \uN escapes (UTF-16,
// with "?" for readers without Unicode); RTF's own characters are escaped.
std::string richRtf(const std::vector<RichRun>& runs);

}  // namespace corvane::rendering
