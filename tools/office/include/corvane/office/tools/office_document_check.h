#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/tools/office_result_text.h"

namespace corvane::office {

// The check every office file passes before an office tool saves it: a
// usable, bounded Word, PowerPoint, PDF or Excel file whose content parts
// are well-formed XML. Returns a short Dutch summary; refusals are
// ToolsOfficeError with fixed texts.
class OfficeDocumentCheck {
 public:
  static constexpr std::size_t kMaxBytes = 52'428'800;
  static constexpr std::size_t kMaxEntries = 5000;
  static constexpr std::uint64_t kMaxUnpacked = 104'857'600;
  static constexpr std::size_t kMaxCheckedXML = 52'428'800;

  static std::string verify(std::string_view bytes, OfficeFileFormat format);
  // The content parts of a package, in package order.
  static std::vector<std::string> contentParts(const std::vector<std::string>& names, OfficeFileFormat format);
  // The number in a slide part's file name ("ppt/slides/slide12.xml": 12), or 0.
  static std::int64_t slideNumber(std::string_view partName);
};

// The first `count` user-perceived characters of a text.
std::string graphemePrefix(std::string_view text, std::size_t count);

}  // namespace corvane::office
