// Word documents (word/document.xml) to Markdown, with styles, numbering,
// tables, text boxes, charts and the pictures' alternative texts.

#include <algorithm>
#include <map>

#include "corvane/documents/office_package.h"
#include "corvane/documents/office_readers.h"
#include "text_util.h"

namespace corvane::documents::WordMarkdown {

namespace {

// Accepts null, so callers can pass the result of a child lookup straight in; a missing element
// and a missing attribute both give nothing.
std::optional<std::string> valueOf(const XmlElement* e) {
  if (e == nullptr) return std::nullopt;
  return e->attribute("val");
}

std::optional<long> decimal(std::string_view s) { return text::decimal(s, 12); }

struct NumberingProperties {
  std::optional<std::string> numId;
  std::optional<std::string> ilvl;
};

NumberingProperties numberingOf(const XmlElement& numPr) {
  return {valueOf(numPr.firstChild("numId")), valueOf(numPr.firstChild("ilvl"))};
}

// For parts the conversion can do without. A missing entry, an Error while reading or parsing, and
// a document without a root all give nothing, and the styles or numbering then stay empty. The
// main document does not go through here, because convert must fail without it.
std::optional<XmlDocument> readPart(const ZipArchive& archive, std::string_view path) {
  const auto* entry = archive.entry(path);
  if (entry == nullptr) return std::nullopt;
  try {
    auto doc = xmlDocumentFromData(archive.data(*entry));
    if (doc.root() == nullptr) return std::nullopt;
    return doc;
  } catch (const Error&) {
    return std::nullopt;
  }
}

// Reads the number after a heading name and caps it at the six Markdown levels: "heading 2" gives
// 2 and "heading 8" gives 6, while "heading 10" gives nothing. The limit of three characters keeps
// v small and refuses names such as "heading 1 char".
std::optional<int> levelAfter(std::string_view text, std::string_view prefix) {
  if (!text::startsWith(text, prefix)) return std::nullopt;
  const auto rest = text.substr(prefix.size());
  if (rest.empty() || rest.size() > 3) return std::nullopt;
  int v = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 9) return std::nullopt;
  return std::min(v, 6);
}

struct WordStyles {
  std::map<std::string, int> headingLevels;
  std::map<std::string, NumberingProperties> numberingProperties;

  // The name must already be in lower case; the id is compared as written. convertParagraph passes
  // an empty name for styles absent from the map, so then only the id decides.
  static std::optional<int> headingLevel(std::string_view id, std::string_view lowerName) {
    if (id == "Title" || lowerName == "title") return 1;
    if (auto l = levelAfter(lowerName, "heading ")) return l;
    if (auto l = levelAfter(lowerName, "kop ")) return l;
    if (text::startsWith(id, "Heading")) return levelAfter(id, "Heading");
    return std::nullopt;
  }

  // Collects heading levels and list settings by style id. Names and ids are tried first, outline
  // levels second, and list settings are then passed down from parent to child styles.
  static WordStyles read(const ZipArchive& archive) {
    WordStyles out;
    const auto doc = readPart(archive, "word/styles.xml");
    if (!doc) return out;
    std::vector<std::pair<std::string, std::string>> basedOn;
    std::vector<std::pair<std::string, int>> outlines;
    for (const auto* style : doc->root()->childElements("style")) {
      const auto type = style->attribute("type");
      const auto id = style->attribute("styleId");
      if (type != "paragraph" || !id) continue;
      const std::string name = text::toLowerASCII(valueOf(style->firstChild("name")).value_or(""));
      if (auto parent = valueOf(style->firstChild("basedOn"))) basedOn.emplace_back(*id, *parent);
      if (const auto* numPr = style->descendant({"pPr", "numPr"})) out.numberingProperties[*id] = numberingOf(*numPr);
      if (auto level = headingLevel(*id, name)) {
        out.headingLevels[*id] = *level;
        continue;
      }
      if (const auto v = valueOf(style->descendant({"pPr", "outlineLvl"}))) {
        if (auto n = decimal(*v); n && *n <= 8) outlines.emplace_back(*id, static_cast<int>(*n) + 1);
      }
    }
    // Outline levels are added last and with try_emplace, so they cannot replace a level taken
    // from a style's name or id. They count from 0, hence the 1 added above.
    for (const auto& [id, level] : outlines) out.headingLevels.try_emplace(id, level);
    // Follow basedOn chains until nothing changes (bounded by the number of
    // pairs, so a cycle cannot loop).
    for (std::size_t round = 0; round <= basedOn.size(); ++round) {
      bool changed = false;
      for (const auto& [id, parent] : basedOn) {
        // A style with its own numbering keeps it; only styles without any take the parent's. Say
        // C is based on B and B on A, which is numbered, with C listed first: round one fills B,
        // round two fills C, and round three changes nothing and stops.
        if (out.numberingProperties.count(id) > 0) continue;
        if (auto it = out.numberingProperties.find(parent); it != out.numberingProperties.end()) {
          out.numberingProperties[id] = it->second;
          changed = true;
        }
      }
      if (!changed) break;
    }
    return out;
  }
};

// Holds the list formats read from the package together with the running counters. The formats
// stay as read, while the counters change with each list item, so items must be passed in document
// order.
struct WordNumbering {
  // Number format by numId, then by level.
  std::map<std::string, std::map<long, std::string>> formats;
  // Items seen so far by numId, then by level; nextIndex fills it as the conversion goes on.
  std::map<std::string, std::map<long, int>> counters;

