#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/formulas/formula_evaluator.h"
#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"

namespace corvane::office {

struct SheetPart {
  std::string name;
  std::string path;
};

// The value and formula of one stored cell.
struct StoredCell {
  CellValue value;
  std::optional<std::string> formula;
};

// An .xlsx package held in memory for reading and changing cells. Parts are
// parsed once and kept; changed documents are written back by flush(). One
// object serves one call on one thread.
class WorkbookPackage {
 public:
  // "Ongeldige Excel-structuur." without a workbook part or root,
  // "Ongeldige XML in het document." when it does not parse.
  static WorkbookPackage open(ZipPackage package);

  WorkbookPackage(WorkbookPackage&&) noexcept;
  WorkbookPackage& operator=(WorkbookPackage&&) noexcept;
  ~WorkbookPackage();

  ZipPackage& package() { return package_; }
  const ZipPackage& package() const { return package_; }
  const std::vector<SheetPart>& parts() const { return parts_; }

  // The parsed part, cached. "Werkblad <path> ontbreekt." when missing.
  XmlDocument& document(const std::string& path);
  // The first sheet, or the one whose name matches without case.
  SheetPart sheetPart(const std::optional<std::string>& name) const;
  void markChanged(const std::string& path) { changed_.insert(path); }
  void flush();
  // Forgets every parsed document (after part bytes were rewritten directly).
  void dropDocuments();

  std::vector<std::string> sharedStrings() const;
  // The evaluator's input: every sheet's cells by normal-form reference.
  WorkbookSheets sheetValues();
  std::pair<std::string, SheetCellMap> readSheetCells(const SheetPart& part, const std::vector<std::string>& strings);

  // The `c` element of a reference in a worksheet, created in row and
  // column order when missing; a new cell may take the style of its left
  // neighbour or of the cell above. Rows and cells are found through an
  // index of the document, kept as cells are added.
  XmlNode* cellElement(const std::string& path, std::string_view reference, bool inheritStyle);

  // Stores the evaluator's results as cached values. When the evaluation
  // ran out of its work budget the call fails instead of storing a partial
  // result. For the sheets in `dropStaleIn`, formulas without a result lose
  // their old cached value, so no stale number is read back as current.
  void refreshFormulaResults(const std::set<std::string>& dropStaleIn = {},
                             const EvaluationLimits& limits = EvaluationLimits{});
  // Drops the calculation chain and marks the workbook for full
  // calculation on load.
  void finalizeCalculation();

 private:
  struct Index;
  struct Entry;
  explicit WorkbookPackage(ZipPackage package);
  Index& indexOf(const std::string& path);

  ZipPackage package_;
  std::vector<SheetPart> parts_;
  std::map<std::string, std::unique_ptr<Entry>> documents_;
  std::set<std::string> changed_;
};

// The value and formula of a `c` element.
StoredCell readCellValue(const XmlNode* cell, const std::vector<std::string>& strings);
// Replaces the content of a `c` element; r, s and other attributes stay.
void writeCellContent(XmlNode* cell, const std::optional<CellValue>& value, const std::optional<std::string>& formula);
// ";" outside string literals becomes ",".
std::string normalizeFormulaSeparators(std::string_view formula);
// The first node a `drawing` element must precede, or null.
XmlNode* drawingInsertionPoint(const std::vector<XmlNode*>& nodes);
std::int64_t cellColumnNumber(const XmlNode* cell);
std::string upperASCII(std::string_view text);
// An integer read whole (optional sign, decimal digits).
std::optional<std::int64_t> parseInteger(std::string_view text);

}  // namespace corvane::office
