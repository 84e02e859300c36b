#pragma once

#include <string>
#include <string_view>

#include "corvane/office/writers/document_block.h"

namespace corvane::office {

// One self-contained A4 page for printing to PDF: fixed colours, only
// embedded (data URI) pictures.
std::string htmlDocument(std::string_view markdown);
std::string inlineHTML(const InlineTokens& tokens);

}  // namespace corvane::office
