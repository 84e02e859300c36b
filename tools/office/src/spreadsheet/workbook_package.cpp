/*
 * Opens a zipped spreadsheet package, maps sheet names to part paths, and parses sheet parts on
 * demand into trees cached by path. Cell lookup and insertion go through a per-sheet index of raw
 * node pointers into the cached tree, so the two share one lifetime and must change together.
 * Edits stay in the trees until flush serializes the paths marked as changed back into the
 * package. Formula refresh reads and writes through the same cache. Final calculation clean-up
 * flushes first and then works on the package's stored parts directly.
 */
#include "corvane/office/spreadsheet/workbook_package.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "corvane/office/tools_office_error.h"
#include "formulas/formula_text.h"
#include "spreadsheet/spreadsheet_xml.h"

namespace corvane::office {
namespace {

using detail::kMain;

std::string lowerASCII(std::string_view text) { return formula_text::lowercased(text); }

}  // namespace

// Changes only the bytes a to z, so UTF-8 sequences pass through intact. Cell references are keyed
// by this form, which makes "b2" and "B2" the same cell.
std::string upperASCII(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// from_chars rejects a leading plus, so it is stripped first. The whole text has to be consumed:
// "+7" gives 7, while "", "12a" and a number beyond 64 bits give nullopt.
std::optional<std::int64_t> parseInteger(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// Where rows and cells of one worksheet stand, so that finding or adding a
// cell does not walk the whole sheet. The lists follow document order; while
// they are ascending (as every sane sheet is) a binary search gives the same
// answer as the first-match walk, otherwise the walk is used.
struct WorkbookPackage::Index {
  struct Row {
    XmlNode* element = nullptr;
    std::vector<std::pair<std::int64_t, XmlNode*>> cells;  // column, element
    // Keyed by the uppercased r attribute; emplace keeps the first cell when a reference occurs
    // twice.
    std::unordered_map<std::string, XmlNode*> byReference;
    bool ascending = true;
  };
  XmlNode* sheetData = nullptr;
  std::vector<std::pair<std::int64_t, XmlNode*>> rows;  // r (0 when unreadable), element
  bool rowsAscending = true;
  // Holds just the rows whose number could be read, and the first one if a number repeats.
  std::unordered_map<std::int64_t, XmlNode*> rowByNumber;
  std::unordered_map<XmlNode*, std::unique_ptr<Row>> rowIndexes;
  std::optional<std::unordered_map<std::string, XmlNode*>> anyCell;  // first c under sheetData by reference

  // Builds the row's index on the first request and returns the stored one afterwards, so code
  // that inserts a cell must update this index as well as the tree.
  Row& row(XmlNode* element) {
    auto& slot = rowIndexes[element];
    if (!slot) {
      slot = std::make_unique<Row>();
      slot->element = element;
      std::int64_t last = 0;
      for (XmlNode* c : xmlChildren(element, "c", kMain)) {
        const std::int64_t col = cellColumnNumber(c);
        // Equal neighbours still count as ascending. Columns 1, 3, 2 clear the flag, and
        // insertions into this row then use the linear walk.
        if (col < last) slot->ascending = false;
        last = col;
        slot->cells.emplace_back(col, c);
        slot->byReference.emplace(upperASCII(xmlAttribute(c, "r").value_or("")), c);
      }
    }
    return *slot;
  }
};

// Keeps a tree and the index pointing into it together, so that neither outlives the other.
struct WorkbookPackage::Entry {
  XmlDocument document;
  std::unique_ptr<Index> index;
};

WorkbookPackage::WorkbookPackage(ZipPackage package) : package_(std::move(package)) {}
// Defined at this point because Entry and Index are complete types here.
WorkbookPackage::WorkbookPackage(WorkbookPackage&&) noexcept = default;
WorkbookPackage& WorkbookPackage::operator=(WorkbookPackage&&) noexcept = default;
WorkbookPackage::~WorkbookPackage() = default;

// Joins the sheet list in the workbook part with its relationships by id. parts_ keeps the order
// of the sheet elements, which makes its front the default sheet. The tree parsed here is local
// and dropped on return.
WorkbookPackage WorkbookPackage::open(ZipPackage package) {
  WorkbookPackage wb(std::move(package));
  const std::string* bytes = wb.package_.data("xl/workbook.xml");
  if (bytes == nullptr) throw ToolsOfficeError("Ongeldige Excel-structuur.");
  const XmlDocument doc = XmlDocument::parse(*bytes);
  if (doc.root() == nullptr) throw ToolsOfficeError("Ongeldige Excel-structuur.");
  std::map<std::string, std::string> targets;
  for (const auto& rel : packageRelationships(wb.package_, "xl/workbook.xml")) targets.emplace(rel.id, rel.target);
  for (XmlNode* sheet : xmlDescendants(doc.root(), "sheet", kMain)) {
    const std::string id = xmlAttributeNS(sheet, "id", xmlns::officeRelationships, "r:id").value_or("");
    const auto it = targets.find(id);
    // An unknown relationship id does not throw here; the sheet stays listed with a path resolved
    // from an empty target.
    const std::string target = it == targets.end() ? std::string() : it->second;
    wb.parts_.push_back({xmlAttribute(sheet, "name").value_or(""), resolvePartTarget(target, "xl/workbook.xml")});
  }
  return wb;
}

// Parses a part on first use and returns the cached tree after that. Nodes taken from it stay
// usable across flush, but not after dropDocuments. Changing the tree does not reach the package
// unless the path is also marked as changed.
XmlDocument& WorkbookPackage::document(const std::string& path) {
  const auto it = documents_.find(path);
  if (it != documents_.end()) return it->second->document;
  const std::string* bytes = package_.data(path);
  if (bytes == nullptr) throw ToolsOfficeError("Werkblad " + path + " ontbreekt.");
  auto entry = std::make_unique<Entry>();
  entry->document = XmlDocument::parse(*bytes);
  return documents_.emplace(path, std::move(entry)).first->second->document;
}

// Without a name the first sheet is taken. Otherwise names are compared in lowercase and the first
// match wins; a miss throws with the list of existing names.
SheetPart WorkbookPackage::sheetPart(const std::optional<std::string>& name) const {
  if (!name) {
    if (parts_.empty()) throw ToolsOfficeError("Werkmap bevat geen werkbladen.");
    return parts_.front();
  }
  const std::string wanted = lowerASCII(*name);
  for (const auto& p : parts_)
    if (lowerASCII(p.name) == wanted) return p;
  std::string names;
  for (std::size_t i = 0; i < parts_.size(); ++i) names += (i > 0 ? ", " : "") + parts_[i].name;
  throw ToolsOfficeError("Werkblad \"" + *name + "\" bestaat niet (er zijn: " + names +
                         "). Er is geen bestand opgeslagen.");
}

// Serializes the marked trees but leaves them cached, so node pointers and indexes remain valid.
// Clearing the set makes a second flush without new marks do nothing.
void WorkbookPackage::flush() {
  for (const auto& path : changed_) {
    const auto it = documents_.find(path);
    if (it != documents_.end()) package_.setEntry(path, it->second->document.serialized());
  }
  changed_.clear();
}

// Frees the trees with their indexes and invalidates node pointers held by callers. Flush first:
// marks whose tree is gone are skipped there, so unflushed edits would be lost.
void WorkbookPackage::dropDocuments() {
  documents_.clear();
}

// The position in the result is the index that cells of type "s" refer to. A missing or unparsable
// part gives an empty list instead of an error, and such cells then read as empty text.
std::vector<std::string> WorkbookPackage::sharedStrings() const {
  std::vector<std::string> out;
  const std::string* bytes = package_.data("xl/sharedStrings.xml");
  if (bytes == nullptr) return out;
  const auto doc = XmlDocument::tryParse(*bytes);
  if (!doc || doc->root() == nullptr) return out;
  for (XmlNode* si : xmlChildren(doc->root(), "si", kMain)) {
    std::string text;
    for (XmlNode* t : xmlDescendants(si, "t", kMain)) {
      const XmlNode* parent = xmlParent(t);
      // Phonetic runs hold a reading aid next to the real text; including them would mix
      // pronunciation into the cell value.
      if (parent != nullptr && xmlIs(parent, "rPh", kMain)) continue;
      text += xmlStringValue(t);
    }
    // Pushed even when empty, since skipping an item would shift the index of those after it.
    out.push_back(std::move(text));
  }
  return out;
}

std::pair<std::string, SheetCellMap> WorkbookPackage::readSheetCells(const SheetPart& part,
                                                                     const std::vector<std::string>& strings) {
  XmlDocument& doc = document(part.path);
  SheetCellMap cells;
  if (XmlNode* root = doc.root()) {
    const auto elements = xmlDescendants(root, "c", kMain);
    cells.reserve(elements.size());
    for (XmlNode* c : elements) {
      StoredCell stored = readCellValue(c, strings);
      cells[upperASCII(xmlAttribute(c, "r").value_or(""))] = SheetCell{std::move(stored.value), std::move(stored.formula)};
    }
  }
  return {part.name, std::move(cells)};
}

// The shared strings are parsed once here and passed to each sheet's read.
WorkbookSheets WorkbookPackage::sheetValues() {
  const auto strings = sharedStrings();
  WorkbookSheets sheets;
  for (const auto& part : parts_) sheets.push_back(readSheetCells(part, strings));
  return sheets;
}

// The t attribute decides how the text in v is read. Where no value can be derived, the value
// keeps its default and a formula may still be set.
StoredCell readCellValue(const XmlNode* cell, const std::vector<std::string>& strings) {
  StoredCell out;
  const auto t = xmlAttribute(cell, "t");
  const XmlNode* vNode = xmlFirstChild(cell, "v", kMain);
  if (const XmlNode* f = xmlFirstChild(cell, "f", kMain)) {
    std::string text = xmlStringValue(f);
    // Follower cells of a shared formula can carry an f element without text; they are reported by
    // their cached value alone.
    if (!text.empty()) out.formula = std::move(text);
  }
  // Handled before the check on v, because inline text stands in its own child element and such a
  // cell normally has no v.
  if (t == "inlineStr") {
    out.value = CellValue::string(xmlTextRuns(cell, kMain));
    return out;
  }
  if (vNode == nullptr) return out;
  const std::string v = xmlStringValue(vNode);
  if (v.empty()) {
    if (t == "str") out.value = CellValue::string("");
    return out;
  }
  // Covers a missing type, "n" and unknown types: a numeral becomes a number, other text is kept
  // as a string.
  if (!t || (*t != "s" && *t != "b" && *t != "str" && *t != "e")) {
    if (const auto n = parseNumeral(v)) out.value = CellValue::number(*n);
    else out.value = CellValue::string(v);
    return out;
  }
  if (*t == "s") {
    const auto index = parseInteger(v);
    // The sign is tested before the unsigned cast, which would turn -1 into a huge index. With
    // three strings, "2" gives the last one and "3" gives empty text.
    if (index && *index >= 0 && static_cast<std::uint64_t>(*index) < strings.size())
      out.value = CellValue::string(strings[static_cast<std::size_t>(*index)]);
    else out.value = CellValue::string("");
  } else if (*t == "b") {
    out.value = CellValue::boolean(v == "1");
  } else {
    // Reached by "str" and "e", so an error such as #DIV/0! is kept as plain text.
    out.value = CellValue::string(v);
  }
  return out;
}

// Collects just the letters of the reference: "AB12" leaves "AB", which is column 28.
std::int64_t cellColumnNumber(const XmlNode* cell) {
  std::string letters;
  for (const char c : xmlAttribute(cell, "r").value_or(""))
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters.push_back(c);
  return columnNumber(letters);
}

// Loading the document first guarantees that the entry exists, or throws when the part is missing.
// The index is built once, and a sheet without sheetData gets one with a null pointer that callers
// must check.
WorkbookPackage::Index& WorkbookPackage::indexOf(const std::string& path) {
  document(path);
  auto& entry = *documents_.at(path);
  if (!entry.index) {
    auto index = std::make_unique<Index>();
    XmlNode* root = entry.document.root();
    index->sheetData = root == nullptr ? nullptr : xmlFirstChild(root, "sheetData", kMain);
    if (index->sheetData != nullptr) {
      std::int64_t last = 0;
      for (XmlNode* row : xmlChildren(index->sheetData, "row", kMain)) {
        const auto r = parseInteger(xmlAttribute(row, "r").value_or(""));
        // An unreadable number enters the ordered list as 0 but stays out of rowByNumber. Rows 1,
        // unreadable, 3 are listed as 1, 0, 3, so the sheet counts as unordered.
        const std::int64_t number = r.value_or(0);
        if (number < last) index->rowsAscending = false;
        last = number;
        index->rows.emplace_back(number, row);
        if (r) index->rowByNumber.emplace(*r, row);
      }
    }
    entry.index = std::move(index);
  }
  return *entry.index;
}

// Returns the cell at the reference, creating its row and itself at the sorted position when
// absent. Tree and index are updated side by side. It does not mark the path as changed; the
// caller has to.
XmlNode* WorkbookPackage::cellElement(const std::string& path, std::string_view reference, bool inheritStyle) {
  const auto [column, rowNumber] = parseCellReference(reference);
  // Rebuilt from the parsed column and row so that it matches the uppercased keys of the index.
  const std::string normal = columnLetters(column) + std::to_string(rowNumber);
  Index& index = indexOf(path);
  if (index.sheetData == nullptr) throw ToolsOfficeError("Werkblad zonder gegevens.");

  XmlNode* row = nullptr;
  if (const auto it = index.rowByNumber.find(rowNumber); it != index.rowByNumber.end()) {
    row = it->second;
  } else {
    row = xmlElementLike("row", index.sheetData);
    xmlSetAttribute(row, "r", std::to_string(rowNumber));
    // Before the first row numbered higher (unreadable numbers count as 0).
    std::size_t at = index.rows.size();
    if (index.rowsAscending) {
      // With rows 1, 2, 5 and new row 3, upper_bound yields position 2, so the row goes in before
      // row 5.
      at = static_cast<std::size_t>(
          std::upper_bound(index.rows.begin(), index.rows.end(), rowNumber,
                           [](std::int64_t n, const auto& entry) { return n < entry.first; }) -
          index.rows.begin());
    } else {
      for (std::size_t i = 0; i < index.rows.size(); ++i)
        if (index.rows[i].first > rowNumber) {
          at = i;
          break;
        }
    }
    xmlInsertChild(index.sheetData, row, at < index.rows.size() ? index.rows[at].second : nullptr);
    if (index.rowsAscending && at > 0 && index.rows[at - 1].first > rowNumber) index.rowsAscending = false;
    // List and map must follow the tree, or a later lookup would create the same row again.
    index.rows.insert(index.rows.begin() + static_cast<std::ptrdiff_t>(at), {rowNumber, row});
    index.rowByNumber.emplace(rowNumber, row);
  }
  // spans is an optional hint about the columns a row uses; a new cell could make it wrong.
  xmlRemoveAttribute(row, "spans");

  Index::Row& cells = index.row(row);
  // An existing cell comes back as it is, whatever inheritStyle says.
  if (const auto it = cells.byReference.find(normal); it != cells.byReference.end()) return it->second;

  XmlNode* cell = xmlElementLike("c", row);
  xmlSetAttribute(cell, "r", normal);
  std::size_t at = cells.cells.size();
  if (cells.ascending) {
    at = static_cast<std::size_t>(
        std::upper_bound(cells.cells.begin(), cells.cells.end(), column,
                         [](std::int64_t n, const auto& entry) { return n < entry.first; }) -
        cells.cells.begin());
  } else {
    for (std::size_t i = 0; i < cells.cells.size(); ++i)
      if (cells.cells[i].first > column) {
        at = i;
        break;
      }
  }
  if (inheritStyle) {
    XmlNode* left = nullptr;
    if (cells.ascending) {
      // Ascending: the last smaller column stands just before the gap.
      for (std::size_t i = at; i > 0; --i)
        if (cells.cells[i - 1].first < column) {
          left = cells.cells[i - 1].second;
          break;
        }
    } else {
      for (std::size_t i = cells.cells.size(); i > 0; --i)
        if (cells.cells[i - 1].first < column) {
          left = cells.cells[i - 1].second;
          break;
        }
    }
    std::optional<std::string> style = left != nullptr ? xmlAttribute(left, "s") : std::nullopt;
    // Tried when there is no left neighbour or it has no style: C5 then takes the style of C4. Row
    // 2 is excluded, so it does not pick up the header style of row 1.
    if (!style && rowNumber >= 3) {
      // This walk over the whole sheet runs on first need; cells added later are entered at the
      // end of this method.
      if (!index.anyCell) {
        index.anyCell.emplace();
        for (XmlNode* c : xmlDescendants(index.sheetData, "c", kMain))
          index.anyCell->emplace(upperASCII(xmlAttribute(c, "r").value_or("")), c);
      }
      const auto above = index.anyCell->find(columnLetters(column) + std::to_string(rowNumber - 1));
      if (above != index.anyCell->end()) style = xmlAttribute(above->second, "s");
    }
    if (style) xmlSetAttribute(cell, "s", *style);
  }
  xmlInsertChild(row, cell, at < cells.cells.size() ? cells.cells[at].second : nullptr);
  if (cells.ascending && at > 0 && cells.cells[at - 1].first > column) cells.ascending = false;
  cells.cells.insert(cells.cells.begin() + static_cast<std::ptrdiff_t>(at), {column, cell});
  cells.byReference.emplace(normal, cell);
  // A cell added here comes after any same-named one elsewhere only when it
  // stands later in the document; the lookup keeps the first one it knew.
  if (index.anyCell) index.anyCell->emplace(normal, cell);
  return cell;
}

// Replaces a cell's content while leaving its s attribute, and so its formatting, alone. The
// formula goes in before the value, as the schema requires. Without a value, a formula stands
// uncomputed.
void writeCellContent(XmlNode* cell, const std::optional<CellValue>& value, const std::optional<std::string>& formula) {
  for (XmlNode* child : xmlChildNodes(cell)) xmlRemoveNode(child);
  // Numbers are written without a type, so a leftover "s" would turn the number 5 into a shared
  // string index.
  xmlRemoveAttribute(cell, "t");
  if (formula) {
    XmlNode* f = xmlElementLike("f", cell);
    xmlSetText(f, *formula);
    xmlInsertChild(cell, f);
  }
  if (!value) return;
  auto appendV = [&](const std::string& text) {
    XmlNode* v = xmlElementLike("v", cell);
    xmlSetText(v, text);
    xmlInsertChild(cell, v);
  };
  switch (value->kind()) {
    case CellValue::Kind::number:
      appendV(spreadsheetNumberText(value->numberPayload()));
      break;
    case CellValue::Kind::string:
      // A computed string belongs in v with type "str". Plain text is stored inline, which avoids
      // touching the shared string table.
      if (formula) {
        xmlSetAttribute(cell, "t", "str");
        appendV(value->stringPayload());
      } else {
        xmlSetAttribute(cell, "t", "inlineStr");
        XmlNode* is = xmlElementLike("is", cell);
        XmlNode* t = xmlElementLike("t", cell);
        xmlSetAttribute(t, "xml:space", "preserve");
        xmlSetText(t, value->stringPayload());
        xmlInsertChild(is, t);
        xmlInsertChild(cell, is);
      }
      break;
    case CellValue::Kind::boolean:
      xmlSetAttribute(cell, "t", "b");
      appendV(value->boolPayload() ? "1" : "0");
      break;
    case CellValue::Kind::null:
      break;
  }
}

// Turns IF(A1;"a;b";2) into IF(A1,"a;b",2). A doubled quote inside a string flips the flag twice,
// so the state after it is right again.
std::string normalizeFormulaSeparators(std::string_view formula) {
  std::string out(formula);
  bool inString = false;
  for (char& c : out) {
    if (c == '"') inString = !inString;
    else if (!inString && c == ';') c = ',';
  }
  return out;
}

// The worksheet schema fixes the order of children, and a drawing must precede the elements listed
// here. Returns the first of them, or null, which callers can pass on to append at the end.
XmlNode* drawingInsertionPoint(const std::vector<XmlNode*>& nodes) {
  static constexpr std::string_view kAfter[] = {"legacyDrawing", "legacyDrawingHF", "drawingHF",
                                                "picture",       "oleObjects",      "controls",
                                                "webPublishItems", "tableParts",    "extLst"};
  for (XmlNode* n : nodes) {
    if (!xmlIsElement(n)) continue;
    const std::string name = xmlLocalName(n);
    for (const auto k : kAfter)
      if (name == k) return n;
  }
  return nullptr;
}

// Evaluates from a snapshot of all sheets before touching a tree, so hitting the work limit throws
// with nothing changed. dropStaleIn holds part paths, not sheet names.
void WorkbookPackage::refreshFormulaResults(const std::set<std::string>& dropStaleIn, const EvaluationLimits& limits) {
  const WorkbookSheets sheets = sheetValues();
  const auto outcome = FormulaEvaluator::evaluateWorkbook(sheets, limits);
  if (outcome.workLimitReached)
    throw ToolsOfficeError(
        "De formules verwijzen naar te grote bereiken om door te rekenen; verklein de bereiken. Er is geen bestand "
        "opgeslagen.");
  for (const auto& part : parts_) {
    XmlNode* root = document(part.path).root();
    if (root == nullptr) continue;
    const bool dropStale = dropStaleIn.count(part.path) != 0;
    for (XmlNode* c : xmlDescendants(root, "c", kMain)) {
      XmlNode* f = xmlFirstChild(c, "f", kMain);
      if (f == nullptr) continue;
      const std::string text = xmlStringValue(f);
      if (text.empty()) continue;
      // Results are keyed by sheet name and uppercased reference, such as "Sheet1!B2".
      const auto it = outcome.results.find(part.name + "!" + upperASCII(xmlAttribute(c, "r").value_or("")));
      if (it == outcome.results.end()) {
        if (dropStale) {
          // Keep the formula, lose the cached value: a reader then sees
          // "not computed" instead of an old number.
          bool had = false;
          for (XmlNode* child : xmlChildren(c, "v", kMain)) {
            xmlRemoveNode(child);
            had = true;
          }
          if (had) {
            // The type described the value just removed.
            xmlRemoveAttribute(c, "t");
            markChanged(part.path);
          }
        }
        continue;
      }
      // The original f is detached because writeCellContent removes all children. It is then put
      // back in place of the plain copy, keeping its attributes, such as the range of an array
      // formula, and its position before v.
      xmlDetach(f);
      writeCellContent(c, it->second, text);
      XmlNode* fresh = xmlFirstChild(c, "f", kMain);
      xmlInsertChild(c, f, fresh);
      xmlRemoveNode(fresh);
      markChanged(part.path);
    }
  }
  flush();
}

// Run this after the last edit: it flushes, drops the calculation chain, and asks the application
// to recalculate on load.
void WorkbookPackage::finalizeCalculation() {
  flush();
  // The chain lists formula cells and may no longer match them. Its relationship and content type
  // entry must go too, or the package would refer to a part that is gone.
  if (package_.contains("xl/calcChain.xml")) {
    package_.removeEntry("xl/calcChain.xml");
    auto strip = [&](const std::string& part, auto&& matches) {
      const std::string* bytes = package_.data(part);
      if (bytes == nullptr) return;
      auto doc = XmlDocument::tryParse(*bytes);
      if (!doc || doc->root() == nullptr) return;
      for (XmlNode* child : xmlChildElements(doc->root()))
        if (matches(child)) xmlRemoveNode(child);
      package_.setEntry(part, doc->serialized());
    };
    strip("xl/_rels/workbook.xml.rels", [](XmlNode* n) {
      const std::string type = xmlAttribute(n, "Type").value_or("");
      // Comparing just the ending accepts different namespace prefixes. The length test keeps
      // size() - 10 from wrapping below zero.
      return type.size() >= 10 && type.compare(type.size() - 10, 10, "/calcChain") == 0;
    });
    strip("[Content_Types].xml",
          [](XmlNode* n) { return xmlAttribute(n, "PartName").value_or("") == "/xl/calcChain.xml"; });
  }
  const std::string* bytes = package_.data("xl/workbook.xml");
  if (bytes == nullptr) return;
  XmlDocument doc = XmlDocument::parse(*bytes);
  XmlNode* root = doc.root();
  if (root == nullptr) return;
  XmlNode* calcPr = xmlFirstChild(root, "calcPr", kMain);
  if (calcPr == nullptr) {
    calcPr = xmlElementLike("calcPr", root);
    static constexpr std::string_view kBefore[] = {"oleSize",       "customWorkbookViews", "pivotCaches",
                                                   "smartTagPr",    "smartTagTypes",       "webPublishing",
                                                   "fileRecoveryPr", "webPublishObjects",  "extLst"};
    XmlNode* before = nullptr;
    // Schema order again: calcPr goes before the first of these elements, or at the end if none is
    // present.
    for (XmlNode* child : xmlChildElements(root)) {
      const std::string name = xmlLocalName(child);
      if (std::find(std::begin(kBefore), std::end(kBefore), name) != std::end(kBefore)) {
        before = child;
        break;
      }
    }
    xmlInsertChild(root, calcPr, before);
  }
  xmlSetAttribute(calcPr, "fullCalcOnLoad", "1");
  package_.setEntry("xl/workbook.xml", doc.serialized());
}

}  // namespace corvane::office
