/*
 * Adds charts to a workbook by writing parts straight into its zip package as XML text. Each
 * request is resolved to a category column, value columns and a row span; then the chart part is
 * written, hung in the drawing of its sheet, and described in a Dutch summary. The links run from
 * sheet to drawing to chart, each through the relationships part of its source, and new parts are
 * also declared in the content types. One Charter serves a whole call, so cell values are computed
 * once and part numbers keep counting up across requests.
 */
#include "corvane/office/spreadsheet/spreadsheet_charts.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>
#include <map>
#include <memory>
#include <set>

#include "corvane/core/icu_strings.h"
#include "corvane/office/formulas/formula_evaluator.h"
#include "corvane/office/package/xml.h"
#include "corvane/office/spreadsheet/workbook_package.h"
#include "corvane/office/tools_office_error.h"
#include "formulas/formula_text.h"

namespace corvane::office::charts {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kOfficeRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Gives null for a pattern that does not compile; the callers then act as if nothing matched.
std::unique_ptr<icu::RegexPattern> compile(std::string_view pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))), 0,
      parseError, status));
  if (U_FAILURE(status)) return nullptr;
  return compiled;
}

// Makes text match itself within a pattern, so rId.1 becomes rId\.1. Letters and digits stay bare
// because a backslash can give them a special meaning, and bytes from 0x80 up stay bare so that
// UTF-8 characters are not broken apart.
std::string regexEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80 && !std::isalnum(u)) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Returns the largest number caught by the pattern's first group among the part names, or 0 if
// none match. With chart2 and chart10 present it gives 10, so the caller continues at 11 and
// leaves gaps unfilled. The pattern has to match the whole name.
std::int64_t highestPartNumber(std::string_view pattern, const ZipPackage& package) {
  const auto compiled = compile(pattern);
  if (!compiled) return 0;
  std::int64_t best = 0;
  for (const auto& name : package.names()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(text, status));
    if (U_FAILURE(status) || !m->matches(status) || U_FAILURE(status)) continue;
    if (const auto n = parseInteger(core::utf8String(m->group(1, status)))) best = std::max(best, *n);
  }
  return best;
}

void replaceAll(std::string& text, std::string_view what, const std::string& with) {
  // From the end, so the inserted text is never searched again.
  std::size_t at = text.rfind(what);
  while (at != std::string::npos) {
    text.replace(at, what.size(), with);
    // At 0 the next start, at - 1, would wrap round to the largest size and search from the end
    // again, finding the inserted text.
    if (at == 0) break;
    at = text.rfind(what, at - 1);
  }
}

// Declares the content type of a new part. A part that is already declared is left alone, since a
// second Override for the same name would make the package invalid.
void addContentTypeOverride(ZipPackage& package, const std::string& part, const std::string& type) {
  auto text = package.text("[Content_Types].xml");
  if (!text) return;
  if (text->find("PartName=\"/" + part + "\"") != std::string::npos) return;
  replaceAll(*text, "</Types>", "<Override PartName=\"/" + part + "\" ContentType=\"" + type + "\"/></Types>");
  package.setEntry("[Content_Types].xml", std::move(*text));
}

