/*
 * Builds the Markdown text for office documents: typed blocks go in and one string comes out. The
 * render function takes the blocks in order, skips those without visible text and separates the
 * rest. It calls headingAnchor for headings and renderTable for tables, which sends each cell
 * through escapeCell, and the joined text passes through normalize at the end. Beside that path,
 * addPictures fills a result with image bytes and a warning, and visualSection joins chart
 * sections and image descriptions under one heading. Nothing is remembered between calls.
 */
#include "corvane/documents/office_markdown.h"

#include <algorithm>

#include "corvane/documents/extraction.h"
#include "text_util.h"

namespace corvane::documents {

namespace OfficeMarkdown {

// Makes a link anchor of ASCII letters, digits and single hyphens. Other letters are dropped, not
// transliterated: "Été_2024 - Plan" becomes "t-2024-plan". A heading written wholly in another
// script gives an empty anchor, and two equal headings give the same one.
std::string headingAnchor(std::string_view input) {
  std::string kept;
  std::size_t pos = 0;
  while (pos < input.size()) {
    char32_t c = text::nextScalar(input, pos);
    // These two characters lie outside ASCII but have an ASCII lower-case letter, so they are
    // mapped before the filter would drop them.
    if (c == 0x130) c = 'i';  // lower-cases to i with a combining dot
    if (c == 0x212A) c = 'k';  // Kelvin sign
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (keep) {
      kept.push_back(static_cast<char>(c));
    } else if (text::isWhite(c)) {
      kept.push_back(' ');
    }
  }
  std::string out;
  // True while inside a run of separators, so that " - " yields one hyphen instead of three.
  bool run = false;
  for (char c : kept) {
    if (c == ' ' || c == '_' || c == '-') {
      if (!run) out.push_back('-');
      run = true;
    } else {
      out.push_back(c);
      run = false;
    }
  }
  const auto first = out.find_first_not_of('-');
  if (first == std::string::npos) return {};
  const auto last = out.find_last_not_of('-');
  return out.substr(first, last - first + 1);
}

// Keeps a cell on one table line. Pipes are escaped and line breaks become <br>, with each line
// trimmed, so "a|b" followed by "c" on a new line becomes "a\|b<br>c".
std::string escapeCell(std::string_view cell) {
  std::string t = text::replaceAll(text::trimWhite(cell), "|", "\\|");
  // Windows line ends are reduced first, or a carriage return could stay behind at the end of a
  // line.
  t = text::replaceAll(t, "\r\n", "\n");
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = t.find('\n', start);
    const std::string_view part =
        std::string_view(t).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (start > 0) out += "<br>";
    out += text::trimBlanks(part);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

namespace {
// Pads a short row with empty cells, so that each row has the same number of columns as the
// header.
std::string renderRow(const std::vector<std::string>& row, std::size_t columns) {
  std::string out = "| ";
  for (std::size_t i = 0; i < columns; ++i) {
    if (i > 0) out += " | ";
    if (i < row.size()) out += escapeCell(row[i]);
  }
  out += " |";
  return out;
}
}  // namespace

// Drops rows without visible text, makes the first remaining row the header and takes the width
// from the widest remaining one. Returns empty text when no row is left, which render uses to skip
// the table.
std::string renderTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<const std::vector<std::string>*> kept;
  std::size_t columns = 0;
  for (const auto& row : rows) {
    const bool any = std::any_of(row.begin(), row.end(), [](const std::string& c) { return !text::trimWhite(c).empty(); });
    if (!any) continue;
    // Pointers avoid copying the cells and stay valid because the caller's rows outlive this call.
    kept.push_back(&row);
    columns = std::max(columns, row.size());
  }
  if (kept.empty() || columns < 1) return {};
  std::string out = renderRow(*kept[0], columns);
  out += "\n|";
  for (std::size_t i = 0; i < columns; ++i) {
    if (i > 0) out += "|";
    out += "  ---  ";
  }
  out += "|";
  for (std::size_t i = 1; i < kept.size(); ++i) {
    out += "\n";
    out += renderRow(*kept[i], columns);
  }
  return out;
}

std::string render(const std::vector<MarkdownBlock>& blocks) {
  std::string out;
  bool previousList = false;
  for (const auto& block : blocks) {
    std::string piece;
    bool isList = false;
    if (const auto* h = std::get_if<MarkdownBlock::Heading>(&block.value)) {
      const std::string t(text::trimBlanks(text::collapseWhite(h->text)));
      if (t.empty()) continue;
      // Markdown knows six heading levels, so a level of 9 becomes 6 and a level of 0 or less
      // becomes 1.
      piece.assign(static_cast<std::size_t>(std::clamp(h->level, 1, 6)), '#');
      piece += " " + t;
      const std::string anchor = headingAnchor(t);
      if (!anchor.empty()) piece += " {#" + anchor + "}";
    } else if (const auto* p = std::get_if<MarkdownBlock::Paragraph>(&block.value)) {
      piece = std::string(text::trimWhite(p->text));
      if (piece.empty()) continue;
    } else if (const auto* li = std::get_if<MarkdownBlock::ListItem>(&block.value)) {
      const std::string t(text::trimBlanks(text::collapseWhite(li->text)));
      if (t.empty()) continue;
      // Each level of nesting indents by four spaces; a negative depth counts as zero, since the
      // product becomes an unsigned length.
      piece.assign(static_cast<std::size_t>(std::max(li->depth, 0)) * 4, ' ');
      // The index counts from zero and the printed number from one. Widening before the addition
      // keeps the largest int from overflowing.
      piece += li->ordered ? std::to_string(static_cast<long long>(li->index) + 1) + ". " : std::string("- ");
      piece += t;
      isList = true;
    } else if (const auto* table = std::get_if<MarkdownBlock::Table>(&block.value)) {
      piece = renderTable(table->rows);
      if (piece.empty()) continue;
    } else if (const auto* note = std::get_if<MarkdownBlock::Note>(&block.value)) {
      const std::string_view t = text::trimWhite(note->text);
      if (t.empty()) continue;
      piece = "> **Note:** " + std::string(t);
    } else {
      piece = "---";
    }
    // List items that follow each other are split by one line break, so they stay one tight list;
    // other blocks get a blank line.
    if (!out.empty()) out += (isList && previousList) ? "\n" : "\n\n";
    out += piece;
    // Skipped blocks never get here, so an empty paragraph between two list items does not break
    // up their list.
    previousList = isList;
  }
  return normalize(out);
}

// Copies the image bytes into the result for later use. A picture that is missing or cannot be
// unpacked is passed over, so there may be fewer images than imageCount says. The warning depends
// on that count, which the caller must set beforehand.
void addPictures(OfficeMarkdownResult& result, const ZipArchive& archive,
                 const std::vector<OfficePackage::MediaEntry>& media) {
  for (const auto& m : media) {
    const auto* e = archive.entry(m.path);
    if (e == nullptr) continue;
    try {
      result.images.push_back({m.name, archive.data(*e)});
    } catch (const ZipFailure&) {
    }
  }
  if (result.imageCount > 0) {
    result.warnings.emplace_back(
        "Het document bevat afbeeldingen, grafieken of tekenobjecten. Structurele data en alternatieve tekst zijn "
        "verwerkt; aanvullende vision-analyse kan visuele betekenis toevoegen.");
  }
}

// The same clean-up as every extracted text.
std::string normalize(std::string_view input) { return normalizedDocumentText(input); }

// Puts charts before image descriptions, whatever their order in the document. The chart sections
// are used as they come, while descriptions are normalised here. With neither there is no heading
// at all.
std::string visualSection(const std::vector<std::string>& charts, const std::vector<ImageDescription>& images) {
  std::vector<std::string> parts = charts;
  for (const auto& image : images) parts.push_back("### Afbeelding: " + image.name + "\n\n" + normalize(image.description));
  if (parts.empty()) return {};
  std::string out = "## Visuele en ingebedde inhoud\n\n";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += "\n\n";
    out += parts[i];
  }
  return out;
}

}  // namespace OfficeMarkdown

std::size_t nonBlankCount(std::string_view t) { return nonWhitespaceCount(t); }

}  // namespace corvane::documents
