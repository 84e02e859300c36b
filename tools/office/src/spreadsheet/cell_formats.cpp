/*
 * Applies cell formats, column widths and frozen panes by editing the XML trees of the sheets and
 * of styles.xml. A cell's look is an index into the cellXfs list, so a format request derives a
 * new record from the cell's current one, appends it and points the cell at it. applyFormatting
 * parses the styles once and shares that tree, through one Formatter, between all requests:
 * formats first, then layouts. The styles are written back and the workbook flushed only after the
 * last request succeeded, so an exception leaves before either step.
 */
#include "corvane/office/spreadsheet/cell_formats.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "corvane/office/package/xml.h"
#include "corvane/office/spreadsheet/workbook_package.h"
#include "corvane/office/tools_office_error.h"
#include "formulas/formula_text.h"
#include "spreadsheet/spreadsheet_xml.h"

namespace corvane::office {
namespace {

using detail::kMain;
// Inclusive: 100000 cells pass, 100001 are refused. format walks a block cell by cell, so this
// bounds its work.
constexpr std::int64_t kMaxBlockCells = 100000;

// Compares ASCII ranges directly, so the locale has no influence. Both cases pass because layout
// checks column names before it makes them upper case.
bool letters(std::string_view s, std::size_t max) {
  return !s.empty() && s.size() <= max &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Expects upper case without dollar signs, which parseCellRange arranges first. "B12" stops with i
// at 1 and passes; "ABCD1" fails with i at 4, and "B" fails because no digits follow.
bool cornerForm(std::string_view s) {  // ^[A-Z]{1,3}\d+$
  std::size_t i = 0;
  while (i < s.size() && s[i] >= 'A' && s[i] <= 'Z') ++i;
  if (i == 0 || i > 3 || i == s.size()) return false;
  return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A missing attribute and an unreadable one both become 0. For a fontId that means the first font;
// a col without min and max becomes 0 to 0 and so never matches a column, as columns count from 1.
std::int64_t intAttribute(const XmlNode* e, std::string_view name) {
  return parseInteger(xmlAttribute(e, name).value_or("")).value_or(0);
}

// Matches on the local name alone, whatever the namespace. The result is a separate list, so
// callers can remove the nodes while they loop over it.
std::vector<XmlNode*> childrenNamed(const XmlNode* e, std::string_view local) {
  std::vector<XmlNode*> out;
  for (XmlNode* c : xmlChildElements(e))
    if (xmlLocalName(c) == local) out.push_back(c);
  return out;
}

// Serves as the insertion point for elements that must come first in their parent. A childless
// parent gives null, the same value the searches for a later sibling end with when they find none.
XmlNode* firstChildElement(const XmlNode* e) {
  const auto children = xmlChildNodes(e);
  return children.empty() ? nullptr : children.front();
}

// Tries the built-in ids, then an existing numFmt with exactly the same code, and adds a new one
// last. The comparison is on text: "0%" gives 9, while "0.0%" is not in the table and needs a
// numFmt element.
std::int64_t numberFormatId(XmlNode* root, const std::string& code) {
  static const std::map<std::string, std::int64_t> builtIn = {{"General", 0}, {"0", 1},     {"0.00", 2},
                                                              {"#,##0", 3},   {"#,##0.00", 4}, {"0%", 9},
                                                              {"0.00%", 10},  {"@", 49}};
  if (const auto it = builtIn.find(code); it != builtIn.end()) return it->second;
  XmlNode* numFmts = xmlFirstChild(root, "numFmts", kMain);
  // The styles schema wants numFmts ahead of fonts, fills and the other lists, hence the insertion
  // before the first child.
  if (numFmts == nullptr) {
    numFmts = xmlElementLike("numFmts", root);
    xmlInsertChild(root, numFmts, firstChildElement(root));
  }
  // Starting from 163 makes the first added id 164 even when the ids present are lower. With 164
  // and 170 in use the next one is 171, so gaps are not refilled and no existing id is reused.
  std::int64_t largest = 163;
  for (XmlNode* f : xmlChildren(numFmts, "numFmt", kMain)) {
    if (xmlAttribute(f, "formatCode") == code) return intAttribute(f, "numFmtId");
    if (const auto id = parseInteger(xmlAttribute(f, "numFmtId").value_or(""))) largest = std::max(largest, *id);
  }
  XmlNode* f = xmlElementLike("numFmt", numFmts);
  xmlSetAttribute(f, "numFmtId", std::to_string(largest + 1));
  xmlSetAttribute(f, "formatCode", code);
  xmlInsertChild(numFmts, f);
  xmlSetAttribute(numFmts, "count", std::to_string(xmlChildElements(numFmts).size()));
  return largest + 1;
}

// One format request with its code and colours already normalised; an empty optional means that
// the property stays as it is. The remaining settings are read through input, a borrowed pointer
// that must stay valid while derive runs.
struct Request {
  std::optional<std::string> code, fontColor, fill;
  const FormatInput* input;
};

// Keeps references to the workbook and the styles tree, so both must outlive it. One instance
// should serve a whole batch: its cache lets later requests reuse records that earlier ones added.
class Formatter {
 public:
  Formatter(WorkbookPackage& wb, XmlDocument& styles) : wb_(wb), styles_(styles), root_(styles.root()) {}

  // Parses the range and normalises code and colours before the loop, so a bad value throws before
  // any cell of this block gets a new style. Returns the sheet name and the range as the caller
  // wrote it.
  std::string format(const FormatInput& f) {
    const SheetPart part = wb_.sheetPart(f.sheet);
    XmlNode* sheetRoot = wb_.document(part.path).root();
    // The highest row number found, at least 1. It matters for whole columns: with 20 as the last
    // row, "B:D" covers rows 1 to 20. Rows without a readable number are ignored.
    std::int64_t lastRow = 1;
    for (XmlNode* row : xmlDescendants(sheetRoot, "row", kMain))
      if (const auto r = parseInteger(xmlAttribute(row, "r").value_or(""))) lastRow = std::max(lastRow, *r);
    const CellBlock block = parseCellRange(f.range, lastRow);
    Request request{std::nullopt, std::nullopt, std::nullopt, &f};
    if (f.numberFormat) request.code = numberFormatCode(*f.numberFormat);
    if (f.fontColor) request.fontColor = normalizedColor(*f.fontColor);
    if (f.fill) request.fill = normalizedColor(*f.fill);
    // Three outcomes are needed: "-" leaves the property alone, while "false" actively removes it.
    // Folding them together would let two different requests share a cache entry.
    auto flag = [](const std::optional<bool>& b) { return b ? (*b ? "true" : "false") : "-"; };
    // Every property that derive can change must be part of this key, or cells would get the
    // record of another request. The code 0.00 with bold gives "0.00|true|-|-|-|-|-".
    const std::string requestKey = request.code.value_or("-") + "|" + flag(f.bold) + "|" + flag(f.italic) + "|" +
                                   request.fontColor.value_or("-") + "|" + request.fill.value_or("-") + "|" +
                                   f.align.value_or("-") + "|" + flag(f.wrap);
    for (std::int64_t row = block.top; row <= block.bottom; ++row) {
      for (std::int64_t column = block.left; column <= block.right; ++column) {
        XmlNode* cell = wb_.cellElement(part.path, columnLetters(column) + std::to_string(row), false);
        // A cell without an s attribute uses style 0, so that record is its starting point.
        const std::int64_t former = parseInteger(xmlAttribute(cell, "s").value_or("")).value_or(0);
        // The former style belongs in the key because the derived record keeps what the request
        // doesn't mention: a cell with style 3 and one with style 7 need different results from
        // the same request.
        const std::string key = std::to_string(former) + "|" + requestKey;
        auto it = cache_.find(key);
        if (it == cache_.end()) {
          const auto index = derive(former, request);
          // Without a record to copy the cell keeps its style. Nothing is cached, so the next cell
          // tries again.
          if (!index) continue;
          it = cache_.emplace(key, *index).first;
        }
        xmlSetAttribute(cell, "s", std::to_string(it->second));
      }
    }
    wb_.markChanged(part.path);
    return part.name + "!" + f.range;
  }

  // Sets widths before the freeze. When the sheet has no root element, skipped becomes true and
  // the empty result must not be reported; applyFormatting checks the flag for that.
  std::string layout(const SheetLayoutInput& l, bool& skipped) {
    const SheetPart part = wb_.sheetPart(l.sheet);
    XmlNode* root = wb_.document(part.path).root();
    skipped = root == nullptr;
    if (skipped) return {};
    if (l.columnWidths && !l.columnWidths->empty()) {
      XmlNode* cols = xmlFirstChild(root, "cols", kMain);
      // In a worksheet cols has to stand before sheetData, so a new one is inserted there instead
      // of at the end.
      if (cols == nullptr) {
        cols = xmlElementLike("cols", root);
        xmlInsertChild(root, cols, xmlFirstChild(root, "sheetData", kMain));
      }
      for (const auto& [name, width] : *l.columnWidths) {
        // Written as a negated condition, so NaN is refused along with 0 and anything above 255.
        // Widths handled earlier in the loop are already in the tree by then; the throw keeps
        // applyFormatting from reaching its flush.
        if (!letters(name, 3) || !(width > 0 && width <= 255))
          throw ToolsOfficeError("Ongeldige kolombreedte " + name + ": " + spreadsheetNumberText(width) +
                                 ". Er is geen bestand opgeslagen.");
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::int64_t c = parseCellReference(upper + "1").first;
        // A col element can cover several columns, so one that includes c is split around it. For
        // min 2, max 6 and c 4, copies for 2 to 3 and 5 to 6 are made and the original goes away.
        // The copies keep the original's width and other attributes, so the neighbouring columns
        // look the same as before.
        for (XmlNode* col : xmlChildren(cols, "col", kMain)) {
          const std::int64_t lo = intAttribute(col, "min"), hi = intAttribute(col, "max");
          if (lo > c || c > hi) continue;
          if (lo < c) {
            XmlNode* before = xmlCopyInto(col, col);
            xmlSetAttribute(before, "max", std::to_string(c - 1));
            xmlInsertChild(cols, before, col);
            xmlDropRedundantNamespaces(before);
          }
          if (c < hi) {
            XmlNode* after = xmlCopyInto(col, col);
            xmlSetAttribute(after, "min", std::to_string(c + 1));
            xmlInsertChild(cols, after, xmlNextSibling(col));
            xmlDropRedundantNamespaces(after);
          }
          // Has to come after both copies, since the original is their source and marks where they
          // are inserted.
          xmlRemoveNode(col);
        }
        XmlNode* col = xmlElementLike("col", cols);
        xmlSetAttribute(col, "min", std::to_string(c));
        xmlSetAttribute(col, "max", std::to_string(c));
        xmlSetAttribute(col, "width", spreadsheetNumberText(width));
        xmlSetAttribute(col, "customWidth", "1");
        // Keeps the col elements in ascending order: the new one goes before the first whose min
        // lies beyond c, or at the end when there is none.
        XmlNode* before = nullptr;
        for (XmlNode* existing : xmlChildren(cols, "col", kMain))
          if (intAttribute(existing, "min") > c) {
            before = existing;
            break;
          }
        xmlInsertChild(cols, col, before);
      }
    }
    std::string freezeText;
    // The reference names the first cell that still scrolls: everything above it and to its left
    // is frozen.
    if (l.freeze) {
      std::string upper = *l.freeze;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      freezeText = upper;
      const auto [column, row] = parseCellReference(upper);
      XmlNode* views = xmlFirstChild(root, "sheetViews", kMain);
      // A sheet without views gets a minimal one, as a pane can only live inside a sheetView,
      // whose workbookViewId is mandatory. The element must precede sheetFormatPr, cols and
      // sheetData, so it goes before whichever of these comes first, including a cols element
      // added above.
      if (views == nullptr) {
        views = xmlElementLike("sheetViews", root);
        XmlNode* view = xmlElementLike("sheetView", views);
        xmlSetAttribute(view, "workbookViewId", "0");
        xmlInsertChild(views, view);
        XmlNode* before = nullptr;
        for (XmlNode* child : xmlChildElements(root)) {
          const std::string n = xmlLocalName(child);
          if (n == "sheetFormatPr" || n == "cols" || n == "sheetData") {
            before = child;
            break;
          }
        }
        xmlInsertChild(root, views, before);
      }
      if (XmlNode* view = xmlFirstChild(views, "sheetView", kMain)) {
        // A selection can name a pane, so the old ones go together with the old pane; otherwise
        // they could refer to a pane that is no longer there.
        for (XmlNode* child : xmlChildElements(view)) {
          const std::string n = xmlLocalName(child);
          if (n == "pane" || n == "selection") xmlRemoveNode(child);
        }
        // For A1 there is nothing above or to the left, so no pane is added and, with the old one
        // removed, the sheet ends up unfrozen.
        if (column > 1 || row > 1) {
          XmlNode* pane = xmlElementLike("pane", view);
          if (column > 1) xmlSetAttribute(pane, "xSplit", std::to_string(column - 1));
          if (row > 1) xmlSetAttribute(pane, "ySplit", std::to_string(row - 1));
          xmlSetAttribute(pane, "topLeftCell", columnLetters(column) + std::to_string(row));
          // The active pane is the one that scrolls. C1 gives xSplit 2 and topRight, A2 gives
          // ySplit 1 and bottomLeft, B2 gives both splits and bottomRight.
          xmlSetAttribute(pane, "activePane", row == 1 ? "topRight" : column == 1 ? "bottomLeft" : "bottomRight");
          xmlSetAttribute(pane, "state", "frozen");
          // The schema puts pane ahead of the other children of sheetView.
          xmlInsertChild(view, pane, firstChildElement(view));
        }
      }
    }
    wb_.markChanged(part.path);
    std::vector<std::string> items;
    if (l.columnWidths) items.push_back("kolombreedtes");
    if (l.freeze) items.push_back("vastgezet bij " + freezeText);
    std::string line = part.name + ": ";
    for (std::size_t i = 0; i < items.size(); ++i) line += (i > 0 ? ", " : "") + items[i];
    return line;
  }

 private:
  // Returns the index of a new cellXfs record: a copy of the former one with the requested
  // properties replaced. Existing records, fonts and fills are not edited, because other cells may
  // point at them. Gives nothing when there is no record or no font to copy.
  std::optional<std::int64_t> derive(std::int64_t former, const Request& request) {
    XmlNode* cellXfs = xmlFirstChild(root_, "cellXfs", kMain);
    const auto xfs = xmlChildElements(cellXfs);
    if (xfs.empty()) return std::nullopt;
    // An index outside the list falls back to the first record instead of reading past the end.
    const XmlNode* base = former >= 0 && former < static_cast<std::int64_t>(xfs.size()) ? xfs[static_cast<std::size_t>(former)]
                                                                                        : xfs.front();
    // The copy joins cellXfs at the very end, so each early exit below must remove it itself.
    XmlNode* xf = xmlCopyInto(base, root_);
    const FormatInput& f = *request.input;
    if (request.code) {
      xmlSetAttribute(xf, "numFmtId", std::to_string(numberFormatId(root_, *request.code)));
      xmlSetAttribute(xf, "applyNumberFormat", "1");
    }
    // Tests whether bold and italic were given, not their value: bold set to false also needs a
    // new font, one without the b element.
    if (f.bold || f.italic || request.fontColor) {
      XmlNode* fonts = xmlFirstChild(root_, "fonts", kMain);
      const auto list = xmlChildElements(fonts);
      if (list.empty()) {
        xmlRemoveNode(xf);
        return std::nullopt;
      }
      const std::int64_t fontId = intAttribute(xf, "fontId");
      const XmlNode* baseFont = fontId >= 0 && fontId < static_cast<std::int64_t>(list.size())
                                    ? list[static_cast<std::size_t>(fontId)]
                                    : list.front();
      XmlNode* font = xmlCopyInto(baseFont, root_);
      auto applyFlag = [&](const std::optional<bool>& flag, const char* name) {
        if (!flag) return;
        // Removing first prevents a duplicate element when the font already has the property, and
        // is all that false requires.
        for (XmlNode* c : childrenNamed(font, name)) xmlRemoveNode(c);
        if (*flag) xmlInsertChild(font, xmlElementLike(name, font), firstChildElement(font));
      };
      // Both flags are inserted at the front, so italic goes first to end up with b before i.
      applyFlag(f.italic, "i");
      applyFlag(f.bold, "b");
      if (request.fontColor) {
        for (XmlNode* c : childrenNamed(font, "color")) xmlRemoveNode(c);
        XmlNode* color = xmlElementLike("color", font);
        xmlSetAttribute(color, "rgb", *request.fontColor);
        // The names that may stand before color in a font. With children b, i, sz and name, the
        // colour lands before sz.
        static constexpr std::string_view kBefore[] = {"b", "i", "strike", "condense", "extend",
                                                       "outline", "shadow", "u", "vertAlign"};
        XmlNode* before = nullptr;
        for (XmlNode* c : xmlChildElements(font))
          if (std::find(std::begin(kBefore), std::end(kBefore), xmlLocalName(c)) == std::end(kBefore)) {
            before = c;
            break;
          }
        xmlInsertChild(font, color, before);
      }
      xmlInsertChild(fonts, font);
      xmlDropRedundantNamespaces(font);
      // Counted after the insertion, so the last index is the new font: five fonts become six and
      // fontId becomes 5. Fills and cellXfs work the same way.
      const std::size_t count = xmlChildElements(fonts).size();
      xmlSetAttribute(fonts, "count", std::to_string(count));
      xmlSetAttribute(xf, "fontId", std::to_string(count - 1));
      xmlSetAttribute(xf, "applyFont", "1");
    }
    if (request.fill) {
      XmlNode* fills = xmlFirstChild(root_, "fills", kMain);
      if (fills == nullptr) {
        xmlRemoveNode(xf);
        throw ToolsOfficeError("De werkmap mist fills in styles.xml.");
      }
      // A solid pattern shows its fgColor, so the requested colour goes there. It can be pasted
      // into the markup unescaped because normalizedColor lets through nothing but hexadecimal
      // digits.
      const XmlDocument made = xmlParseElement(
          "<fill xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><patternFill "
          "patternType=\"solid\"><fgColor rgb=\"" + *request.fill + "\"/><bgColor indexed=\"64\"/></patternFill></fill>");
      xmlInsertChild(fills, xmlCopyInto(made.root(), root_));
      const std::size_t count = xmlChildElements(fills).size();
      xmlSetAttribute(fills, "count", std::to_string(count));
      xmlSetAttribute(xf, "fillId", std::to_string(count - 1));
      xmlSetAttribute(xf, "applyFill", "1");
    }
    if (f.align || f.wrap) {
      // An alignment copied from the base record is reused, so settings such as the vertical
      // position survive. A new one goes first, since the schema puts it before protection.
      const auto existing = childrenNamed(xf, "alignment");
      XmlNode* alignment = existing.empty() ? nullptr : existing.front();
      if (alignment == nullptr) {
        alignment = xmlElementLike("alignment", xf);
        xmlInsertChild(xf, alignment, firstChildElement(xf));
      }
      if (f.align) xmlSetAttribute(alignment, "horizontal", *f.align);
      if (f.wrap) xmlSetAttribute(alignment, "wrapText", *f.wrap ? "1" : "0");
      xmlSetAttribute(xf, "applyAlignment", "1");
    }
    // Appending leaves the indexes of all earlier records unchanged, on which both the cells and
    // cache_ depend.
    xmlInsertChild(cellXfs, xf);
    xmlDropRedundantNamespaces(xf);
    const std::size_t count = xmlChildElements(cellXfs).size();
    xmlSetAttribute(cellXfs, "count", std::to_string(count));
    return static_cast<std::int64_t>(count - 1);
  }

  WorkbookPackage& wb_;
  XmlDocument& styles_;
  XmlNode* root_;
  // Maps the former style plus the request key to a cellXfs index. Entries stay valid for the
  // object's lifetime because derive only appends records.
  std::unordered_map<std::string, std::int64_t> cache_;
};

}  // namespace

// Names are matched without regard to case, so "PERCENT1" gives 0.0%. Anything else is taken as a
// format code and returned exactly as written, without a check.
std::string numberFormatCode(std::string_view nameOrCode) {
  static const std::map<std::string, std::string> names = {
      {"euro", "\"\xE2\x82\xAC\" #,##0.00"}, {"euro0", "\"\xE2\x82\xAC\" #,##0"}, {"percent", "0%"},
      {"percent1", "0.0%"},                 {"decimal1", "0.0"},                {"decimal2", "0.00"},
      {"integer", "0"},                     {"thousands", "#,##0"},             {"date", "dd-mm-yyyy"},
      {"datetime", "dd-mm-yyyy hh:mm"},     {"time", "hh:mm"},                  {"text", "@"}};
  const auto it = names.find(formula_text::lowercased(nameOrCode));
  return it == names.end() ? std::string(nameOrCode) : it->second;
}

// Turns a six-digit colour into the eight-digit form with the opaque alpha FF in front: " #1565c0"
// becomes FF1565C0. Short forms, colour names and values that already carry an alpha are refused.
std::string normalizedColor(std::string_view color) {
  std::string text(formula_text::trimSpacesAndTabs(color));
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!text.empty() && text.front() == '#') text.erase(0, 1);
  const bool valid = text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                     });
  if (!valid)
    throw ToolsOfficeError("Ongeldige kleur \"" + std::string(color) +
                           "\"; gebruik een hexcode zoals 1565C0. Er is geen bestand opgeslagen.");
  return "FF" + text;
}

