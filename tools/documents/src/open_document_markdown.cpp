// OpenDocument text, presentations and spreadsheets (content.xml) to
// Markdown. Declared repeats of rows, cells and spaces are capped and every
// cell draws on the extraction's budget, so a small file cannot multiply
// into an enormous text.

#include <algorithm>

#include "corvane/documents/office_package.h"
#include "corvane/documents/office_readers.h"
#include "text_util.h"

namespace corvane::documents::OpenDocumentMarkdown {

namespace {

// Limits on how far one table can grow: what a single repeat attribute counts for, the rows in a
// table and the cells in a row. They apply even when there is no budget.
constexpr long kMaxRepeat = 1000;
constexpr std::size_t kMaxRows = 100'000;
constexpr std::size_t kMaxRowCells = 16'384;

// Reads a repeat count. A missing or malformed value counts as 1, "+3" as 3 and "5000" as 1000. A
// plain "0" stays 0, so the element then adds nothing.
long repeatOf(const XmlElement& e, std::string_view name) {
  const auto v = e.attribute(name);
  if (!v || v->empty()) return 1;
  std::string_view s = *v;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return 1;
  long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 1;
    // Capping at each digit keeps a very long number from overflowing before the final limit is
    // applied.
    n = std::min<long>(n * 10 + (c - '0'), 1'000'000);
  }
  // A negative repeat is malformed: count the element once.
  if (negative) return 1;
  return std::min(n, kMaxRepeat);
}

// State of one conversion: the blocks written so far and whether the budget has run out. Once
// stopped is set it stays set, and the walking functions test it to unwind without reading
// further.
struct Walker {
  std::vector<MarkdownBlock> blocks;
  ExtractionBudget* budget = nullptr;
  bool stopped = false;

