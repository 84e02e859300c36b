#pragma once

// The neutral blocks the Word, PowerPoint and OpenDocument readers produce,
// and their one rendering to Markdown.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane/documents/office_package.h"

namespace corvane::documents {

struct MarkdownBlock {
  struct Heading {
    int level;
    std::string text;
  };
  struct Paragraph {
    std::string text;
  };
  struct ListItem {
    int depth;
    bool ordered;
    int index;
    std::string text;
  };
  struct Table {
    std::vector<std::vector<std::string>> rows;
  };
  struct Note {
    std::string text;
  };
  struct Rule {};

  std::variant<Heading, Paragraph, ListItem, Table, Note, Rule> value;

  static MarkdownBlock heading(int level, std::string text) { return {Heading{level, std::move(text)}}; }
  static MarkdownBlock paragraph(std::string text) { return {Paragraph{std::move(text)}}; }
  static MarkdownBlock listItem(int depth, bool ordered, int index, std::string text) {
    return {ListItem{depth, ordered, index, std::move(text)}};
  }
  static MarkdownBlock table(std::vector<std::vector<std::string>> rows) { return {Table{std::move(rows)}}; }
  static MarkdownBlock note(std::string text) { return {Note{std::move(text)}}; }
  static MarkdownBlock rule() { return {Rule{}}; }
};

// A picture taken from a package: its file name and bytes.
struct EmbeddedImage {
  std::string name;
  std::vector<std::uint8_t> data;
};

struct OfficeMarkdownResult {
  std::string markdown;
  std::vector<std::string> warnings;
  int imageCount = 0;
  std::vector<EmbeddedImage> images;
  // The output budget ran out: the text is cut short.
  bool truncated = false;
};

struct ImageDescription {
  std::string name;
  std::string description;
};

namespace OfficeMarkdown {

std::string render(const std::vector<MarkdownBlock>& blocks);
std::string normalize(std::string_view text);
std::string visualSection(const std::vector<std::string>& charts, const std::vector<ImageDescription>& images);
std::string headingAnchor(std::string_view text);
std::string renderTable(const std::vector<std::vector<std::string>>& rows);
std::string escapeCell(std::string_view cell);
// Adds the package's media pictures that can be read to `result` and, when
// it counts pictures (set imageCount first), the warning that their visual
// meaning was not analysed.
void addPictures(OfficeMarkdownResult& result, const ZipArchive& archive,
                 const std::vector<OfficePackage::MediaEntry>& media);

}  // namespace OfficeMarkdown

// Characters that are not white space.
std::size_t nonBlankCount(std::string_view text);

}  // namespace corvane::documents