// Accepts a cell, two corners in any order or whole columns, and drops dollar signs. "$D$20:b2"
// becomes top 2, left 2, bottom 20, right 4. Whole rows such as "2:5" are refused, because a
// corner needs a letter.
CellBlock parseCellRange(std::string_view range, std::int64_t lastRow) {
  std::string text;
  for (const char c : range)
    if (c != '$') text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  text = std::string(formula_text::trimSpacesAndTabs(text));
  const auto invalid = [&] {
    return ToolsOfficeError("Ongeldig bereik \"" + std::string(range) +
                            "\"; gebruik bijvoorbeeld B2:D20. Er is geen bestand opgeslagen.");
  };
  const std::size_t colon = text.find(':');
  const bool oneColon = colon != std::string::npos && text.find(':', colon + 1) == std::string::npos;
  CellBlock block;
  if (oneColon && letters(std::string_view(text).substr(0, colon), 3) &&
      letters(std::string_view(text).substr(colon + 1), 3) &&
      std::all_of(text.begin(), text.end(), [](char c) { return c == ':' || (c >= 'A' && c <= 'Z'); })) {
    const std::int64_t a = parseCellReference(text.substr(0, colon) + "1").first;
    const std::int64_t b = parseCellReference(text.substr(colon + 1) + "1").first;
    // "D:B" with 20 as the last row gives rows 1 to 20 and columns 2 to 4.
    block = {1, std::min(a, b), std::max<std::int64_t>(lastRow, 1), std::max(a, b)};
  } else {
    if (colon != std::string::npos && !oneColon) throw invalid();
    // A single cell serves as both corners, so "B2" becomes a block of one.
    const std::string first = colon == std::string::npos ? text : text.substr(0, colon);
    const std::string second = colon == std::string::npos ? text : text.substr(colon + 1);
    if (!cornerForm(first) || !cornerForm(second)) throw invalid();
    const auto [c1, r1] = parseCellReference(first);
    const auto [c2, r2] = parseCellReference(second);
    block = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  }
  // Whole columns count too: a format on "A:XFD" must not become 10^10 cells.
  const std::int64_t cells = (block.bottom - block.top + 1) * (block.right - block.left + 1);
  // With its 16384 columns "A:XFD" still passes for six rows, at 98304 cells, and is refused from
  // seven, at 114688.
  if (cells > kMaxBlockCells) throw ToolsOfficeError("Een bereik mag hooguit 100.000 cellen hebben.");
  return block;
}