  // Both cut the text in which the budget runs out, so what was read before
  // that point stays; false once nothing more fits.
  bool admit(std::string& t) {
    // Without a budget nothing is limited, and stopped is never set.
    if (budget == nullptr) return true;
    if (stopped || !budget->takeTextPrefix(t)) stopped = true;
    return !stopped;
  }
  bool admitCell(std::string& t) {
    if (budget == nullptr) return true;
    // The order of the tests matters: after a stop the budget is not touched again, and a cell is
    // counted before its text is charged.
    if (stopped || !budget->takeCells() || !budget->takeTextPrefix(t)) stopped = true;
    return !stopped;
  }
};

void appendInlineText(const XmlElement::Child& node, std::string& out);

void appendChildren(const XmlElement& e, std::string& out) {
  for (const auto& c : e.children) appendInlineText(c, out);
}

// Appends the visible text of one node. Spaces, tabs and line breaks are elements of their own in
// OpenDocument, so they have to be turned back into characters here.
void appendInlineText(const XmlElement::Child& node, std::string& out) {
  if (!node.element) {
    out += node.text;
    return;
  }
  const XmlElement& e = *node.element;
  const std::string& n = e.localName;
  if (n == "s") {
    long count = 1;
    // The attribute gives the number of spaces and is 1 when missing or not wholly numeric. The
    // clamp also covers a number too large for strtol, which then returns its limit and ends up as
    // 1000.
    if (const auto c = e.attribute("c"); c && !c->empty()) {
      char* end = nullptr;
      const long v = std::strtol(c->c_str(), &end, 10);
      if (end == c->c_str() + c->size()) count = std::clamp<long>(v, 1, 1000);
    }
    out.append(static_cast<std::size_t>(count), ' ');
  } else if (n == "tab") {
    out.push_back('\t');
  } else if (n == "line-break") {
    out.push_back('\n');
  } else if (n == "note" || n == "annotation" || n == "annotation-end" || n == "tracked-changes" || n == "bookmark-ref") {
  } else {
    // Other elements, such as spans and links, only wrap text, so their contents are read in
    // place. The notes, annotations and tracked changes named above add nothing, which keeps their
    // text out of the running sentence.
    appendChildren(e, out);
  }
}

std::string inlineText(const XmlElement& e) {
  std::string out;
  appendChildren(e, out);
  return out;
}

// Returns the level as written, even when negative or huge; the caller has to limit it. Missing or
// malformed values count as 1.
long outlineLevel(const XmlElement& h) {
  const auto v = h.attribute("outline-level");
  if (!v || v->empty()) return 1;
  char* end = nullptr;
  const long n = std::strtol(v->c_str(), &end, 10);
  return end == v->c_str() + v->size() ? n : 1;
}

bool isHorizontalBlank(std::string_view t) { return text::trimBlanks(t).empty(); }

// Adds the rows of a table to the given list, expanding declared repeats. A cell "x" repeated
// three times in a row repeated twice gives two rows of three cells, and all six are charged to
// the budget. When the budget runs out it returns with the rows gathered so far.
void collectRows(const XmlElement& element, std::vector<std::vector<std::string>>& rows, Walker& w) {
  for (const auto* child : element.childElements()) {
    if (w.stopped) return;
    const std::string& n = child->localName;
    if (n == "table-header-rows" || n == "table-rows" || n == "table-row-group") {
      // Row groups can be nested and only bundle rows, so their rows go into the same list in
      // document order.
      collectRows(*child, rows, w);
    } else if (n == "table-row") {
      const long rowRepeat = repeatOf(*child, "number-rows-repeated");
      std::vector<std::string> row;
      for (const auto* cell : child->childElements()) {
        if (cell->localName != "table-cell" && cell->localName != "covered-table-cell") continue;
        const long repeat = repeatOf(*cell, "number-columns-repeated");
        std::string t;
        // A covered cell lies under a merged one. It adds empty text, because without it the cells
        // to its right would shift a column.
        if (cell->localName == "table-cell") {
          bool first = true;
          for (const auto* p : cell->childElements()) {
            if (p->localName != "p" && p->localName != "h") continue;
            // Paragraphs within a cell are kept apart by a line break, which the table rendering
            // later writes as <br>.
            if (!first) t.push_back('\n');
            t += inlineText(*p);
            first = false;
          }
        }
        // Repeated blank cells are the usual padding to the sheet's edge;
        // they are dropped below when trailing, so only count what stays.
        // A row never holds more than a sheet is wide; cells past that are
        // padding at best and a multiplication trick at worst.
        for (long i = 0; i < repeat && row.size() < kMaxRowCells; ++i) row.push_back(t);
      }
      while (!row.empty() && isHorizontalBlank(row.back())) row.pop_back();
      // A blank row is added once, whatever its repeat count, and costs no budget. Sheets often
      // declare a long run of them below the data.
      if (row.empty()) {
        if (rows.size() < kMaxRows) rows.emplace_back();
        continue;
      }
      // The budget is charged per repeated row rather than once per declared row, since each copy
      // adds to the output.
      for (long i = 0; i < rowRepeat && rows.size() < kMaxRows; ++i) {
        std::vector<std::string> kept;
        kept.reserve(row.size());
        for (const auto& c : row) {
          // Works on a copy, because admitCell may shorten the text and the next repeat needs the
          // whole row again.
          std::string t = c;
          if (!w.admitCell(t)) break;
          kept.push_back(std::move(t));
        }
        if (w.stopped) {
          // The cells admitted before the stop are kept as a shorter row, which the rendering
          // fills up with empty cells.
          if (!kept.empty()) rows.push_back(std::move(kept));
          return;
        }
        rows.push_back(std::move(kept));
      }
    }
  }
}

void walkText(const XmlElement& container, int depth, Walker& w);

// Writes the items of a list as blocks and goes one level deeper for each nested list.
void walkList(const XmlElement& list, int depth, Walker& w) {
  const std::string style = text::toLowerASCII(list.attribute("style-name").value_or(""));
  // Whether a list is numbered is derived from its style name alone: "Numbering_1" and "LNum1"
  // count as numbered, while "L1" becomes a bulleted list.
  const bool ordered = style.find("numbering") != std::string::npos ||
                       (text::startsWith(style, "l") && style.find("num") != std::string::npos);
  auto items = list.childElements("list-item");
  for (const auto* header : list.childElements("list-header")) items.push_back(header);
  // Counts from zero, as the rendering adds one. A nested list has its own counter and leaves this
  // one as it was.
  int index = 0;
  for (const auto* item : items) {
    for (const auto* child : item->childElements()) {
      if (w.stopped) return;
      if (child->localName == "p" || child->localName == "h") {
        std::string t = inlineText(*child);
        if (!w.admit(t)) return;
        w.blocks.push_back(MarkdownBlock::listItem(depth, ordered, index++, std::move(t)));
      } else if (child->localName == "list") {
        walkList(*child, depth + 1, w);
      }
    }
  }
}

// Turns the children of a container into blocks in document order. Elements not named here are
// passed over together with their contents.
void walkText(const XmlElement& container, int depth, Walker& w) {
  for (const auto* child : container.childElements()) {
    if (w.stopped) return;
    const std::string& n = child->localName;
    if (n == "h") {
      std::string t = inlineText(*child);
      if (!w.admit(t)) return;
      // The clamp makes the conversion from long to int harmless for any declared level; the
      // rendering then narrows it to 1 to 6.
      w.blocks.push_back(MarkdownBlock::heading(static_cast<int>(std::clamp<long>(outlineLevel(*child), -1000, 1000)), std::move(t)));
    } else if (n == "p") {
      std::string t = inlineText(*child);
      if (!w.admit(t)) return;
      // An empty paragraph shows nothing and costs no block.
      if (!text::trimWhite(t).empty()) w.blocks.push_back(MarkdownBlock::paragraph(std::move(t)));
    } else if (n == "list") {
      walkList(*child, depth, w);
    } else if (n == "table") {
      std::vector<std::vector<std::string>> rows;
      // If the budget stops within the table, the rows read so far are still added as a block
      // before the loop ends.
      collectRows(*child, rows, w);
      w.blocks.push_back(MarkdownBlock::table(std::move(rows)));
    } else if (n == "section" || n == "index-body" || n == "table-of-content" || n == "illustration-index" ||
               n == "alphabetical-index" || n == "bibliography") {
      // Sections and indexes are containers without a block of their own, so their contents are
      // read as if they stood here.
      walkText(*child, depth, w);
    }
  }
}

// Reads one object on a slide. Frames give text and tables, groups are opened recursively, and the
// listed drawing shapes give their text; other objects add nothing.
void walkShape(const XmlElement& e, Walker& w) {
  if (w.stopped) return;
  const std::string& n = e.localName;
  if (n == "frame") {
    const std::string cls = e.attribute("class").value_or("");
    // Page numbers, dates, headers and footers recur on slides and are not content.
    if (cls == "page-number" || cls == "footer" || cls == "date-time" || cls == "header") return;
    if (const auto* box = e.firstChild("text-box")) {
      if (cls == "title") {
        std::string t;
        bool first = true;
        // All paragraphs of a title become one heading, joined by spaces, so a title split over
        // lines does not turn into several headings.
        for (const auto* p : box->descendants("p")) {
          if (!first) t.push_back(' ');
          t += inlineText(*p);
          first = false;
        }
        if (!w.admit(t)) return;
        w.blocks.push_back(MarkdownBlock::heading(1, std::move(t)));
      } else {
        walkText(*box, 0, w);
      }
    }
    // Tables sit beside the text box in a frame, not within it, so they are looked for separately.
    for (const auto* table : e.childElements("table")) {
      std::vector<std::vector<std::string>> rows;
      collectRows(*table, rows, w);
      w.blocks.push_back(MarkdownBlock::table(std::move(rows)));
    }
  } else if (n == "g") {
    for (const auto* child : e.childElements()) walkShape(*child, w);
  } else if (n == "custom-shape" || n == "rect" || n == "ellipse") {
    walkText(e, 0, w);
  }
}

bool isLayoutFrame(const XmlElement& e) {
  if (e.localName != "frame") return false;
  const std::string cls = e.attribute("class").value_or("");
  return cls == "page-number" || cls == "footer" || cls == "date-time" || cls == "header";
}

// Collects paragraphs at any depth, in document order. A layout frame is skipped with all it
// contains. The pointers refer to the parsed document, which must outlive the list.
void collectNoteParagraphs(const XmlElement& e, std::vector<const XmlElement*>& out) {
  for (const auto* child : e.childElements()) {
    if (isLayoutFrame(*child)) continue;
    if (child->localName == "p") out.push_back(child);
    collectNoteParagraphs(*child, out);
  }
}

}  // namespace

