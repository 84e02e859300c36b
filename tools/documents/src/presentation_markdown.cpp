// PowerPoint presentations to Markdown: slides in presentation order, titles,
// text, numbered paragraphs, tables, speaker notes, charts and alternative
// texts of pictures.

#include <algorithm>
#include <map>

#include "corvane/documents/office_package.h"
#include "corvane/documents/office_readers.h"
#include "text_util.h"

namespace corvane::documents::PresentationMarkdown {

namespace {

// Converts a PowerPoint package into one Markdown text. The slide order comes from the
// presentation part; each slide is parsed and its shapes are walked into a list of blocks,
// followed by its speaker notes, and the list is rendered once at the end. Walk carries that list,
// the optional budget and the stopped flag through the recursion. Once stopped is set no further
// text is admitted, the slide loop ends and the result is marked truncated. Picture descriptions
// and charts are gathered apart from the blocks and come after the slides.
struct Walk {
  // This refers to the vector in convert, which adds its own rules and notes to it, so everything
  // lands in reading order.
  std::vector<MarkdownBlock>& blocks;
  ExtractionBudget* budget;
  bool stopped = false;

  // Cuts the text in which the budget runs out; false once nothing fits.
  bool admit(std::string& t) {
    if (budget == nullptr) return true;
    // The flag is never reset: after one refusal later texts are turned down without asking the
    // budget, even if they are short enough to fit.
    if (stopped || !budget->takeTextPrefix(t)) stopped = true;
    return !stopped;
  }
};

std::string paragraphText(const XmlElement& p) {
  std::string out;
  for (const auto* child : p.childElements()) {
    // Only direct children count: text runs and fields give their first t element, a break gives a
    // line feed, and paragraph properties give nothing.
    if (child->localName == "r" || child->localName == "fld") {
      if (const auto* t = child->firstChild("t")) t->appendText(out);
    } else if (child->localName == "br") {
      out.push_back('\n');
    }
  }
  return out;
}

// Slide attributes are small numbers: nine digits at the most.
std::optional<long> decimal(std::string_view s) { return text::decimal(s, 9); }

// Cells covered by a merged neighbour are left out, so a row can be shorter than the grid: a
// header across two columns gives one cell, not two.
bool isKeptCell(const XmlElement& tc) { return tc.attribute("hMerge") != "1" && tc.attribute("vMerge") != "1"; }

std::string cellText(const XmlElement& tc) {
  std::string out;
  if (const auto* body = tc.firstChild("txBody")) {
    for (const auto* p : body->childElements("p")) {
      const std::string t(text::trimWhite(text::collapseWhite(paragraphText(*p))));
      if (t.empty()) continue;
      if (!out.empty()) out += "\n";
      out += t;
    }
  }
  return out;
}

std::string placeholderType(const XmlElement& sp) {
  // A shape that is no placeholder and a placeholder without a type both give an empty string, and
  // walkShapes treats both as ordinary text.
  const auto* ph = sp.descendant({"nvSpPr", "nvPr", "ph"});
  return ph != nullptr ? ph->attribute("type").value_or("") : std::string();
}

void walkShapes(const XmlElement& container, Walk& walk) {
  for (const auto* child : container.childElements()) {
    // A nested call for a group can have set the flag, so it is tested again before each child.
    if (walk.stopped) return;
    const std::string& n = child->localName;
    if (n == "sp") {
      const std::string type = placeholderType(*child);
      // Slide number, date and footer placeholders are skipped.
      if (type == "sldNum" || type == "dt" || type == "ftr") continue;
      const auto* body = child->firstChild("txBody");
      if (body == nullptr) continue;
      const auto paragraphs = body->childElements("p");
      if (type == "title" || type == "ctrTitle") {
        std::string title;
        // The paragraphs of a title are joined by spaces into a single heading, and the budget is
        // asked once for the whole.
        for (std::size_t i = 0; i < paragraphs.size(); ++i) title += (i > 0 ? " " : "") + paragraphText(*paragraphs[i]);
        if (!walk.admit(title)) return;
        walk.blocks.push_back(MarkdownBlock::heading(1, std::move(title)));
        continue;
      }
      // Numbers count the numbered paragraphs of a run at each level, as
      // PowerPoint shows them; a plain paragraph ends the run and a
      // shallower item restarts the deeper levels.
      std::map<long, int> counters;
      for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        std::string t = paragraphText(*paragraphs[i]);
        if (!walk.admit(t)) return;
        const auto* pPr = paragraphs[i]->firstChild("pPr");
        // A missing or unreadable level counts as 0, the outermost.
        const long depth = pPr != nullptr ? decimal(pPr->attribute("lvl").value_or("")).value_or(0) : 0;
        if (pPr != nullptr && pPr->firstChild("buAutoNum") != nullptr) {
          // The index starts at 0. Items at levels 0, 1, 1, 0, 1 get 0, 0, 1, 1, 0: the second
          // item at level 0 erases the deeper counter, so level 1 starts again.
          const int index = counters[depth]++;
          counters.erase(counters.upper_bound(depth), counters.end());
          walk.blocks.push_back(MarkdownBlock::listItem(static_cast<int>(depth), true, index, std::move(t)));
        } else {
          // An empty paragraph also ends the numbering, although it adds no block.
          counters.clear();
          // An empty paragraph shows nothing and costs no block.
          if (!text::trimWhite(t).empty()) walk.blocks.push_back(MarkdownBlock::paragraph(std::move(t)));
        }
      }
    } else if (n == "grpSp") {
      walkShapes(*child, walk);
    } else if (n == "graphicFrame") {
      for (const auto* tbl : child->descendants("tbl")) {
        std::vector<std::vector<std::string>> rows;
        for (const auto* tr : tbl->childElements("tr")) {
          std::vector<std::string> row;
          for (const auto* tc : tr->childElements("tc")) {
            if (!isKeptCell(*tc)) continue;
            std::string t = cellText(*tc);
            // Each kept cell is charged as a cell and then for its text. If either is refused, the
            // row so far and the table are still added before the walk ends, so the cells already
            // read are not lost.
            if ((walk.budget != nullptr && !walk.budget->takeCells()) || !walk.admit(t)) {
              walk.stopped = true;
              break;
            }
            row.push_back(std::move(t));
          }
          rows.push_back(std::move(row));
          if (walk.stopped) break;
        }
        walk.blocks.push_back(MarkdownBlock::table(std::move(rows)));
        if (walk.stopped) return;
      }
    } else if (n == "AlternateContent") {
      // Only the first Choice is read. Fallback offers the same content in another form, and
      // reading both would repeat it.
      if (const auto* choice = child->firstChild("Choice")) walkShapes(*choice, walk);
    }
  }
}

bool isNotesBody(const XmlElement& sp) {
  const auto* ph = sp.descendant({"nvSpPr", "nvPr", "ph"});
  if (ph == nullptr) return false;
  const auto type = ph->attribute("type");
  // A notes page also holds placeholders such as the slide image and slide number; only those of
  // type body or without a type carry the speaker's text.
  return !type || type->empty() || *type == "body";
}

std::string notesText(const XmlElement& root) {
  const auto* tree = root.descendant({"cSld", "spTree"});
  if (tree == nullptr) return {};
  std::string out;
  for (const auto* sp : tree->descendants("sp")) {
    if (!isNotesBody(*sp)) continue;
    for (const auto* p : sp->descendants("p")) {
      const std::string raw = paragraphText(*p);
      // Trim white space but keep line ends.
      const auto isTrim = [](char32_t c) { return text::isBlank(c) || c == 0x0B || c == 0x0C || c == 0x85; };
      std::size_t b = 0;
      std::size_t e = raw.size();
      while (b < e) {
        std::size_t q = b;
        if (!isTrim(text::nextScalar(raw, q))) break;
        b = q;
      }
      while (e > b) {
        // Steps back over UTF-8 continuation bytes to the start of the scalar, so it is decoded
        // whole. For U+0085, stored as C2 85, s moves from 85 to C2 and both bytes are trimmed
        // together.
        std::size_t s = e - 1;
        while (s > b && (static_cast<unsigned char>(raw[s]) & 0xC0) == 0x80) --s;
        std::size_t q = s;
        if (!isTrim(text::nextScalar(raw, q))) break;
        e = s;
      }
      const std::string t = raw.substr(b, e - b);
      if (t.empty()) continue;
      if (!out.empty()) out += "\n";
      out += t;
    }
  }
  return out;
}

std::int64_t slideOrderKey(std::string_view path) {
  std::string digits;
  for (char c : path)
    if (c >= '0' && c <= '9') digits.push_back(c);
  // "ppt/slides/slide12.xml" gives 12, so slide 2 sorts before slide 10. Eighteen digits always
  // fit in 64 bits; longer numbers give 0 instead of making std::stoll throw.
  if (digits.empty() || digits.size() > 18) return 0;
  return std::stoll(digits);
}

// Gives nothing for malformed XML or a document without a root, so that one bad slide or note is
// passed over and the rest still converts.
std::optional<XmlDocument> tryParse(const core::Bytes& bytes, ExtractionBudget* budget = nullptr) {
  try {
    auto doc = xmlDocumentFromData(bytes, budget);
    if (doc.root() == nullptr) return std::nullopt;
    return doc;
  } catch (const XmlError&) {
    return std::nullopt;
  }
}

}  // namespace