// Returns one report line per request that was carried out, formats before layouts. With nothing
// to do it returns before looking at styles.xml, so a workbook without that part causes no error
// then.
std::vector<std::string> applyFormatting(WorkbookPackage& wb, const std::vector<FormatInput>& formats,
                                         const std::vector<SheetLayoutInput>& layouts) {
  std::vector<std::string> lines;
  if (formats.empty() && layouts.empty()) return lines;
  const std::string* bytes = wb.package().data("xl/styles.xml");
  if (bytes == nullptr) throw ToolsOfficeError("De werkmap mist cellXfs in styles.xml.");
  XmlDocument styles = XmlDocument::parse(*bytes);
  // The Formatter looks up cellXfs and fonts without a null check of its own and relies on these
  // two tests.
  if (styles.root() == nullptr || xmlFirstChild(styles.root(), "cellXfs", kMain) == nullptr)
    throw ToolsOfficeError("De werkmap mist cellXfs in styles.xml.");
  if (xmlFirstChild(styles.root(), "fonts", kMain) == nullptr)
    throw ToolsOfficeError("De werkmap mist fonts in styles.xml.");
  Formatter formatter(wb, styles);
  for (const auto& f : formats) lines.push_back(formatter.format(f));
  for (const auto& l : layouts) {
    bool skipped = false;
    std::string line = formatter.layout(l, skipped);
    if (!skipped) lines.push_back(std::move(line));
  }
  // This tree was parsed here, apart from the workbook's own documents, so it has to be put back
  // explicitly. The sheets now hold indexes into it; flushing them without this entry would leave
  // cells pointing at records that don't exist.
  wb.package().setEntry("xl/styles.xml", styles.serialized());
  wb.flush();
  return lines;
}

}  // namespace corvane::office
