#pragma once

// The package readers: Word, PowerPoint and OpenDocument to Markdown, and the
// chart parts of Office packages as tables.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/documents/extraction.h"
#include "corvane/documents/office_markdown.h"
#include "corvane/documents/xml.h"
#include "corvane/documents/zip_archive.h"

namespace corvane::documents {

namespace OfficeCharts {
// One Markdown section per chart part under "<prefix>/charts/", in archive order.
std::vector<std::string> tables(const ZipArchive& archive, std::string_view prefix);
std::optional<std::string> chartTable(const XmlElement& root);
}  // namespace OfficeCharts

// Every reader takes an optional budget: when it runs out the reader stops,
// sets `truncated` and returns what it has.
namespace WordMarkdown {
OfficeMarkdownResult convert(const ZipArchive& archive, ExtractionBudget* budget = nullptr);
}

namespace PresentationMarkdown {
OfficeMarkdownResult convert(const ZipArchive& archive, ExtractionBudget* budget = nullptr);
}

namespace OpenDocumentMarkdown {
OfficeMarkdownResult convert(const ZipArchive& archive, ExtractionBudget* budget = nullptr);
}

}  // namespace corvane::documents
