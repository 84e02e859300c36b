#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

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
};

}  // namespace corvane::office
