#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::office {

// What the render tool knows once it has a PDF of the document.
struct RenderResultInput {
  std::string pathArgument;  // as the model wrote it
  std::int64_t firstPage = 1;
  std::int64_t lastPage = 10;
  std::filesystem::path pdf;
  std::filesystem::path outputFolder;
  std::string extension;  // ".docx", ".pdf", ...
  // The copy of the source the render was made of (the source's layouts
  // are read from it).
  std::filesystem::path sourceCopy;  // in the output folder
  // The output folder held open, when it is: the PDF, the copy and the page
  // images are then read, written and removed by their names beneath it,
  // never by path (a link swapped in for a folder on the way is not
  // followed). -1: by the paths above.
  int outputFolderDescriptor = -1;
  std::string engineNote;            // appended to the count, empty for a PDF source
  std::vector<std::string> warnings;
  std::vector<std::string> chartLines;
  bool describePages = false;     // the model cannot see images
  bool renderImageBlocks = false; // page images may go to the model
  // The path the model knows for a file (the work folder's virtual path).
  std::function<std::optional<std::string>(const std::filesystem::path&)> virtualPath;
  // The layout catalogue text of a presentation's bytes, when there is one.
  std::function<std::optional<std::string>(const std::string& pptxBytes)> layoutCatalogue;
};

// The answer text and, when the model may see them, the page images as
// JPEG image blocks after it. Writes the page images beside the PDF; fails
// only with their error.
core::JSONValue renderResult(const RenderResultInput& input);

// "Pagina n: ..." for each page of the window that the PDF has; empty when
// the PDF cannot be opened.
std::vector<std::string> pageTexts(const std::filesystem::path& pdf, std::int64_t firstPage, std::int64_t lastPage);

}  // namespace corvane::office
