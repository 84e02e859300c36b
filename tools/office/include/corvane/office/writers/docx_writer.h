#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/writers/document_block.h"
#include "corvane/office/writers/document_style.h"
#include "corvane/office/writers/office_image.h"

namespace corvane::office {

struct DocxRelationship {
  std::string id;
  std::string type;  // "hyperlink" or "image"
  std::string target;
  bool external = false;
};

struct DocxMedia {
  std::string name;
  std::string data;
};

struct TocEntry {
  std::string text;
  std::int64_t level = 1;
  std::int64_t page = 1;
};

// Turns one Markdown text into a Word document. One writer writes one
// document: the body collects the relationships and media it needs.
class DocxWriter {
 public:
  // `application` is the product name written into docProps/app.xml: the
  // edition that is running, which the caller knows.
  DocxWriter(DocumentStyle style, std::string application);

  // The bytes of the complete package. Never fails.
  std::string document(std::string_view markdown);

  // The body XML of a block list.
  std::string body(const std::vector<DocumentBlock>& blocks);
  std::string runs(const InlineTokens& tokens, int size, const std::string* color, bool bold);
  std::string table(const DocumentBlock& block, bool rightToLeft);
  std::string imageRun(const OfficeImage& image, std::int64_t width, std::int64_t height);
  std::string coverPage(const DocumentStyle::Cover& cover);
  std::string contentsField(const std::vector<TocEntry>& entries) const;

  const std::string& primary() const { return primary_; }
  const std::string& accent() const { return accent_; }
  const std::string& font() const { return font_; }
  const std::string& noteFill() const { return noteFill_; }
  const std::vector<DocxRelationship>& relationships() const { return relationships_; }
  const std::vector<DocxMedia>& media() const { return media_; }

 private:
  std::string blockParagraph(const std::vector<DocumentBlock>& blocks, std::size_t index);
  std::string imageToken(const InlineToken& token, int size, const std::string* color);
  std::string hyperlink(const std::string& destination, const std::string& content);
  std::string stylesXML() const;
  std::string numberingXML(const std::vector<DocumentBlock>& blocks) const;
  std::string settingsXML() const;
  std::string footerXML() const;
  std::string documentRelationshipsXML() const;
  std::string contentTypesXML() const;
  std::string fontRun(const std::string& text, const std::string& properties) const;

  std::string primary_;
  std::string accent_;
  std::string font_;
  std::string noteFill_;
  DocumentStyle style_;
  std::string application_;
  std::vector<DocxRelationship> relationships_;
  std::vector<DocxMedia> media_;
  std::int64_t drawingID_ = 0;
  std::int64_t hyperlinkCount_ = 0;
};

std::string sectionProperties(int top, bool footer, bool pageNumbers);
std::string paragraph(const std::string& runs, const std::string& properties);
std::string borderXML(std::string_view side, std::string_view style, int size, std::string_view color);
std::string bordersXML(const std::vector<std::string_view>& sides, std::string_view style, int size,
                       std::string_view color);
// The contents entries with estimated pages.
std::vector<TocEntry> tocEntries(const std::vector<DocumentBlock>& blocks, std::int64_t startPage);
bool isShortCell(const std::string& text, std::size_t column, const std::vector<std::int64_t>& widths, int size);

// The label of list number `value` for a w:numFmt name.
std::string listLabel(std::int64_t value, std::string_view format);

}  // namespace corvane::office
