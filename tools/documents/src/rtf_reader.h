#pragma once

#include <string>
#include <string_view>

#include "corvane/core/error.h"

namespace corvane::documents {

class RtfError : public Error {
 public:
  using Error::Error;
};

// The plain text of an RTF document: paragraphs and line breaks as line
// feeds, table cells separated by tabs, pictures, objects, headers and the
// document's tables of fonts, colours and styles left out. Throws RtfError on
// bytes that are not RTF or nest groups absurdly deep.
std::string rtfPlainText(std::string_view rtf);

}  // namespace corvane::documents