// Links source to target in the relationships part of source, creating that part if needed, and
// returns the new id for use in the XML of source. The target is written relative to source.
std::string addPartRelationship(ZipPackage& package, const std::string& source, const std::string& kind,
                                const std::string& target) {
  const std::string path = relationshipsPartPath(source);
  std::string text = package.text(path).value_or(
      std::string(kDeclaration) +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>");
  const auto used = regexFirstGroups("\\sId=\"([^\"]+)\"", text);
  const std::set<std::string> ids(used.begin(), used.end());
  // Starts one above the number of ids and moves on while taken: with rId1 and rId3 in use, rId3
  // is tried first and rId4 is chosen.
  std::size_t n = ids.size() + 1;
  while (ids.count("rId" + std::to_string(n)) != 0) ++n;
  const std::string id = "rId" + std::to_string(n);
  const std::string element = "<Relationship Id=\"" + id + "\" Type=\"" + std::string(kOfficeRels) + "/" + kind +
                              "\" Target=\"" + chartXmlEscaped(relativePartTarget(source, target)) + "\"/>";
  if (text.find("</Relationships>") != std::string::npos) {
    replaceAll(text, "</Relationships>", element + "</Relationships>");
  } else if (const std::size_t close = text.rfind("/>"); close != std::string::npos) {
    // A relationships element without children may be written as one self-closing tag; it is
    // opened up here to take the first child.
    text.replace(close, 2, ">" + element + "</Relationships>");
  }
  package.setEntry(path, std::move(text));
  return id;
}

std::string_view trimSpaces(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Writes one corner of a chart's place. Column and row count from 0 here, unlike in cell
// references, so callers subtract 1.
std::string anchorMarkerXML(const char* tag, std::int64_t column, std::int64_t row) {
  return std::string("<xdr:") + tag + "><xdr:col>" + std::to_string(column) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
         std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + tag + ">";
}

// Reads cell values from a snapshot taken at construction and writes to the working package. It
// keeps references to both the workbook and that package, so they must outlive it. Each call to
// add builds on the parts written by earlier calls, which is how a second chart on the same sheet
// finds the drawing of the first.
class Charter {
 public:
  Charter(WorkbookPackage& wb, ZipPackage& working) : wb_(wb), package_(working) {
    const WorkbookSheets sheets = wb.sheetValues();
    for (const auto& [name, cells] : sheets) cells_[name] = cells;
    results_ = FormulaEvaluator::evaluateWorkbook(sheets);
    chartNumber_ = highestPartNumber("^xl/charts/chart(\\d+)\\.xml$", package_);
    drawingNumber_ = highestPartNumber("^xl/drawings/drawing(\\d+)\\.xml$", package_);
  }

  std::string add(const ChartInput& request);

 private:
  // Looks up a cell by column and row, both counted from 1. A stored value wins; only a formula
  // without one falls back on the computed result. An unknown sheet or an absent cell gives null.
  CellValue value(const std::string& sheet, std::int64_t column, std::int64_t row) const {
    const auto map = cells_.find(sheet);
    if (map == cells_.end()) return {};
    const std::string ref = columnLetters(column) + std::to_string(row);
    const auto it = map->second.find(ref);
    if (it == map->second.end()) return {};
    if (!it->second.formula || !it->second.value.isNull()) return it->second.value;
    const auto result = results_.find(sheet + "!" + ref);
    return result == results_.end() ? CellValue() : result->second;
  }

  // Headers are tried before letters, so a column headed B wins over the column with letter B. Up
  // to three letters pass as a column, even when they were meant as a heading: Jan would be column
  // 6800. The caller must check the result against the sheet's width.
  std::optional<std::int64_t> columnIndex(const std::vector<std::string>& headers, const std::string& text) const {
    const std::string wanted = formula_text::lowercased(trimSpaces(text));
    for (std::size_t i = 0; i < headers.size(); ++i)
      if (formula_text::lowercased(trimSpaces(headers[i])) == wanted) return static_cast<std::int64_t>(i + 1);
    const std::string_view trimmed = trimSpaces(text);
    if (!trimmed.empty() && trimmed.size() <= 3 &&
        std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }))
      return columnNumber(trimmed);
    return std::nullopt;
  }

  std::int64_t resolveColumn(const std::string& text, const std::vector<std::string>& headers, std::int64_t maxColumn,
                             const std::string& sheet) const {
    const auto c = columnIndex(headers, text);
    if (c && *c <= maxColumn) return *c;
    std::string list;
    for (const auto& h : headers)
      if (!h.empty()) list += (list.empty() ? "" : ", ") + h;
    // The headings are listed so that the user can correct the name; empty ones are left out.
    throw ToolsOfficeError("Kolom \"" + text + "\" bestaat niet op " + sheet + " (kolommen: " + list +
                           "). Er is geen bestand opgeslagen.");
  }

  // Gives one entry per row below the header, with an empty one where there is no number, so that
  // the values stay in step with the category labels.
  std::vector<std::optional<double>> numericValues(std::int64_t rows, const std::string& sheet, std::int64_t column,
                                                   std::int64_t headerRow) const {
    std::vector<std::optional<double>> out;
    out.reserve(static_cast<std::size_t>(rows));
    for (std::int64_t k = 1; k <= rows; ++k) {
      const CellValue v = value(sheet, column, headerRow + k);
      std::optional<double> n;
      if (v.isNumber()) {
        n = v.numberPayload();
      } else if (v.isString()) {
        std::string text = v.stringPayload();
        // Text with a decimal comma counts as a number: "12,5" gives 12.5. Only the first comma is
        // changed, so "1,234" is read as 1.234.
        if (const std::size_t comma = text.find(','); comma != std::string::npos) text[comma] = '.';
        const std::string_view trimmed = formula_text::trimSpacesAndTabs(text);
        if (!trimmed.empty()) {
          n = parseNumeral(trimmed);
          if (n && !std::isfinite(*n)) n.reset();
        }
      }
      out.push_back(n);
    }
    return out;
  }

  WorkbookPackage& wb_;
  // The copy being edited; it is separate from the package inside wb_.
  ZipPackage& package_;
  // Cells by sheet name, then by reference such as B3.
  std::map<std::string, SheetCellMap> cells_;
  // Computed formula results, keyed by sheet and cell, as in Blad1!B3.
  FormulaResults results_;
  // The highest numbers in use so far; each is raised before it names a new part.
  std::int64_t chartNumber_ = 0;
  std::int64_t drawingNumber_ = 0;
};