// Converts content.xml to Markdown. Parsing and walking draw on the same budget, so a document
// that is costly to parse leaves less for its text. A missing content.xml, root or body is an
// error, even if the parse was cut short.
OfficeMarkdownResult convert(const ZipArchive& archive, ExtractionBudget* budget) {
  const auto* entry = archive.entry("content.xml");
  if (entry == nullptr) throw ZipFailure(ZipFailureKind::corrupt, "content.xml ontbreekt");
  const auto doc = xmlDocumentFromData(archive.data(*entry), budget);
  if (doc.root() == nullptr) throw ZipFailure(ZipFailureKind::corrupt, "XML zonder hoofdelement");
  const auto* body = doc.root()->firstChild("body");
  if (body == nullptr) throw ZipFailure(ZipFailureKind::corrupt, "geen documentinhoud");

  Walker w;
  w.budget = budget;
  // The element within the body decides the kind of document. If it is none of the three known
  // kinds, the body itself is walked as text.
  if (const auto* textBody = body->firstChild("text")) {
    walkText(*textBody, 0, w);
  } else if (const auto* presentation = body->firstChild("presentation")) {
    for (const auto* page : presentation->childElements("page")) {
      if (w.stopped) break;
      // A rule comes before each slide, including the first, so slides stay apart even without a
      // title.
      w.blocks.push_back(MarkdownBlock::rule());
      // The notes are also a child of the page, but walkShape ignores that element, so they are
      // not written twice.
      for (const auto* child : page->childElements()) walkShape(*child, w);
      if (const auto* notes = page->firstChild("notes")) {
        std::string note;
        // The notes page carries its own number, header and footer frames;
        // they are layout, not notes.
        std::vector<const XmlElement*> paragraphs;
        // The paragraphs of one slide's notes are joined into a single note block that follows the
        // slide's contents.
        collectNoteParagraphs(*notes, paragraphs);
        for (const auto* p : paragraphs) {
          const std::string t(text::trimBlanks(text::collapseWhite(inlineText(*p))));
          if (t.empty()) continue;
          if (!note.empty()) note += "\n";
          note += t;
        }
        if (!note.empty() && w.admit(note)) w.blocks.push_back(MarkdownBlock::note(std::move(note)));
      }
    }
  } else if (const auto* sheet = body->firstChild("spreadsheet")) {
    for (const auto* table : sheet->childElements("table")) {
      if (w.stopped) break;
      // Each sheet begins with a rule, as slides do.
      w.blocks.push_back(MarkdownBlock::rule());
      std::vector<std::vector<std::string>> rows;
      collectRows(*table, rows, w);
      w.blocks.push_back(MarkdownBlock::table(std::move(rows)));
    }
  } else {
    walkText(*body, 0, w);
  }

  OfficeMarkdownResult result;
  for (const auto& e : archive.entries()) {
    // Pictures are only counted here, by their extension; their bytes are not loaded into the
    // result.
    if (!text::startsWith(e.path, "Pictures/")) continue;
    const std::string last = e.path.substr(e.path.rfind('/') + 1);
    const std::size_t dot = last.rfind('.');
    if (dot != std::string::npos && OfficePackage::imageFileExtensions().count(text::toLowerASCII(last.substr(dot + 1))) > 0)
      ++result.imageCount;
  }
  result.markdown = OfficeMarkdown::render(w.blocks);
  // Either cause makes the text incomplete: the budget ran out during the walk, or the XML was cut
  // off while parsing.
  result.truncated = w.stopped || doc.truncated();
  return result;
}

}  // namespace corvane::documents::OpenDocumentMarkdown