  static WordNumbering read(const ZipArchive& archive) {
    WordNumbering out;
    const auto doc = readPart(archive, "word/numbering.xml");
    if (!doc) return out;
    std::map<std::string, std::map<long, std::string>> abstracts;
    for (const auto* abstractNum : doc->root()->childElements("abstractNum")) {
      const auto id = abstractNum->attribute("abstractNumId");
      if (!id) continue;
      std::map<long, std::string> levels;
      for (const auto* lvl : abstractNum->childElements("lvl")) {
        const auto ilvl = lvl->attribute("ilvl");
        const auto n = ilvl ? decimal(*ilvl) : std::nullopt;
        if (!n) continue;
        levels[*n] = valueOf(lvl->firstChild("numFmt")).value_or("decimal");
      }
      abstracts[*id] = std::move(levels);
    }
    // A num element refers to an abstractNum by id, so all abstract definitions are gathered
    // before this loop resolves them.
    for (const auto* num : doc->root()->childElements("num")) {
      const auto numId = num->attribute("numId");
      const auto abstractId = valueOf(num->firstChild("abstractNumId"));
      if (!numId || !abstractId) continue;
      std::map<long, std::string> levels;
      // The levels are copied, so the overrides below affect this numId alone and not others that
      // share the abstract definition.
      if (auto it = abstracts.find(*abstractId); it != abstracts.end()) levels = it->second;
      for (const auto* override_ : num->childElements("lvlOverride")) {
        const auto ilvl = override_->attribute("ilvl");
        const auto n = ilvl ? decimal(*ilvl) : std::nullopt;
        if (!n) continue;
        if (auto fmt = valueOf(override_->descendant({"lvl", "numFmt"}))) levels[*n] = *fmt;
      }
      out.formats[*numId] = std::move(levels);
    }
    return out;
  }

  // An unknown numId or level counts as "decimal" and thus as ordered; only "bullet" and "none"
  // make an unordered item.
  bool isOrdered(const std::string& numId, long level) const {
    std::string format = "decimal";
    if (auto it = formats.find(numId); it != formats.end()) {
      if (auto l = it->second.find(level); l != it->second.end()) format = l->second;
    }
    return format != "bullet" && format != "none";
  }

  // Returns the zero-based position of the item and advances the counter, so call it once per
  // item. Items at levels 0, 1, 1, 0, 1 get 0, 0, 1, 1, 0.
  int nextIndex(const std::string& numId, long level) {
    auto& counts = counters[numId];
    const int c = counts[level];
    counts[level] = c + 1;
    // Drops the counters of deeper levels, so a nested list starts again at 0 under the next
    // parent item.
    counts.erase(counts.upper_bound(level), counts.end());
    return c;
  }
};

// State of one conversion, passed by reference through the walk over body, tables and cells. A
// null budget means no limit.
struct Context {
  WordStyles styles;
  WordNumbering numbering;
  std::vector<MarkdownBlock> blocks;
  ExtractionBudget* budget = nullptr;
  // Once set, it stays set: admit then refuses text without asking the budget, and the block and
  // row loops end early.
  bool stopped = false;

