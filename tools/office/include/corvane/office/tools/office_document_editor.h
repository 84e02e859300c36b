#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/tools/office_result_text.h"
#include "corvane/office/writers/office_image.h"

namespace corvane::office {

// One exact text replacement: every occurrence of oldText becomes newText,
// and together they must number expectedCount.
struct DocumentReplacement {
  std::string oldText;
  std::string newText;
  std::int64_t expectedCount = 1;
  // PowerPoint: only the slide part "ppt/slides/slide<slide>.xml".
  std::optional<std::int64_t> slide;
};

// One picture to place.
struct DocumentImageInsertion {
  OfficeImage image;
  std::optional<std::int64_t> slide;     // PowerPoint: the slide's position, required
  std::optional<std::string> afterText;  // Word: after the first paragraph containing it
  std::optional<std::string> size;       // Word: "small", "large", otherwise medium
};

// Changes a Word document or presentation held in memory: exact text
// replacements (across formatted runs, never across a tab, break or
// paragraph) and pictures. Checks the document before and after; parts it
// does not change keep their bytes. Every refusal is a ToolsOfficeError.
class OfficeDocumentEditor {
 public:
  OfficeDocumentEditor() = delete;

  static std::string edit(std::string_view bytes, OfficeFileFormat format,
                          const std::vector<DocumentReplacement>& replacements,
                          const std::vector<DocumentImageInsertion>& images);

  // ---- Pictures
  static void insertWordImage(ZipPackage& package, const OfficeImage& image,
                              const std::optional<std::string>& afterText, std::string_view size);
  static void insertSlideImage(ZipPackage& package, const OfficeImage& image, std::int64_t slide);
  // The part of the n-th slide (from 1) of the presentation's slide list.
  static std::string slidePartName(const ZipPackage& package, std::int64_t slide);
  // Stores the picture as a new media part and relates it to `source`;
  // returns the relationship id.
  static std::string addImagePart(ZipPackage& package, const std::string& source, const std::string& mediaFolder,
                                  const OfficeImage& image);
  static void ensureImageContentType(ZipPackage& package, const std::string& extension);
  static std::int64_t nextDrawingID(const XmlNode* root, std::string_view ns, std::string_view localName);
  static double twipsAttribute(const XmlNode* element, std::string_view name, double fallback);

  // ---- Text boxes of a slide beside a picture
  struct TextBox {
    XmlNode* shape = nullptr;
    XmlNode* offset = nullptr;
    XmlNode* extent = nullptr;
    double x = 0, y = 0, width = 0, height = 0;
    std::string text;
    double fontSize = 18;
    // Nothing for a shape without its own position and size.
    static std::optional<TextBox> of(XmlNode* shape);
  };
  static std::vector<TextBox> textBoxes(const XmlNode* shapeTree);
  // Narrows the boxes that cross `boundary` within [top, bottom) and grows
  // them where their text needs more lines, moving the boxes below down;
  // boxes starting at or below `limit` stay as they are.
  static void reflowTextBoxes(XmlNode* shapeTree, double boundary, double top, double bottom, double limit);
  static std::int64_t estimatedLines(std::string_view text, double width, double fontSize);
  static std::int64_t mergeParagraphs(XmlNode* shape);
};

}  // namespace corvane::office