// Adds one chart and returns its summary. The columns, rows and numbers are checked first, before
// anything is written to the package.
std::string Charter::add(const ChartInput& request) {
  const SheetPart part = wb_.sheetPart(request.sheet);
  const std::string& sheet = part.name;
  std::int64_t maxColumn = 0, maxRow = 0;
  if (const auto it = cells_.find(sheet); it != cells_.end())
    for (const auto& [ref, cell] : it->second) {
      try {
        const auto [c, r] = parseCellReference(ref);
        maxColumn = std::max(maxColumn, c);
        maxRow = std::max(maxRow, r);
      } catch (const ToolsOfficeError&) {
      }
    }
  // Sheet name as chart references need it, in single quotes with inner quotes doubled: Jan's
  // becomes 'Jan''s'!.
  std::string prefix = "'";
  for (const char c : sheet) prefix += c == '\'' ? std::string("''") : std::string(1, c);
  prefix += "'!";

  std::int64_t category = 1, headerRow = 1, lastRow = 0;
  std::vector<std::int64_t> valueColumns;
  if (!request.dataRange) {
    std::vector<std::string> headers;
    for (std::int64_t c = 1; c <= maxColumn; ++c) headers.push_back(formula_text::of(value(sheet, c, 1)));
    category = resolveColumn(request.categoryColumn.value_or("A"), headers, maxColumn, sheet);
    if (request.valueColumns && !request.valueColumns->empty()) {
      for (const auto& v : *request.valueColumns) valueColumns.push_back(resolveColumn(v, headers, maxColumn, sheet));
    } else {
      // Without named value columns, each column with at least one real number below row 1 is
      // taken, except the category column. Numbers stored as text do not count for this choice.
      for (std::int64_t c = 1; c <= maxColumn; ++c) {
        if (c == category || maxRow < 2) continue;
        for (std::int64_t r = 2; r <= maxRow; ++r)
          if (value(sheet, c, r).isNumber()) {
            valueColumns.push_back(c);
            break;
          }
      }
    }
    headerRow = 1;
    lastRow = maxRow;
    // The data ends before the first empty category cell, so a totals row below a gap stays out:
    // with A2 to A6 filled and A7 empty, lastRow is 6.
    if (maxRow >= 2)
      for (std::int64_t r = 2; r <= maxRow; ++r)
        if (value(sheet, category, r).isNull()) {
          lastRow = r - 1;
          break;
        }
  } else {
    std::string text;
    // Signs for absolute references are dropped and letters raised, so $a$1:$c$6 is read as A1:C6.
    for (const char c : *request.dataRange)
      if (c != '$') text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t colon = text.find(':', start);
      const std::string piece = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!piece.empty()) pieces.push_back(piece);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    if (pieces.size() != 2)
      throw ToolsOfficeError("Ongeldig gegevensbereik \"" + *request.dataRange + "\"; gebruik bijvoorbeeld A1:C6.");
    const auto [c1, r1] = parseCellReference(pieces[0]);
    const auto [c2, r2] = parseCellReference(pieces[1]);
    // The first column of the range holds the categories, its first row the headings, and the
    // other columns the values. categoryColumn and valueColumns are not used in this branch.
    category = c1;
    headerRow = r1;
    // The range is cut to the used part of the sheet: A1:C100 on a sheet filled to row 6 ends at
    // row 6. The inner max keeps the end from falling before the start of the range. A range
    // written backwards ends in one of the errors below.
    const std::int64_t lastColumn = std::min(c2, std::max(c1, maxColumn));
    lastRow = std::min(r2, std::max(r1, maxRow));
    for (std::int64_t c = c1 + 1; c <= lastColumn; ++c) valueColumns.push_back(c);
  }
  if (valueColumns.empty())
    throw ToolsOfficeError(
        "Geef de kolommen met getallen (valueColumns) of een gegevensbereik (dataRange). Er is geen bestand opgeslagen.");
  if (headerRow >= lastRow)
    throw ToolsOfficeError("De grafiek heeft geen gegevensrijen onder de kopregel. Er is geen bestand opgeslagen.");
  // A pie shows a single series, so only the first value column is kept.
  if (request.type == "pie" && valueColumns.size() > 1) valueColumns.resize(1);
  const std::int64_t n = lastRow - headerRow;
  std::vector<std::string> labels;
  for (std::int64_t r = headerRow + 1; r <= lastRow; ++r) labels.push_back(formula_text::of(value(sheet, category, r)));
  const std::string cat = columnLetters(category);
  std::vector<Series> series;
  bool anyNumber = false;
  for (const std::int64_t v : valueColumns) {
    const std::string L = columnLetters(v);
    Series s;
    const CellValue header = value(sheet, v, headerRow);
    s.name = header.isNull() ? L : formula_text::of(header);
    // The references let a spreadsheet program follow later changes to the cells, while the labels
    // and values beside them are a copy taken now. With heading row 1 and lastRow 6, column B
    // gives $B$1 for the name and $B$2:$B$6 for the values, behind the sheet prefix.
    s.nameRef = prefix + "$" + L + "$" + std::to_string(headerRow);
    s.categoriesRef = prefix + "$" + cat + "$" + std::to_string(headerRow + 1) + ":$" + cat + "$" + std::to_string(lastRow);
    s.valuesRef = prefix + "$" + L + "$" + std::to_string(headerRow + 1) + ":$" + L + "$" + std::to_string(lastRow);
    s.categories = labels;
    s.values = numericValues(n, sheet, v, headerRow);
    anyNumber = anyNumber || std::any_of(s.values.begin(), s.values.end(), [](const auto& x) { return x.has_value(); });
    series.push_back(std::move(s));
  }
  // One number in any series is enough; columns without numbers may stand beside it.
  if (!anyNumber) {
    std::string list;
    for (std::size_t i = 0; i < valueColumns.size(); ++i) list += (i > 0 ? ", " : "") + columnLetters(valueColumns[i]);
    throw ToolsOfficeError("De kolommen " + list + " bevatten geen getallen. Er is geen bestand opgeslagen.");
  }

  const std::int64_t N = ++chartNumber_;
  const std::string chartPath = "xl/charts/chart" + std::to_string(N) + ".xml";
  package_.setEntry(chartPath, chartXML(request.type, request.title, series));
  addContentTypeOverride(package_, chartPath, "application/vnd.openxmlformats-officedocument.drawingml.chart+xml");

  std::string sheetText = package_.text(part.path).value_or("");
  const std::string relsText = package_.text(relationshipsPartPath(part.path)).value_or("");
  std::optional<std::string> drawingPath;
  // A worksheet has at most one drawing element, so a chart joins the drawing that is already
  // there. The id found in the sheet is looked up in the sheet's relationships to get the path of
  // the drawing part.
  const auto ids = regexFirstGroups("<drawing\\s[^>]*r:id=\"([^\"]+)\"", sheetText);
  if (!ids.empty()) {
    const auto targets = regexFirstGroups("Id=\"" + regexEscaped(ids.front()) + "\"[^>]*Target=\"([^\"]+)\"", relsText);
    if (!targets.empty()) drawingPath = resolvePartTarget(targets.front(), part.path);
  }
  if (!drawingPath) {
    const std::int64_t M = ++drawingNumber_;
    drawingPath = "xl/drawings/drawing" + std::to_string(M) + ".xml";
    package_.setEntry(*drawingPath,
                      std::string(kDeclaration) +
                          "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"></xdr:wsDr>");
    addContentTypeOverride(package_, *drawingPath, "application/vnd.openxmlformats-officedocument.drawing+xml");
    const std::string drawingId = addPartRelationship(package_, part.path, "drawing", *drawingPath);
    // The new element uses the r prefix, which must be declared on the root or the sheet would no
    // longer be valid XML. The 10 characters replaced are the text <worksheet itself, so its other
    // attributes stay.
    if (const std::size_t open = sheetText.find("<worksheet"); open != std::string::npos) {
      const std::size_t close = sheetText.find('>', open);
      if (close != std::string::npos &&
          sheetText.substr(open, close - open).find("xmlns:r=\"") == std::string::npos)
        sheetText.replace(open, 10, "<worksheet xmlns:r=\"" + std::string(kOfficeRels) + "\"");
    }
    const XmlDocument doc = XmlDocument::parse(sheetText);
    // The children of a worksheet have a fixed order, so the drawing element goes in front of the
    // child found here, or at the very end if there is none. The tree is used only to find that
    // place; the text itself is edited, which leaves the rest of the sheet as it was.
    XmlNode* point = doc.root() == nullptr ? nullptr : drawingInsertionPoint(xmlChildElements(doc.root()));
    const std::string element = "<drawing r:id=\"" + drawingId + "\"/>";
    bool inserted = false;
    if (point != nullptr) {
      const std::string qualified = xmlQualifiedName(point);
      const std::string open = "<" + qualified;
      for (std::size_t at = sheetText.find(open); at != std::string::npos; at = sheetText.find(open, at + 1)) {
        // The name must end here: a search for <legacyDrawing also hits <legacyDrawingHF, which is
        // another element.
        const std::size_t after = at + open.size();
        if (after < sheetText.size() &&
            (sheetText[after] == '>' || sheetText[after] == '/' || std::isspace(static_cast<unsigned char>(sheetText[after])))) {
          sheetText.insert(at, element);
          inserted = true;
          break;
        }
      }
    }
    if (!inserted) replaceAll(sheetText, "</worksheet>", element + "</worksheet>");
    package_.setEntry(part.path, sheetText);
  }
  // This link belongs to the drawing, not to the sheet, because the graphic frame that uses
  // chartId sits in the drawing part.
  const std::string chartId = addPartRelationship(package_, *drawingPath, "chart", chartPath);

  std::string drawing = package_.text(*drawingPath).value_or("");
  // The number of objects already anchored in the drawing, used below to stack charts that have no
  // place of their own.
  const std::size_t k = regexFirstGroups("<xdr:(twoCellAnchor|oneCellAnchor|absoluteAnchor)\\b", drawing).size();
  // Shape ids must be unique within a drawing. The new one is the largest in use plus 1, so 2 and
  // 5 lead to 6, and it is at least 2.
  std::int64_t shapeId = 2;
  {
    std::optional<std::int64_t> largest;
    for (const auto& t : regexFirstGroups("<xdr:cNvPr\\b[^>]*\\sid=\"(\\d+)\"", drawing))
      if (const auto v = parseInteger(t)) largest = std::max(largest.value_or(*v), *v);
    if (largest) shapeId = std::max<std::int64_t>(*largest, 1) + 1;
  }
  std::int64_t col = 0, row = 0;
  if (request.anchor) {
    std::string upper = *request.anchor;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::tie(col, row) = parseCellReference(upper);
  } else {
    // Leaves one empty column beside the data: with data up to column C the chart starts in E.
    // Charts are 15 rows high and start 16 apart, at rows 2, 18 and 34, which leaves one row
    // between them.
    col = std::max({*std::max_element(valueColumns.begin(), valueColumns.end()), maxColumn, category}) + 2;
    row = 2 + 16 * static_cast<std::int64_t>(k);
  }
  // The end corner lies 8 columns and 15 rows beyond the start. For E2 the zero-based corners are
  // column 4, row 1 and column 12, row 16.
  const std::string anchorText =
      "<xdr:twoCellAnchor editAs=\"oneCell\">" + anchorMarkerXML("from", col - 1, row - 1) +
      anchorMarkerXML("to", col - 1 + 8, row - 1 + 15) + "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"" +
      std::to_string(shapeId) + "\" name=\"" + chartXmlEscaped("Grafiek " + std::to_string(N)) +
      "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" "
      "cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:id=\"" +
      chartId + "\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>";
  replaceAll(drawing, "</xdr:wsDr>", anchorText + "</xdr:wsDr>");
  package_.setEntry(*drawingPath, drawing);

  static const std::map<std::string, std::string> kNames = {
      {"column", "staafdiagram"}, {"bar", "liggend staafdiagram"}, {"line", "lijndiagram"}, {"pie", "cirkeldiagram"}};
  // A type without a Dutch name appears in the summary as it was given.
  const auto name = kNames.find(request.type);
  std::string summary = name == kNames.end() ? request.type : name->second;
  if (request.title && !request.title->empty()) summary += " \"" + *request.title + "\"";
  summary += " op " + sheet + " bij " + columnLetters(col) + std::to_string(row) + ": ";
  for (std::size_t i = 0; i < series.size(); ++i) summary += (i > 0 ? ", " : "") + series[i].name;
  summary += " over " + std::to_string(n) + " " + (n == 1 ? "rij" : "rijen") + " (";
  std::string range = series.front().categoriesRef;
  // The sheet is already named, so its prefix is taken out of the range. A result may read:
  // staafdiagram "Omzet" op Blad1 bij E2: Bedrag over 5 rijen ($A$2:$A$6).
  for (std::size_t at = range.find(prefix); at != std::string::npos; at = range.find(prefix, at)) range.erase(at, prefix.size());
  return summary + range + ")";
}

}  // namespace