  // Counts the block's text against the budget, cutting the block in which
  // it runs out; false once nothing more fits.
  bool admit(std::string& text) {
    if (budget == nullptr) return true;
    if (stopped || !budget->takeTextPrefix(text)) stopped = true;
    return !stopped;
  }
};

// Gathers the visible text below a node in document order. Text is taken from "t" elements only,
// and elements not named here are searched in turn, so runs inside links or insertions are found.
// Deleted text, field instructions, properties, note references and Fallback copies are left out.
void appendRunText(const XmlElement& node, std::string& out, bool inTextBox) {
  for (const auto& child : node.children) {
    if (!child.element) continue;
    const XmlElement& e = *child.element;
    const std::string& n = e.localName;
    if (n == "t") {
      e.appendText(out);
    } else if (n == "tab" || n == "ptab") {
      out.push_back('\t');
    } else if (n == "br" || n == "cr") {
      out.push_back('\n');
    } else if (n == "noBreakHyphen") {
      text::appendUTF8(out, 0x2011);
    } else if (n == "softHyphen") {
    } else if (n == "sym") {
      const auto code = e.attribute("char");
      // At most eight hexadecimal digits are accepted, and the end check below refuses a value
      // with other characters in it. "2022" gives U+2022, while "20zz" adds nothing.
      if (!code || code->empty() || code->size() > 8) continue;
      char* end = nullptr;
      const unsigned long v = std::strtoul(code->c_str(), &end, 16);
      if (end != code->c_str() + code->size()) continue;
      if (v < 0x110000 && !(v >= 0xD800 && v <= 0xDFFF)) text::appendUTF8(out, static_cast<char32_t>(v));
    } else if (n == "del" || n == "delText" || n == "instrText" || n == "fldData" || n == "pPr" || n == "rPr" ||
               n == "Fallback" || n == "footnoteReference" || n == "endnoteReference" || n == "commentReference") {
    } else if (n == "txbxContent") {
      // Body paragraphs and cells pass false, because convert gathers text boxes separately and
      // their text would otherwise also turn up inside the surrounding paragraph.
      if (inTextBox) appendRunText(e, out, true);
    } else {
      appendRunText(e, out, inTextBox);
    }
  }
}

// The trimmed view points into the temporary from collapseWhite, so it has to be copied into a
// string within this same expression.
std::string collapsed(std::string_view s) { return std::string(text::trimBlanks(text::collapseWhite(s))); }

// Declared ahead because cellText and tableRows call each other for tables nested in cells.
std::vector<std::vector<std::string>> tableRows(const XmlElement& table, Context& context);

std::string cellText(const XmlElement& cell, Context& context) {
  std::vector<std::string> pieces;
  for (const auto* child : cell.childElements()) {
    if (child->localName == "p") {
      std::string run;
      appendRunText(*child, run, false);
      pieces.push_back(collapsed(run));
    } else if (child->localName == "tbl") {
      // A nested table is flattened: each of its rows becomes one line, with the cells separated
      // by a space. A row of "a" and "b" gives "a b".
      for (const auto& row : tableRows(*child, context)) {
        std::string joined;
        for (std::size_t i = 0; i < row.size(); ++i) joined += (i > 0 ? " " : "") + row[i];
        pieces.push_back(joined);
      }
    }
  }
  std::string out;
  for (const auto& p : pieces) {
    if (p.empty()) continue;
    if (!out.empty()) out += "\n";
    out += p;
  }
  return out;
}

std::vector<std::vector<std::string>> tableRows(const XmlElement& table, Context& context) {
  std::vector<std::vector<std::string>> rows;
  for (const auto* tr : table.childElements("tr")) {
    if (context.stopped) break;
    std::vector<std::string> cells;
    for (const auto* child : tr->childElements()) {
      std::vector<const XmlElement*> tcs;
      if (child->localName == "tc") {
        tcs.push_back(child);
      } else if (child->localName == "sdt") {
        // A content control can wrap cells inside a row; its cells are read as if they stood in
        // the row directly.
        if (const auto* content = child->firstChild("sdtContent")) tcs = content->childElements("tc");
      }
      for (const auto* tc : tcs) {
        std::string t = cellText(*tc, context);
        // A refused cell sets the flag first, so admit refuses the text as well and the cell is
        // dropped. The cells already taken still go out as a last, shorter row.
        if (context.budget != nullptr && !context.budget->takeCells()) context.stopped = true;
        if (!context.admit(t)) break;
        cells.push_back(std::move(t));
      }
      if (context.stopped) break;
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Turns a paragraph into a heading, a list item or plain text, in that order of preference. Its
// text is charged to the budget before the kind is known, and a refused paragraph leaves no block.
void convertParagraph(const XmlElement& p, Context& context) {
  std::string t;
  appendRunText(p, t, false);
  if (!context.admit(t)) return;
  const XmlElement* pPr = p.firstChild("pPr");
  const auto styleId = pPr != nullptr ? valueOf(pPr->firstChild("pStyle")) : std::nullopt;
  const auto outline = pPr != nullptr ? valueOf(pPr->firstChild("outlineLvl")) : std::nullopt;
  std::optional<int> level;
  if (styleId) {
    if (auto it = context.styles.headingLevels.find(*styleId); it != context.styles.headingLevels.end()) {
      level = it->second;
    } else {
      level = WordStyles::headingLevel(*styleId, "");
    }
  }
  if (!level && outline && !outline->empty()) {
    // Outline level 9 stands for body text in Word and makes no heading. The others are capped for
    // Markdown: 0 gives level 1, and 5 to 8 give level 6.
    if (auto n = decimal(*outline); n && *n <= 8) level = static_cast<int>(std::min<long>(*n, 5)) + 1;
  }
  // A heading returns before the numbering is looked at, so a numbered heading does not advance a
  // list counter.
  if (level) {
    context.blocks.push_back(MarkdownBlock::heading(*level, std::move(t)));
    return;
  }
  std::optional<NumberingProperties> numPr;
  // The paragraph's own numPr replaces the style's entirely. Word writes numId 0 to switch off a
  // list that comes from the style, and the test below then treats the paragraph as plain text.
  if (const XmlElement* own = pPr != nullptr ? pPr->firstChild("numPr") : nullptr) {
    numPr = numberingOf(*own);
  } else if (styleId) {
    if (auto it = context.styles.numberingProperties.find(*styleId); it != context.styles.numberingProperties.end())
      numPr = it->second;
  }
  if (!numPr || !numPr->numId || *numPr->numId == "0") {
    // An empty paragraph shows nothing; left out, a part of millions of them
    // costs no block each.
    if (!text::trimWhite(t).empty()) context.blocks.push_back(MarkdownBlock::paragraph(std::move(t)));
    return;
  }
  // A missing or unreadable level counts as the outermost one, 0.
  const long ilvl = decimal(numPr->ilvl.value_or("0")).value_or(0);
  const bool ordered = context.numbering.isOrdered(*numPr->numId, ilvl);
  const int index = context.numbering.nextIndex(*numPr->numId, ilvl);
  context.blocks.push_back(MarkdownBlock::listItem(static_cast<int>(ilvl), ordered, index, std::move(t)));
}

// Adds blocks in document order and looks through wrappers to the paragraphs and tables inside
// them. Other elements are passed over.
void walkBlocks(const XmlElement& container, Context& context) {
  for (const auto* child : container.childElements()) {
    if (context.stopped) return;
    const std::string& n = child->localName;
    if (n == "p") {
      convertParagraph(*child, context);
    } else if (n == "tbl") {
      context.blocks.push_back(MarkdownBlock::table(tableRows(*child, context)));
    } else if (n == "sdt") {
      if (const auto* content = child->firstChild("sdtContent")) walkBlocks(*content, context);
    } else if (n == "customXml" || n == "smartTag" || n == "ins") {
      walkBlocks(*child, context);
    } else if (n == "AlternateContent") {
      // Choice and Fallback hold the same content in two forms, so only one of them is walked;
      // otherwise the text would appear twice.
      if (const auto* choice = child->firstChild("Choice")) {
        walkBlocks(*choice, context);
      } else if (const auto* fallback = child->firstChild("Fallback")) {
        walkBlocks(*fallback, context);
      }
    }
  }
}

// Elements below `root` with the local name, each with whether a Fallback
// lies on its way up.
void collectOutsideFallback(const XmlElement& e, std::string_view named, bool inFallback,
                            std::vector<std::pair<const XmlElement*, bool>>& out) {
  for (const auto& c : e.children) {
    if (!c.element) continue;
    const bool below = inFallback || c.element->localName == "Fallback";
    if (c.element->localName == named) out.emplace_back(c.element.get(), inFallback);
    collectOutsideFallback(*c.element, named, below, out);
  }
}

}  // namespace

OfficeMarkdownResult convert(const ZipArchive& archive, ExtractionBudget* budget) {
  // The main part is required: a missing entry, root or body throws, unlike missing styles or
  // numbering.
  const auto* entry = archive.entry("word/document.xml");
  if (entry == nullptr) throw ZipFailure(ZipFailureKind::corrupt, "word/document.xml ontbreekt");
  const auto doc = xmlDocumentFromData(archive.data(*entry), budget);
  if (doc.root() == nullptr) throw ZipFailure(ZipFailureKind::corrupt, "XML zonder hoofdelement");
  const XmlElement* body = doc.root()->firstChild("body");
  if (body == nullptr) throw ZipFailure(ZipFailureKind::corrupt, "geen documentinhoud");

  Context context;
  // Styles and numbering must be in place before walkBlocks, because convertParagraph looks them
  // up for each paragraph.
  context.styles = WordStyles::read(archive);
  context.numbering = WordNumbering::read(archive);
  context.budget = budget;
  const auto relationships = OfficePackage::relationships(archive, "word/document.xml");
  walkBlocks(*body, context);

  // Text boxes, one copy of each alternate-content pair.
  std::vector<std::pair<const XmlElement*, bool>> boxes;
  // The collected pointers refer to elements owned by doc, which therefore has to outlive them.
  collectOutsideFallback(*body, "txbxContent", false, boxes);
  std::vector<std::string> kept;
  for (const auto& [box, inFallback] : boxes) {
    if (inFallback) continue;
    std::string boxText;
    for (const auto* p : box->descendants("p")) {
      std::string run;
      appendRunText(*p, run, true);
      const std::string c = collapsed(run);
      if (c.empty()) continue;
      if (!boxText.empty()) boxText += "\n";
      boxText += c;
    }
    // Only a repeat of the box kept just before is dropped; equal boxes further apart both remain.
    if (boxText.empty() || (!kept.empty() && kept.back() == boxText)) continue;
    if (!context.admit(boxText)) break;
    kept.push_back(std::move(boxText));
  }
  std::string boxes_;
  for (std::size_t i = 0; i < kept.size(); ++i) boxes_ += (i > 0 ? "\n\n" : "") + kept[i];
  const std::string textBoxText(text::trimWhite(boxes_));

  // Drawings and their alternative texts.
  int drawingCount = 0;
  std::vector<ImageDescription> descriptions;
  std::vector<std::pair<const XmlElement*, bool>> drawings;
  collectOutsideFallback(*body, "drawing", false, drawings);
  collectOutsideFallback(*body, "pict", false, drawings);
  for (const auto& [drawing, inFallback] : drawings) {
    if (inFallback) continue;
    // Counted before the checks below, so a drawing without alternative text still adds to the
    // image count.
    ++drawingCount;
    const auto docPrs = drawing->descendants("docPr");
    if (docPrs.empty()) continue;
    const auto descr = docPrs.front()->attribute("descr");
    if (!descr) continue;
    const std::string description(text::trimWhite(*descr));
    if (description.empty()) continue;
    const auto blips = drawing->descendants("blip");
    if (blips.empty()) continue;
    const auto embed = blips.front()->attribute("embed");
    if (!embed) continue;
    const auto it = relationships.find(*embed);
    if (it == relationships.end()) continue;
    // Keeps only the file name of the target: "media/image1.png" gives "image1.png". Without a
    // slash, rfind returns npos, adding 1 wraps to 0, and the whole target is kept.
    descriptions.push_back({it->second.substr(it->second.rfind('/') + 1), description});
  }

  const auto media = OfficePackage::mediaEntries(archive, "word");
  const auto charts = OfficeCharts::tables(archive, "word");
  const std::string bodyText = OfficeMarkdown::render(context.blocks);
  std::string textBoxSection;
  // Box text that already stands literally in the rendered body is not repeated in a section of
  // its own.
  if (!textBoxText.empty() && bodyText.find(textBoxText) == std::string::npos)
    textBoxSection = "## Tekst uit Word-tekstvakken\n\n" + OfficeMarkdown::normalize(textBoxText);
  const std::string visual = OfficeMarkdown::visualSection(charts, descriptions);

  OfficeMarkdownResult result;
  std::string joined;
  // Empty sections are skipped, so no stray blank lines appear between the others.
  for (const std::string* part : std::initializer_list<const std::string*>{&bodyText, &textBoxSection, &visual}) {
    if (part->empty()) continue;
    if (!joined.empty()) joined += "\n\n";
    joined += *part;
  }
  result.markdown = OfficeMarkdown::normalize(joined);
  // A picture can show up both as a drawing and as a media file, so the larger count is taken and
  // not the sum. Two drawings with three media files and one chart give 4.
  result.imageCount = std::max(drawingCount, static_cast<int>(media.size() + charts.size()));
  OfficeMarkdown::addPictures(result, archive, media);
  // Text can be lost in two places: when the budget stops the walk, or earlier, when the XML
  // itself was cut while parsing.
  result.truncated = context.stopped || doc.truncated();
  return result;
}

}  // namespace corvane::documents::WordMarkdown
