#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "corvane/office/package/zip_package.h"
#include "corvane/office/writers/attributed_document.h"

namespace corvane::office {

// The starting state of laying a Word document out into pages; the layout
// itself belongs to the office renderers.
struct DocxRenderer {
  ZipPackage package;
  std::map<std::string, std::string> styles;
  std::map<std::string, std::string> numbering;
  std::map<std::string, std::int64_t> counters;
  std::map<std::string, std::string> images;
  std::map<std::string, std::string> links;
  double defaultSize = 11;
  std::string defaultFont = "Helvetica";
  AttributedDocument document{"Helvetica", 451.28};
  PDFComposer::Page page{595.28, 841.89, 72};
  std::int64_t fieldDepth = 0;
  bool inFieldInstruction = false;

  // Reads the package within 5000 entries and 100 MiB (the reader's errors
  // pass unchanged); ToolsOfficeError("Ongeldige Office-documentstructuur.")
  // without word/document.xml.
  static DocxRenderer open(std::string_view data);

  struct Rendered {
    std::string pdf;
    std::vector<std::string> warnings;  // distinct, at most 20
  };
  // Lays the body out (paragraphs, runs, numbering, page breaks, table
  // cells as paragraphs) and composes the PDF. Throws ToolsOfficeError
  // "Ongeldige XML in het document." or "Word-document zonder inhoud.".
  // One renderer renders once.
  Rendered render();

  // Fills styles, numbering, images and links from their parts; a part
  // that is missing or broken leaves the defaults. Never fails.
  void loadStylesAndNumbering();
  std::optional<std::int64_t> headingLevel(const std::optional<std::string>& styleId) const;
  std::string numberingMarker(const std::string& numId, std::int64_t level);
  bool hasPageNumberFooter() const;

  // Per style id: what a paragraph of that style takes over.
  struct Style {
    std::optional<std::int64_t> outlineLevel;
    std::optional<double> size;
    std::optional<bool> bold;
    std::optional<std::string> color;
    std::string name;
    std::optional<std::string> basedOn;
  };
  struct Level {
    std::string format = "bullet";
    std::string text = "\u2022";
    std::int64_t start = 1;
  };
  std::map<std::string, Style> styleTable;
  std::map<std::string, std::map<std::int64_t, Level>> levelTable;
  std::map<std::string, std::map<std::int64_t, std::int64_t>> levelCounters;
};

}  // namespace corvane::office