// Returns the text of group 1 for every match, in order of appearance. A pattern that does not
// compile gives an empty list, just like a pattern without matches.
std::vector<std::string> regexFirstGroups(std::string_view pattern, std::string_view text) {
  std::vector<std::string> out;
  const auto compiled = compile(pattern);
  if (!compiled) return out;
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to this string instead of copying it, so it needs a name and must live as
  // long as the matcher.
  const icu::UnicodeString subject =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(subject, status));
  if (U_FAILURE(status)) return out;
  while (m->find(status) && U_SUCCESS(status)) {
    // Skips a match in which group 1 took no part, so that it does not show up as an empty string.
    if (m->groupCount() < 1 || m->start(1, status) < 0) continue;
    out.push_back(core::utf8String(m->group(1, status)));
  }
  return out;
}

// Adds up to 10 charts in the order asked and returns one summary for each.
std::vector<std::string> addCharts(WorkbookPackage& wb, const std::vector<ChartInput>& requests) {
  if (requests.empty()) return {};
  if (requests.size() > 10) throw ToolsOfficeError("Hooguit 10 grafieken per keer.");
  wb.flush();
  // Charts are written into this copy. It is taken after the flush, so the order of these two
  // lines matters.
  ZipPackage working = wb.package();
  std::vector<std::string> out;
  try {
    Charter charter(wb, working);
    for (const auto& r : requests) out.push_back(charter.add(r));
  } catch (...) {
    wb.package() = std::move(working);
    throw;
  }
  wb.package() = std::move(working);
  wb.flush();
  // The sheets were changed as text, so XML trees parsed earlier would lack the new drawing
  // elements; they are dropped last.
  wb.dropDocuments();
  return out;
}

}  // namespace corvane::office::charts
