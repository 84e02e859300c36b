/*
 * Changes a workbook held in memory and returns new bytes plus a summary in Dutch. editWorkbook
 * validates the input, writes the cell changes, sizes columns, refreshes formula results, adds
 * formatting and charts, and validates what it wrote. The WorkbookPackage carries all intermediate
 * state, and its changed documents are flushed before later steps work on the package. The input
 * is only read, so an exception midway yields no partly edited workbook.
 */
#include "corvane/office/spreadsheet/workbook_editor.h"

#include <algorithm>
#include <map>
#include <set>

#include "corvane/office/package/xml.h"
#include "corvane/office/spreadsheet/workbook_package.h"
#include "corvane/office/tools_office_error.h"
#include "spreadsheet/spreadsheet_xml.h"

namespace corvane::office {
namespace {

using detail::kMain;
// 50 * 1024 * 1024 bytes. The limit covers the edited output as well, since editWorkbook validates
// that too.
constexpr std::size_t kMaxWorkbookBytes = 52'428'800;

// Gives columns that no `col` covers a width from their longest text.
void fitNewColumns(XmlDocument& doc) {
  XmlNode* root = doc.root();
  if (root == nullptr) return;
  XmlNode* cols = xmlFirstChild(root, "cols", kMain);
  // A sheet without a cols element keeps its default widths; none is created.
  if (cols == nullptr) return;
  // One slot more than the highest column, so a column number can serve directly as the index.
  std::vector<bool> covered(kMaxColumn + 1, false);
  for (XmlNode* col : xmlChildren(cols, "col", kMain)) {
    // A missing or unreadable bound becomes 0, which stands for no real column because numbering
    // starts at 1.
    const std::int64_t lo = parseInteger(xmlAttribute(col, "min").value_or("")).value_or(0);
    const std::int64_t hi = parseInteger(xmlAttribute(col, "max").value_or("")).value_or(0);
    if (lo > hi || lo > kMaxColumn) continue;
    // Clamped at both ends, so an odd range in the document cannot index outside covered.
    for (std::int64_t c = std::max<std::int64_t>(lo, 0); c <= std::min(hi, kMaxColumn); ++c)
      covered[static_cast<std::size_t>(c)] = true;
  }
  std::map<std::int64_t, std::size_t> lengths;
  for (XmlNode* c : xmlDescendants(root, "c", kMain)) {
    const std::int64_t column = cellColumnNumber(c);
    if (column >= 0 && column <= kMaxColumn && covered[static_cast<std::size_t>(column)]) continue;
    // Text held in the cell itself is measured first; otherwise the content of v is.
    std::string text = xmlTextRuns(c, kMain);
    if (text.empty()) text = xmlStringValue(xmlFirstChild(c, "v", kMain));
    auto& length = lengths[column];
    length = std::max(length, displayLength(text));
  }
  for (const auto& [column, length] : lengths) {
    XmlNode* col = xmlElementLike("col", cols);
    const std::string n = std::to_string(column);
    xmlSetAttribute(col, "min", n);
    xmlSetAttribute(col, "max", n);
    // Two characters of padding, kept between 8 and 60: a length of 3 gives 8, 20 gives 22, and
    // 100 gives 60.
    xmlSetAttribute(col, "width", std::to_string(std::clamp<std::size_t>(length + 2, 8, 60)));
    xmlSetAttribute(col, "customWidth", "1");
    XmlNode* before = nullptr;
    // Finds the first col that starts further right, to keep the list ascending: with 1 and 5
    // present, 3 goes before 5. The list is read again on each pass, so columns just added take
    // part.
    for (XmlNode* existing : xmlChildren(cols, "col", kMain))
      if (parseInteger(xmlAttribute(existing, "min").value_or("")).value_or(0) > column) {
        before = existing;
        break;
      }
    xmlInsertChild(cols, col, before);
  }
}

}  // namespace

// Throws on a broken structure and otherwise describes the used range per sheet. editWorkbook
// calls it just for the exceptions.
std::string validateWorkbook(std::string_view workbook) {
  if (workbook.size() > kMaxWorkbookBytes) throw ToolsOfficeError("Werkmap is groter dan 50 MB.");
  ZipPackage package = ZipPackage::read(workbook);
  // Checked before opening, so a zip that is not a workbook gets a clear message.
  if (!package.contains("[Content_Types].xml") || !package.contains("xl/workbook.xml"))
    throw ToolsOfficeError("Ongeldige Excel-structuur.");
  WorkbookPackage wb = WorkbookPackage::open(std::move(package));
  if (wb.parts().empty()) throw ToolsOfficeError("Werkmap bevat geen werkbladen.");
  std::vector<std::string> summaries;
  for (const auto& part : wb.parts()) {
    // The workbook can list a sheet whose part is absent from the package.
    if (!wb.package().contains(part.path)) throw ToolsOfficeError("Werkblad " + part.name + " ontbreekt.");
    XmlNode* root = wb.document(part.path).root();
    std::int64_t maxColumn = 0, maxRow = 0;
    for (XmlNode* c : xmlDescendants(root, "c", kMain)) {
      // Pairs are column, then row. A cell whose reference is missing or does not parse counts as
      // A1 instead of failing the whole check.
      std::pair<std::int64_t, std::int64_t> ref{1, 1};
      try {
        ref = parseCellReference(xmlAttribute(c, "r").value_or("A1"));
      } catch (const ToolsOfficeError&) {
      }
      // Column and row maxima are tracked separately, so cells C2 and A9 give the range A1:C9.
      maxColumn = std::max(maxColumn, ref.first);
      maxRow = std::max(maxRow, ref.second);
    }
    summaries.push_back(maxRow < 1 ? part.name + " (leeg)"
                                   : part.name + " (A1:" + columnLetters(maxColumn) + std::to_string(maxRow) + ")");
  }
  std::string report = "Excel-structuur gecontroleerd: " + std::to_string(summaries.size()) + " " +
                       (summaries.size() == 1 ? "werkblad" : "werkbladen") + ": ";
  for (std::size_t i = 0; i < summaries.size(); ++i) report += (i > 0 ? "; " : "") + summaries[i];
  return report + ".";
}

std::vector<std::string> applyChartsAndFormats(WorkbookPackage& wb, const std::vector<ChartInput>& charts,
                                               const std::vector<FormatInput>& formats,
                                               const std::vector<SheetLayoutInput>& layouts) {
  // Puts pending document changes into the package before formatting and charts are applied.
  // Formatting runs first, although the returned lines name the charts first.
  wb.flush();
  const auto texts = applyFormatting(wb, formats, layouts);
  std::vector<std::string> lines;
  for (const auto& chart : charts::addCharts(wb, charts)) lines.push_back("Grafiek: " + chart);
  if (!texts.empty()) {
    std::string line = "Opmaak: ";
    for (std::size_t i = 0; i < texts.size(); ++i) line += (i > 0 ? "; " : "") + texts[i];
    lines.push_back(std::move(line));
  }
  return lines;
}

WorkbookResult editWorkbook(std::string_view workbook, const std::vector<CellChange>& changes,
                            const std::vector<ChartInput>& charts, const std::vector<FormatInput>& formats,
                            const std::vector<SheetLayoutInput>& layouts) {
  // At least one kind of change is required, and the cap of 2000 applies to cell changes alone.
  if ((changes.empty() && charts.empty() && formats.empty() && layouts.empty()) || changes.size() > 2000)
    throw ToolsOfficeError("Geef 1 tot 2000 celwijzigingen, of grafieken of opmaak.");
  validateWorkbook(workbook);
  WorkbookPackage wb = WorkbookPackage::open(ZipPackage::read(workbook));
  // Collects sheet paths without duplicates, so widths and formula results are handled once per
  // sheet however many cells changed.
  std::set<std::string> edited;
  for (const auto& change : changes) {
    const SheetPart part = wb.sheetPart(change.sheet);
    wb.document(part.path);
    XmlNode* cell = wb.cellElement(part.path, change.cell, true);
    // In a shared formula the cell with the ref attribute holds the definition for the whole
    // range. Overwriting it would leave the other cells pointing at a formula that is gone, so the
    // edit is refused.
    if (const XmlNode* f = xmlFirstChild(cell, "f", kMain);
        f != nullptr && xmlAttribute(f, "t") == "shared" && xmlAttribute(f, "ref"))
      throw ToolsOfficeError("Cel " + change.cell +
                             " bevat een gedeelde formule voor meer cellen; pas die cellen elk apart aan. Er is geen "
                             "bestand opgeslagen.");
    std::optional<std::string> formula;
    std::optional<CellValue> value;
    // An explicit formula wins over a value. The leading "=" is dropped because the file format
    // stores formulas without it.
    if (change.formula) {
      std::string_view text = *change.formula;
      if (!text.empty() && text.front() == '=') text.remove_prefix(1);
      formula = normalizeFormulaSeparators(text);
    } else if (change.value && change.value->isString() && change.value->stringPayload().size() > 1 &&
               change.value->stringPayload().front() == '=') {
      formula = normalizeFormulaSeparators(std::string_view(change.value->stringPayload()).substr(1));
    } else if (change.value) {
      value = *change.value;
    }
    writeCellContent(cell, value, formula);
    edited.insert(part.path);
  }
  // Waits until all cells are written, so the widths are based on the final texts.
  for (const auto& path : edited) {
    fitNewColumns(wb.document(path));
    wb.markChanged(path);
  }
  wb.flush();
  // Runs after all edits, since a formula may depend on a cell changed later in the list, and
  // before the charts are added.
  wb.refreshFormulaResults(edited);
  WorkbookResult result;
  result.summary = applyChartsAndFormats(wb, charts, formats, layouts);
  wb.finalizeCalculation();
  result.bytes = wb.package().write();
  // Checks the bytes as written, so a result that fails the structure or size test throws instead
  // of reaching the caller.
  validateWorkbook(result.bytes);
  return result;
}

}  // namespace corvane::office