OfficeMarkdownResult convert(const ZipArchive& archive, ExtractionBudget* budget) {
  const auto* entry = archive.entry("ppt/presentation.xml");
  // Without this part there is no presentation to convert, so its absence fails the whole
  // conversion, unlike a slide that does not parse.
  if (entry == nullptr) throw ZipFailure(ZipFailureKind::corrupt, "ppt/presentation.xml ontbreekt");
  const auto doc = xmlDocumentFromData(archive.data(*entry));
  if (doc.root() == nullptr) throw ZipFailure(ZipFailureKind::corrupt, "XML zonder hoofdelement");
  const auto rels = OfficePackage::relationships(archive, "ppt/presentation.xml");

  std::vector<std::string> slides;
  if (const auto* list = doc.root()->firstChild("sldIdLst")) {
    for (const auto* id : list->childElements("sldId")) {
      // A sldId carries both a plain id and a relationship id; the one with the r prefix leads to
      // the slide's path through rels.
      const auto rid = id->attribute("id", "r");
      if (!rid) continue;
      if (auto it = rels.find(*rid); it != rels.end() && archive.entry(it->second) != nullptr) slides.push_back(it->second);
    }
  }
  // If the list is missing or none of its entries leads to a part in the archive, the slide parts
  // are taken in the order of their numbers. The stable sort keeps archive order for equal keys.
  if (slides.empty()) {
    for (const auto& e : archive.entries())
      if (text::startsWith(e.path, "ppt/slides/slide") && text::endsWith(e.path, ".xml")) slides.push_back(e.path);
    std::stable_sort(slides.begin(), slides.end(),
                     [](const std::string& a, const std::string& b) { return slideOrderKey(a) < slideOrderKey(b); });
  }

  std::vector<MarkdownBlock> blocks;
  Walk walk{blocks, budget};
  std::vector<ImageDescription> descriptions;
  std::int64_t visuals = 0;
  bool cut = false;
  for (const auto& path : slides) {
    if (walk.stopped || cut) break;
    const auto* slideEntry = archive.entry(path);
    if (slideEntry == nullptr) continue;
    const auto slide = tryParse(archive.data(*slideEntry), budget);
    // A slide cut short by the element budget is the last one read.
    cut = budget != nullptr && budget->elementsExhausted();
    if (!slide) continue;
    const auto slideRels = OfficePackage::relationships(archive, path);
    // The rule goes in front of each parsed slide, the first one included.
    blocks.push_back(MarkdownBlock::rule());
    if (const auto* tree = slide->root()->descendant({"cSld", "spTree"})) walkShapes(*tree, walk);
    // Every picture counts as a visual, but only one with alternative text and a resolvable
    // embedded image gets a description.
    for (const auto* pic : slide->root()->descendants("pic")) {
      ++visuals;
      const auto cNvPr = pic->descendants("cNvPr");
      const std::string descr =
          cNvPr.empty() ? std::string() : std::string(text::trimWhite(cNvPr.front()->attribute("descr").value_or("")));
      if (descr.empty()) continue;
      const auto blips = pic->descendants("blip");
      if (blips.empty()) continue;
      const auto embed = blips.front()->attribute("embed");
      if (!embed) continue;
      // Only the file name is kept: "ppt/media/image3.png" becomes "image3.png". Without a slash
      // rfind gives npos, and adding 1 wraps to 0, which keeps the whole target.
      if (auto it = slideRels.find(*embed); it != slideRels.end())
        descriptions.push_back({it->second.substr(it->second.rfind('/') + 1), descr});
    }
    for (const auto* frame : slide->root()->descendants("graphicFrame")) {
      for (const auto* chart : frame->descendants("chart")) {
        const bool referenced = std::any_of(chart->attributes.begin(), chart->attributes.end(), [](const XmlAttribute& a) {
          return a.localName == "id" && text::startsWith(a.name, "r:") && !a.value.empty();
        });
        if (referenced) {
          // Leaving the loop here counts a frame once, however many chart references it holds.
          ++visuals;
          break;
        }
      }
    }
    for (const auto& [id, target] : slideRels) {
      if (target.find("notesSlides/") == std::string::npos) continue;
      const auto* notesEntry = archive.entry(target);
      if (notesEntry == nullptr) break;
      // A notes part that cannot be unpacked costs only the note, as the slide's own blocks are
      // already in the list.
      try {
        if (const auto notes = tryParse(archive.data(*notesEntry))) {
          std::string t = notesText(*notes->root());
          // Notes draw on the same text budget as the slides, so a long note can be the text that
          // ends the conversion.
          if (!t.empty() && walk.admit(t)) blocks.push_back(MarkdownBlock::note(std::move(t)));
        }
      } catch (const ZipFailure&) {
      }
      break;
    }
  }

  const auto media = OfficePackage::mediaEntries(archive, "ppt");
  const auto charts = OfficeCharts::tables(archive, "ppt");
  const std::string rendered = OfficeMarkdown::render(blocks);
  const std::string visual = OfficeMarkdown::visualSection(charts, descriptions);
  OfficeMarkdownResult result;
  std::string joined = rendered;
  if (!visual.empty()) joined += (joined.empty() ? "" : "\n\n") + visual;
  result.markdown = OfficeMarkdown::normalize(joined);
  // The larger count is used, not the sum, since a picture on a slide is usually also a media
  // entry. One image shown on three slides gives 3; one shown picture beside four media entries
  // and one chart table gives 5.
  result.imageCount = static_cast<int>(std::max<std::int64_t>(visuals, static_cast<std::int64_t>(media.size() + charts.size())));
  OfficeMarkdown::addPictures(result, archive, media);
  result.truncated = walk.stopped || cut;
  return result;
}

}  // namespace corvane::documents::PresentationMarkdown
