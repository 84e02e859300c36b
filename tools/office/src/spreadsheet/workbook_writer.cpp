/*
 * Builds a new workbook package from rows of input cells by writing its XML parts as text, then
 * reopens it for the steps that need parsed trees. Limits and sheet names are checked before a
 * part is written. The parts are tied together by number: sheet file, sheetId and relationship id
 * must agree across them. Formula results come first, since number formatting depends on them;
 * charts, formats and layouts follow, and the calculation clean-up runs right before the bytes are
 * produced.
 */
#include "corvane/office/spreadsheet/workbook_writer.h"

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>

#include "corvane/office/package/xml.h"
#include "corvane/office/writers/package_parts.h"
#include "corvane/office/spreadsheet/workbook_editor.h"
#include "corvane/office/spreadsheet/workbook_package.h"
#include "corvane/office/tools_office_error.h"
#include "formulas/formula_text.h"
#include "spreadsheet/spreadsheet_xml.h"

namespace corvane::office {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
using detail::kMain;

bool validSheetName(const std::string& name) {
  static std::once_flag once;
  static std::unique_ptr<icu::RegexPattern> pattern;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8("^[^\\\\/?*\\[\\]:]{1,31}$"), 0,
                                             parseError, status));
  });
  UErrorCode status = U_ZERO_ERROR;
  // Kept in a named local because the matcher refers to this string instead of copying it.
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
  return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

// Gives fractional formula results a two-decimal format.
void formatDecimalResults(WorkbookPackage& wb) {
  // Adds one number format and one cell style to a parsed copy of the styles, then points matching
  // cells at it. The styles part is stored only if some cell took the style, so otherwise it stays
  // as it was.
  ZipPackage& package = wb.package();
  const std::string* bytes = package.data("xl/styles.xml");
  if (bytes == nullptr) return;
  XmlDocument styles = XmlDocument::parse(*bytes);
  XmlNode* root = styles.root();
  if (root == nullptr) return;
  XmlNode* cellXfs = xmlFirstChild(root, "cellXfs", kMain);
  if (cellXfs == nullptr) return;
  XmlNode* numFmts = xmlFirstChild(root, "numFmts", kMain);
  if (numFmts == nullptr) {
    numFmts = xmlElementLike("numFmts", root);
    // numFmts has to be the first child of the style sheet, hence the insertion before the current
    // first node.
    const auto children = xmlChildNodes(root);
    xmlInsertChild(root, numFmts, children.empty() ? nullptr : children.front());
  }
  // Ids up to 163 are reserved for built-in formats, so custom ones start at 164. If 170 is
  // already taken, the new id is 171.
  std::int64_t largest = 163;
  for (XmlNode* f : xmlChildren(numFmts, "numFmt", kMain))
    if (const auto id = parseInteger(xmlAttribute(f, "numFmtId").value_or(""))) largest = std::max(largest, *id);
  const std::string id = std::to_string(largest + 1);
  XmlNode* numFmt = xmlElementLike("numFmt", numFmts);
  xmlSetAttribute(numFmt, "numFmtId", id);
  xmlSetAttribute(numFmt, "formatCode", "0.##");
  xmlInsertChild(numFmts, numFmt);
  xmlSetAttribute(numFmts, "count", std::to_string(xmlChildElements(numFmts).size()));
  XmlNode* xf = xmlElementLike("xf", cellXfs);
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, std::string>>{
           {"numFmtId", id}, {"fontId", "0"}, {"fillId", "0"}, {"borderId", "0"}, {"xfId", "0"}, {"applyNumberFormat", "1"}})
    xmlSetAttribute(xf, name, value);
  // Cells refer to styles by position. Appending keeps existing indexes valid, and the new style
  // is number count - 1, which is 2 after the two written by createWorkbook.
  xmlInsertChild(cellXfs, xf);
  const std::size_t count = xmlChildElements(cellXfs).size();
  xmlSetAttribute(cellXfs, "count", std::to_string(count));
  const std::string style = std::to_string(count - 1);
  bool used = false;
  for (const auto& part : wb.parts()) {
    XmlNode* sheetRoot = wb.document(part.path).root();
    if (sheetRoot == nullptr) continue;
    for (XmlNode* c : xmlDescendants(sheetRoot, "c", kMain)) {
      // Leaves out cells without a formula, cells with a type (text, booleans, errors) and cells
      // that already have a style, such as those in the header row.
      if (xmlFirstChild(c, "f", kMain) == nullptr || xmlAttribute(c, "t") || xmlAttribute(c, "s")) continue;
      const XmlNode* v = xmlFirstChild(c, "v", kMain);
      if (v == nullptr) continue;
      const auto n = parseNumeral(xmlStringValue(v));
      // Whole results are skipped: 3 stays unformatted, while 2.3333 gets the style and shows as
      // 2.33.
      if (!n || !std::isfinite(*n) || std::nearbyint(*n) == *n) continue;
      xmlSetAttribute(c, "s", style);
      wb.markChanged(part.path);
      used = true;
    }
  }
  wb.flush();
  if (used) package.setEntry("xl/styles.xml", styles.serialized());
}

}  // namespace

// Counts characters as a reader sees them, so a letter with a combining accent is one. Pure ASCII
// takes a shortcut without ICU.
std::size_t displayLength(std::string_view text) {
  bool ascii = true;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) {
    std::size_t n = text.size();
    // A CR LF pair is a single character to the ICU iterator too, so both paths agree: "a\r\nb"
    // counts 3.
    for (std::size_t i = 1; i < text.size(); ++i)
      if (text[i - 1] == '\r' && text[i] == '\n') --n;
    return n;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without an iterator the byte count serves as a rough length.
  if (U_FAILURE(status)) return text.size();
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  it->setText(u);
  std::size_t count = 0;
  it->first();
  while (it->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

// Writes the sheet in the order the schema demands: dimension, views, default format, columns,
// data, margins. Rows may differ in length; the longest one sets the column count. Formulas are
// written without a value, which refreshFormulaResults adds later.
std::string worksheetXML(const std::vector<std::vector<InputCell>>& rows) {
  const std::size_t R = rows.size();
  std::size_t C = 0;
  for (const auto& row : rows) C = std::max(C, row.size());
  std::string s(kDeclaration);
  s.reserve(64 + R * C * 24);
  s += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  s += "<dimension ref=\"";
  // Three rows with at most four cells give "A1:D3"; an empty sheet gives "A1".
  s += (R == 0 || C == 0) ? std::string("A1")
                          : "A1:" + columnLetters(static_cast<std::int64_t>(C)) + std::to_string(R);
  s += "\"/><sheetViews><sheetView workbookViewId=\"0\">";
  // Freezes the first row, so that scrolling starts at row 2.
  if (R > 0) s += "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>";
  s += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
  // The schema requires at least one col inside cols, so the element is left out when there are no
  // columns.
  if (C > 0) {
    std::vector<std::size_t> widths(C, 0);
    for (const auto& row : rows)
      for (std::size_t c = 0; c < C; ++c) {
        std::size_t w = 2;
        // A formula's result is not known yet, so it counts as 10. Other cells take their text
        // length plus 2. The column's maximum is later clamped to 8 to 60: a longest text of 5
        // gives 7 and ends at 8, one of 80 ends at 60.
        if (c < row.size()) w = row[c].formula ? 10 : displayLength(formula_text::of(row[c].value)) + 2;
        widths[c] = std::max(widths[c], w);
      }
    s += "<cols>";
    for (std::size_t c = 0; c < C; ++c) {
      const std::string n = std::to_string(c + 1);
      s += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" +
           std::to_string(std::clamp<std::size_t>(widths[c], 8, 60)) + "\" customWidth=\"1\"/>";
    }
    s += "</cols>";
  }
  s += "<sheetData>";
  std::vector<std::string> letters(C);
  for (std::size_t c = 0; c < C; ++c) letters[c] = columnLetters(static_cast<std::int64_t>(c + 1));
  for (std::size_t j = 0; j < R; ++j) {
    const std::string r = std::to_string(j + 1);
    s += "<row r=\"" + r + "\">";
    for (std::size_t k = 0; k < rows[j].size(); ++k) {
      const InputCell& cell = rows[j][k];
      // Style 1 is the header entry in the cellXfs list that createWorkbook writes; the two must
      // stay in step.
      const char* style = j == 0 ? " s=\"1\"" : "";
      auto open = [&](const char* type) {
        s += "<c r=\"";
        s += letters[k];
        s += r;
        s += "\"";
        s += style;
        s += type;
        s += ">";
      };
      // A formula takes precedence, and a value given alongside it is not written.
      if (cell.formula) {
        open("");
        s += "<f>" + xmlEscaped(normalizeFormulaSeparators(*cell.formula)) + "</f></c>";
        continue;
      }
      const CellValue& v = cell.value;
      switch (v.kind()) {
        case CellValue::Kind::number:
          // XML has no numeral for NaN or infinity that a sheet accepts, so such a cell is
          // omitted.
          if (!std::isfinite(v.numberPayload())) break;
          open("");
          s += "<v>" + spreadsheetNumberText(v.numberPayload()) + "</v></c>";
          break;
        case CellValue::Kind::string:
          open(" t=\"inlineStr\"");
          s += "<is><t xml:space=\"preserve\">" + xmlEscaped(v.stringPayload()) + "</t></is></c>";
          break;
        case CellValue::Kind::boolean:
          open(" t=\"b\"");
          s += v.boolPayload() ? "<v>1</v></c>" : "<v>0</v></c>";
          break;
        // An empty cell needs no element, because its neighbours carry their own references.
        case CellValue::Kind::null:
          break;
      }
    }
    s += "</row>";
  }
  s += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
       "footer=\"0.3\"/></worksheet>";
  return s;
}

// Checks the input, writes the parts, reopens the package, computes formulas, applies charts and
// formats, and returns the bytes with a summary. Bad input throws before the package is created.
WorkbookResult createWorkbook(const std::vector<InputSheet>& sheets, std::string_view headerFill,
                              const std::vector<ChartInput>& charts, const std::vector<FormatInput>& formats,
                              const std::vector<SheetLayoutInput>& layouts) {
  if (sheets.empty() || sheets.size() > 20) throw ToolsOfficeError("Geef 1 tot 20 werkbladen.");
  std::set<std::string> seen;
  for (const auto& sheet : sheets) {
    // Names are compared in lowercase, so "Data" and "data" count as duplicates; insert reports
    // false for the second.
    if (!validSheetName(sheet.name) || !seen.insert(formula_text::lowercased(sheet.name)).second)
      throw ToolsOfficeError("Ongeldige of dubbele werkbladnaam: " + sheet.name);
    bool tooLarge = sheet.rows.size() > 10000;
    for (const auto& row : sheet.rows) tooLarge = tooLarge || row.size() > 200;
    if (tooLarge) throw ToolsOfficeError("Een werkblad mag hooguit 10.000 rijen en 200 kolommen hebben.");
  }
  const std::size_t N = sheets.size();
  ZipPackage package;
  for (std::size_t i = 0; i < N; ++i)
    package.setEntry("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", worksheetXML(sheets[i].rows));

  std::string types(kDeclaration);
  types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
           "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "<Override PartName=\"/docProps/app.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
  // The default for xml files is generic, so each sheet part needs its own override to be
  // recognised as a worksheet.
  for (std::size_t i = 1; i <= N; ++i)
    types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  types += "</Types>";
  package.setEntry("[Content_Types].xml", types);
  package.setEntry("_rels/.rels", packageRelationshipsXML("xl/workbook.xml"));
  package.setEntry("docProps/core.xml", corePropertiesXML(sheets.front().name));
  package.setEntry("docProps/app.xml", appPropertiesXML(applicationName()));

  std::string workbook(kDeclaration);
  workbook += "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
              "<workbookPr/><bookViews><workbookView/></bookViews><sheets>";
  // Sheet i gets sheetId i and relationship id rId i, counted from 1. The relationship loop below
  // must use the same numbering, or names would open the wrong sheet.
  for (std::size_t i = 1; i <= N; ++i)
    workbook += "<sheet name=\"" + xmlEscaped(sheets[i - 1].name) + "\" sheetId=\"" + std::to_string(i) +
                "\" r:id=\"rId" + std::to_string(i) + "\"/>";
  workbook += "</sheets></workbook>";
  package.setEntry("xl/workbook.xml", workbook);

  std::string rels(kDeclaration);
  rels += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t i = 1; i <= N; ++i)
    rels += "<Relationship Id=\"rId" + std::to_string(i) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
  // Takes the first id after the sheets: with three sheets the styles part is rId4.
  rels += "<Relationship Id=\"rId" + std::to_string(N + 1) +
          "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
          "Target=\"styles.xml\"/></Relationships>";
  package.setEntry("xl/_rels/workbook.xml.rels", rels);

  std::string styles(kDeclaration);
  // The first two fills are reserved by the format, so the header fill has index 2. The second
  // cell style combines it with font 1, bold white.
  styles += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<fonts count=\"2\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>"
            "<family val=\"2\"/><scheme val=\"minor\"/></font><font><b/><sz val=\"11\"/><color rgb=\"FFFFFFFF\"/>"
            "<name val=\"Calibri\"/></font></fonts>"
            "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
            "patternType=\"gray125\"/></fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF";
  // Follows the fixed alpha digits FF, so the value is the six RRGGBB digits without a leading #.
  styles += xmlEscaped(headerFill);
  styles += "\"/><bgColor indexed=\"64\"/></patternFill></fill></fills>"
            "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
            "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
            "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
            "applyFill=\"1\"/></cellXfs>"
            "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
            "</styleSheet>";
  package.setEntry("xl/styles.xml", styles);

  // The package has been moved from; later steps must go through wb.package().
  WorkbookPackage wb = WorkbookPackage::open(std::move(package));
  // Without formulas both steps leave every part as written; skipping them
  // spares parsing sheets of up to two million cells.
  const bool anyFormula = std::any_of(sheets.begin(), sheets.end(), [](const InputSheet& sheet) {
    return std::any_of(sheet.rows.begin(), sheet.rows.end(), [](const std::vector<InputCell>& row) {
      return std::any_of(row.begin(), row.end(), [](const InputCell& cell) { return cell.formula.has_value(); });
    });
  });
  if (anyFormula) {
    // Has to run before formatDecimalResults, which reads the cached values that this call writes.
    wb.refreshFormulaResults();
    formatDecimalResults(wb);
  }
  WorkbookResult result;
  result.summary = applyChartsAndFormats(wb, charts, formats, layouts);
  // This call also flushes pending edits, so it must precede write() for them to reach the bytes.
  wb.finalizeCalculation();
  result.bytes = wb.package().write();
  return result;
}

}  // namespace corvane::office
