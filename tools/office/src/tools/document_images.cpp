// Pictures placed into Word documents and slides, and the slide's text boxes
// narrowed (and grown) to make room for a picture on the right.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "corvane/office/tools/office_document_check.h"
#include "corvane/office/tools/office_document_editor.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/document_block.h"
#include "package/ooxml_names.h"

namespace corvane::office {

namespace {

using detail::kWordMain;
using detail::kWordDrawing;
// These three URIs are identifiers that Office compares literally, so a changed character would
// make the new markup or relationship unrecognisable.
constexpr std::string_view kPicture = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr std::string_view kPresentation = "http://schemas.openxmlformats.org/presentationml/2006/main";
constexpr std::string_view kImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Halves round away from zero, so 2.5 becomes 3. Sizes are rounded as soon as they are computed,
// which keeps later sums such as y + h on whole units.
double nearest(double value) { return std::round(value); }

// The cast to an integer matters: std::to_string on a double would write six decimals, and these
// coordinates are written as whole numbers.
std::string whole(double value) { return std::to_string(static_cast<std::int64_t>(nearest(value))); }

// The text must be a number up to its last character: "12700" gives 12700, while "12pt", "",
// infinity and NaN give nullopt. Callers choose their own fallback.
std::optional<double> decimal(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  if (end == text->c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Stricter than decimal(): "7" is accepted and "7.0" is not, because parsing stops at the point.
std::optional<std::int64_t> integerText(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would make a
  // good number look out of range.
  errno = 0;
  const long long value = std::strtoll(text->c_str(), &end, 10);
  if (end == text->c_str() || *end != '\0' || errno != 0) return std::nullopt;
  return value;
}

// A null pointer becomes empty text, so a missing part takes the same path through the parser as
// an unreadable one.
XmlDocument parseOrRefuse(const std::string* bytes) {
  // XmlDocument::parse refuses with "Ongeldige XML in het document.".
  return XmlDocument::parse(bytes != nullptr ? std::string_view(*bytes) : std::string_view());
}

// The cut comes before the escaping. That way 500 counts characters of the description itself, and
// an entity such as &amp; cannot be cut in half.
std::string alternativeText(const OfficeImage& image) { return xmlEscaped(graphemePrefix(image.description, 500)); }

}  // namespace

// Makes sure the package declares a content type for this extension. The given extension is
// compared with lower-cased entries, so it must itself be lower case to match. Any extension other
// than "png" is declared as JPEG.
void OfficeDocumentEditor::ensureImageContentType(ZipPackage& package, const std::string& extension) {
  const std::string* bytes = package.data("[Content_Types].xml");
  if (bytes == nullptr) return;
  XmlDocument types = XmlDocument::parse(*bytes);
  XmlNode* root = types.root();
  if (root == nullptr) return;
  for (XmlNode* child : xmlChildElements(root)) {
    if (xmlLocalName(child) != "Default") continue;
    std::string given = xmlAttribute(child, "Extension").value_or("");
    // Extensions in the content types part are case-insensitive, so an existing "PNG" entry
    // already covers "png" and a second one would be a duplicate. The unsigned cast keeps tolower
    // defined for bytes above 127.
    for (auto& c : given) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (given == extension) return;
  }
  XmlNode* entry = xmlElementLike("Default", root);
  xmlSetAttribute(entry, "Extension", extension);
  xmlSetAttribute(entry, "ContentType", extension == "png" ? "image/png" : "image/jpeg");
  const auto children = xmlChildNodes(root);
  // The new entry goes ahead of the present child nodes. An empty root has no front(), hence the
  // null reference node.
  xmlInsertChild(root, entry, children.empty() ? nullptr : children.front());
  package.setEntry("[Content_Types].xml", types.serialized());
}

// Stores the picture and links it to the source part in three steps: the media entry, its content
// type, and a relationship. The returned id is what the caller must write into r:embed; without
// that reference the picture is in the package but not shown. The source part itself is left to
// the caller to write.
std::string OfficeDocumentEditor::addImagePart(ZipPackage& package, const std::string& source,
                                               const std::string& mediaFolder, const OfficeImage& image) {
  std::string media;
  // Takes the first free number, so an existing picture is not overwritten: with 1 and 2 present
  // for this extension, the new one becomes 3. The extension is part of the name, so a PNG and a
  // JPEG may share a number.
  for (int n = 1;; ++n) {
    media = mediaFolder + "/velmora-image-" + std::to_string(n) + "." + image.fileExtension;
    if (!package.contains(media)) break;
  }
  package.setEntry(media, image.data);
  ensureImageContentType(package, image.fileExtension);
  const std::string relationshipsPart = relationshipsPartPath(source);
  const std::string* existing = package.data(relationshipsPart);
  // A source part without relationships has no such part yet, so an empty root is the starting
  // point and the steps below stay the same.
  const std::string empty = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"" +
                            std::string(xmlns::packageRelationships) + "\"/>";
  XmlDocument relationships = XmlDocument::parse(existing != nullptr ? *existing : empty);
  XmlNode* root = relationships.root();
  if (root == nullptr) throw ToolsOfficeError("Ongeldige relaties in " + source + ".");
  std::vector<std::string> ids;
  for (XmlNode* child : xmlChildElements(root)) ids.push_back(xmlAttribute(child, "Id").value_or(""));
  std::string id;
  // Ids must be unique within one relationships part. If rIdAiImage1 is taken by an earlier
  // insertion, the loop settles on rIdAiImage2.
  for (int k = 1;; ++k) {
    id = "rIdAiImage" + std::to_string(k);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) break;
  }
  XmlNode* relationship = xmlElementLike("Relationship", root);
  xmlSetAttribute(relationship, "Id", id);
  xmlSetAttribute(relationship, "Type", kImageType);
  // Internal targets are resolved against the source part, so the package path of the media entry
  // is converted first.
  xmlSetAttribute(relationship, "Target", relativePartTarget(source, media));
  xmlInsertChild(root, relationship);
  package.setEntry(relationshipsPart, relationships.serialized());
  return id;
}

// Returns one more than the highest numeric id among the named elements under root: ids 1, 4 and 7
// give 8, and no usable id gives 1. Gaps are not filled and non-numeric ids are skipped. Call it
// again for each new drawing, after the previous one has been inserted.
std::int64_t OfficeDocumentEditor::nextDrawingID(const XmlNode* root, std::string_view ns, std::string_view localName) {
  std::int64_t highest = 0;
  bool any = false;
  for (const XmlNode* element : xmlDescendants(root, localName, ns)) {
    if (const auto id = integerText(xmlAttribute(element, "id"))) {
      highest = any ? std::max(highest, *id) : *id;
      any = true;
    }
  }
  return any ? highest + 1 : 1;
}

// Reads a page measure in twips, a twentieth of a point. A missing element, a missing or
// unreadable attribute and a value that is not positive all give the fallback, so callers need no
// null checks.
double OfficeDocumentEditor::twipsAttribute(const XmlNode* element, std::string_view name, double fallback) {
  if (element == nullptr) return fallback;
  const auto value = decimal(xmlAttributeNS(element, name, kWordMain, "w:" + std::string(name)));
  return value && *value > 0 ? *value : fallback;
}

// Places the picture in a centred paragraph of its own, after the first paragraph containing
// afterText, or towards the end of the body when no text is given. The anchor is looked up before
// addImagePart, so text that is not found leaves the package unchanged.
void OfficeDocumentEditor::insertWordImage(ZipPackage& package, const OfficeImage& image,
                                           const std::optional<std::string>& afterText, std::string_view size) {
  const std::string* bytes = package.data("word/document.xml");
  if (bytes == nullptr) throw ToolsOfficeError("Word-document zonder inhoud.");
  XmlDocument document = XmlDocument::parse(*bytes);
  XmlNode* root = document.root();
  XmlNode* body = root != nullptr ? xmlFirstChild(root, "body", kWordMain) : nullptr;
  if (body == nullptr) throw ToolsOfficeError("Word-document zonder inhoud.");

  XmlNode* anchor = nullptr;
  if (afterText) {
    // The search covers nested paragraphs too, such as those in table cells. The text has to lie
    // within one paragraph, but may be spread over several runs.
    for (XmlNode* paragraph : xmlDescendants(body, "p", kWordMain)) {
      if (xmlTextRuns(paragraph, kWordMain).find(*afterText) != std::string::npos) {
        anchor = paragraph;
        break;
      }
    }
    if (anchor == nullptr)
      throw ToolsOfficeError("Tekst \"" + *afterText +
                             "\" niet gevonden; de afbeelding is niet geplaatst. Er is geen bestand opgeslagen.");
  }
  // The first section found supplies the page measures, and may also mark the insertion point
  // further down.
  const auto sections = xmlDescendants(body, "sectPr", kWordMain);
  XmlNode* section = sections.empty() ? nullptr : sections.front();
  XmlNode* pageSize = section != nullptr ? xmlFirstChild(section, "pgSz", kWordMain) : nullptr;
  XmlNode* margins = section != nullptr ? xmlFirstChild(section, "pgMar", kWordMain) : nullptr;
  // The fallbacks describe an A4 page of 11906 by 16838 twips with margins of 1440 twips, which is
  // one inch.
  const double pageWidth = twipsAttribute(pageSize, "w", 11906);
  const double pageHeight = twipsAttribute(pageSize, "h", 16838);
  const double left = twipsAttribute(margins, "left", 1440);
  const double right = twipsAttribute(margins, "right", 1440);
  const double top = twipsAttribute(margins, "top", 1440);
  const double bottom = twipsAttribute(margins, "bottom", 1440);
  // Share of the text width; a size other than "small" or "large" gets the middle value 0.65.
  const double factor = size == "small" ? 0.35 : size == "large" ? 1.0 : 0.65;
  // One twip is 635 EMU, the unit of drawing sizes. On the fallback page the text width is 11906 -
  // 2880 = 9026 twips, so "large" gives 9026 * 635 = 5731510 EMU. The height follows from the
  // pixel ratio, so image.width must not be zero.
  double cx = nearest((pageWidth - left - right) * 635 * factor);
  double cy = nearest(cx * static_cast<double>(image.height) / static_cast<double>(image.width));
  const double maximum = nearest((pageHeight - top - bottom) * 635 * 0.5);
  // A tall picture is limited to half the usable height, and its width shrinks by the same ratio.
  // On the fallback page the limit is 13958 * 635 / 2 = 4431665, so a square picture at "large"
  // goes from 5731510 to 4431665 on both sides.
  if (maximum < cy) {
    cx = nearest(maximum * cx / cy);
    cy = maximum;
  }

  const std::string id = addImagePart(package, "word/document.xml", "word/media", image);
  const std::string drawing = std::to_string(nextDrawingID(root, kWordDrawing, "docPr"));
  const std::string name = "Afbeelding " + drawing;
  const std::string descr = alternativeText(image);
  // The same extent string goes into wp:extent and a:ext, so the space reserved in the text and
  // the drawn picture have equal size.
  const std::string extent = "cx=\"" + whole(cx) + "\" cy=\"" + whole(cy) + "\"";
  const std::string names = "id=\"" + drawing + "\" name=\"" + name + "\" descr=\"" + descr + "\"";
  // The fragment is parsed on its own, so it must declare each prefix it uses. The description is
  // the free text in it and has already been escaped for use in an attribute.
  const std::string fragment =
      "<w:p xmlns:w=\"" + std::string(kWordMain) + "\" xmlns:wp=\"" + std::string(kWordDrawing) + "\" xmlns:a=\"" +
      std::string(xmlns::drawingMain) + "\" xmlns:pic=\"" + std::string(kPicture) + "\" xmlns:r=\"" +
      std::string(xmlns::officeRelationships) +
      "\"><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:drawing>"
      "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent " + extent + "/><wp:docPr " + names +
      "/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
      "<a:graphic><a:graphicData uri=\"" + std::string(kPicture) + "\"><pic:pic><pic:nvPicPr><pic:cNvPr " + names +
      "/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + id +
      "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " +
      extent + "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
      "</a:graphic></wp:inline></w:drawing></w:r></w:p>";
  const XmlDocument built = xmlParseElement(fragment);
  // The parsed fragment belongs to another document, so a copy is made for this one before it is
  // linked into the tree.
  XmlNode* paragraph = xmlCopyInto(built.root(), root);
  if (paragraph == nullptr) throw ToolsOfficeError("Ongeldige XML.");
  // Inserting before the anchor's next sibling puts the picture directly after the anchor, within
  // the same parent. An anchor in a table cell therefore keeps the picture in that cell.
  if (anchor != nullptr && xmlParent(anchor) != nullptr) {
    xmlInsertChild(xmlParent(anchor), paragraph, xmlNextSibling(anchor));
  } else if (section != nullptr && xmlParent(section) == body) {
    xmlInsertChild(body, paragraph, section);
  } else {
    xmlInsertChild(body, paragraph);
  }
  package.setEntry("word/document.xml", document.serialized());
}

// Translates a slide number, counted from 1, into a part name. The order comes from the slide list
// in the presentation, not from file names: slide 2 may well be stored as slide7.xml. A number
// outside the list, or a listed part absent from the package, gives an error with the number of
// slides.
std::string OfficeDocumentEditor::slidePartName(const ZipPackage& package, std::int64_t slide) {
  const std::string* bytes = package.data("ppt/presentation.xml");
  if (bytes == nullptr) throw ToolsOfficeError("Ongeldige Office-documentstructuur.");
  XmlDocument presentation = XmlDocument::parse(*bytes);
  if (presentation.root() == nullptr) throw ToolsOfficeError("Ongeldige Office-documentstructuur.");
  std::map<std::string, std::string> targets;
  for (const Relationship& relationship : packageRelationships(package, "ppt/presentation.xml"))
    targets.emplace(relationship.id, relationship.target);
  std::vector<std::string> order;
  for (const XmlNode* entry : xmlDescendants(presentation.root(), "sldId", kPresentation)) {
    // The slide entry has a plain numeric id as well; the one in the relationships namespace is
    // the one that leads to the part.
    const auto id = xmlAttributeNS(entry, "id", xmlns::officeRelationships, "r:id");
    if (!id) continue;
    const auto target = targets.find(*id);
    if (target == targets.end()) continue;
    order.push_back(resolvePartTarget(target->second, "ppt/presentation.xml"));
  }
  // The range is tested first, because the index slide - 1 is valid only for 1 up to the size of
  // the list.
  if (slide >= 1 && slide <= static_cast<std::int64_t>(order.size()) &&
      package.contains(order[static_cast<std::size_t>(slide - 1)]))
    return order[static_cast<std::size_t>(slide - 1)];
  throw ToolsOfficeError("Dia " + std::to_string(slide) + " bestaat niet (de presentatie heeft " +
                         std::to_string(order.size()) + " dia’s). Er is geen bestand opgeslagen.");
}

// Fits the picture into a band on the right of the slide and makes the text give way. The reflow
// and the new picture change the same parsed tree, which is serialized once at the end, so both
// reach the package together.
void OfficeDocumentEditor::insertSlideImage(ZipPackage& package, const OfficeImage& image, std::int64_t slide) {
  const std::string part = slidePartName(package, slide);
  // Fallback slide size in EMU, 13.333 by 7.5 inches. Width and height are replaced separately,
  // each by a positive value from the presentation.
  double W = 12192000, H = 6858000;
  {
    XmlDocument presentation = parseOrRefuse(package.data("ppt/presentation.xml"));
    const auto sizes = xmlDescendants(presentation.root(), "sldSz", kPresentation);
    if (!sizes.empty()) {
      const auto cx = decimal(xmlAttribute(sizes.front(), "cx"));
      const auto cy = decimal(xmlAttribute(sizes.front(), "cy"));
      if (cx && *cx > 0) W = *cx;
      if (cy && *cy > 0) H = *cy;
    }
  }
  XmlDocument document = parseOrRefuse(package.data(part));
  XmlNode* root = document.root();
  const auto trees = root != nullptr ? xmlDescendants(root, "spTree", kPresentation) : std::vector<XmlNode*>{};
  if (trees.empty()) throw ToolsOfficeError("Dia zonder inhoud.");
  XmlNode* tree = trees.front();

  // The band ends 457200 EMU, half an inch, from the right edge. On the fallback size it runs from
  // 6827520 to 11734800 across and from 1597914 to 6035040 down, so it measures 4907280 by
  // 4437126.
  const double right = W - 457200;
  const double left = nearest(W * 0.56);
  const double top = nearest(H * 0.233);
  const double bottom = nearest(H * 0.88);
  const double bandWidth = right - left;
  const double bandHeight = bottom - top;
  // EMU per pixel, and the smaller ratio makes the whole picture fit. For 1000 by 500 pixels in
  // the fallback band the ratios are 4907.28 and 8874.252, so the picture becomes 4907280 by
  // 2453640. Small pictures are enlarged in the same way.
  const double scale = std::min(bandWidth / static_cast<double>(image.width),
                                bandHeight / static_cast<double>(image.height));
  const double w = nearest(scale * static_cast<double>(image.width));
  const double h = nearest(scale * static_cast<double>(image.height));
  // The picture is aligned to the right of the band, so a narrow one leaves more width for text.
  // Vertically it is centred: in the example above y is 1597914 + 991743 = 2589657.
  const double x = right - w;
  const double y = top + nearest((bandHeight - h) * 0.5);
  // Text must stop 274320 EMU, 0.3 inch, left of the picture. Boxes that start in the lowest tenth
  // of the slide are left alone.
  reflowTextBoxes(tree, x - 274320, y, y + h, nearest(H * 0.9));

  const std::string id = addImagePart(package, part, "ppt/media", image);
  const std::string drawing = std::to_string(nextDrawingID(root, kPresentation, "cNvPr"));
  const std::string fragment =
      "<p:pic xmlns:p=\"" + std::string(kPresentation) + "\" xmlns:a=\"" + std::string(xmlns::drawingMain) +
      "\" xmlns:r=\"" + std::string(xmlns::officeRelationships) + "\"><p:nvPicPr><p:cNvPr id=\"" + drawing +
      "\" name=\"Afbeelding " + drawing + "\" descr=\"" + alternativeText(image) +
      "\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill><a:blip "
      "r:embed=\"" + id + "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"" +
      whole(x) + "\" y=\"" + whole(y) + "\"/><a:ext cx=\"" + whole(w) + "\" cy=\"" + whole(h) +
      "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
  const XmlDocument built = xmlParseElement(fragment);
  XmlNode* picture = xmlCopyInto(built.root(), root);
  if (picture == nullptr) throw ToolsOfficeError("Ongeldige XML.");
  // Later shapes in the tree are painted over earlier ones, so as the last child the picture lies
  // on top.
  xmlInsertChild(tree, picture);
  package.setEntry(part, document.serialized());
}

// Reads a shape's position, size and text into a snapshot. A shape without its own offset and
// extent, such as a placeholder that takes them from its layout, gives nullopt and is not
// reflowed. The node pointers refer to the live tree, so the document must outlive the box.
std::optional<OfficeDocumentEditor::TextBox> OfficeDocumentEditor::TextBox::of(XmlNode* shape) {
  const auto transforms = xmlDescendants(shape, "xfrm", xmlns::drawingMain);
  if (transforms.empty()) return std::nullopt;
  XmlNode* offset = xmlFirstChild(transforms.front(), "off", xmlns::drawingMain);
  XmlNode* extent = xmlFirstChild(transforms.front(), "ext", xmlns::drawingMain);
  if (offset == nullptr || extent == nullptr) return std::nullopt;
  TextBox box;
  box.shape = shape;
  box.offset = offset;
  box.extent = extent;
  box.x = decimal(xmlAttribute(offset, "x")).value_or(0);
  box.y = decimal(xmlAttribute(offset, "y")).value_or(0);
  box.width = decimal(xmlAttribute(extent, "cx")).value_or(0);
  box.height = decimal(xmlAttribute(extent, "cy")).value_or(0);
  // Sizes are in hundredths of a point, so 2400 means 24. The largest run counts, which makes the
  // line estimate cautious; without any explicit size 18 points is assumed.
  double largest = 0;
  for (const XmlNode* run : xmlDescendants(shape, "rPr", xmlns::drawingMain))
    if (const auto size = decimal(xmlAttribute(run, "sz")); size && *size > 0) largest = std::max(largest, *size);
  box.fontSize = largest > 0 ? largest / 100 : 18;
  box.text = xmlTextRuns(shape, xmlns::drawingMain);
  return box;
}

// Looks at sp elements at any depth, so pictures, tables and connectors are not among the results.
std::vector<OfficeDocumentEditor::TextBox> OfficeDocumentEditor::textBoxes(const XmlNode* shapeTree) {
  std::vector<TextBox> out;
  for (XmlNode* shape : xmlDescendants(shapeTree, "sp", kPresentation))
    if (auto box = TextBox::of(shape)) out.push_back(std::move(*box));
  return out;
}

// Estimates wrapped lines from an average character width of half the font size. A box of 4572000
// EMU is 360 points wide, so at 18 points 40 characters fit, and 100 characters take (100 + 39) /
// 40 = 3 lines.
std::int64_t OfficeDocumentEditor::estimatedLines(std::string_view text, double width, double fontSize) {
  const double perLine = std::floor((width / 914400 * 72) / (fontSize * 0.5));
  // The minimum of 8 also covers a zero width or a result that is not finite, and keeps the
  // division below from dividing by zero.
  const std::int64_t characters = std::max<std::int64_t>(8, std::isfinite(perLine) ? static_cast<std::int64_t>(perLine) : 8);
  const auto count = static_cast<std::int64_t>(graphemeCount(text));
  return std::max<std::int64_t>(1, (count + characters - 1) / characters);
}

// Joins the paragraphs of a shape with one particular name, so that its text can wrap as a whole
// in a narrower box instead of paragraph by paragraph. Other shapes are not changed. The result is
// the number of paragraphs before joining, at least 1, which the caller uses as a minimum for the
// old line count.
std::int64_t OfficeDocumentEditor::mergeParagraphs(XmlNode* shape) {
  const auto names = xmlDescendants(shape, "cNvPr", kPresentation);
  const std::string name = names.empty() ? std::string() : xmlAttribute(names.front(), "name").value_or("");
  const auto paragraphs = xmlDescendants(shape, "p", xmlns::drawingMain);
  const auto count = static_cast<std::int64_t>(paragraphs.size());
  if (name != "Velmora paragraph" || paragraphs.size() < 2) return std::max<std::int64_t>(1, count);
  XmlNode* target = paragraphs.front();
  // endParaRPr has to close the paragraph, so the runs that are moved in go before it.
  XmlNode* end = xmlFirstChild(target, "endParaRPr", xmlns::drawingMain);
  for (std::size_t i = 1; i < paragraphs.size(); ++i) {
    XmlNode* later = paragraphs[i];
    std::vector<XmlNode*> runs;
    for (XmlNode* child : xmlChildElements(later))
      if (xmlLocalName(child) == "r") runs.push_back(child);
    if (!runs.empty()) {
      // Copying the next paragraph's first run gives the separating space the same formatting.
      // "een" and "twee" thus become "een twee" rather than "eentwee".
      XmlNode* space = xmlCopyInto(runs.front(), target);
      const auto texts = xmlDescendants(space, "t", xmlns::drawingMain);
      if (!texts.empty()) xmlSetText(texts.front(), " ");
      xmlInsertChild(target, space, end);
      for (XmlNode* run : runs) {
        xmlDetach(run);
        xmlInsertChild(target, run, end);
      }
    }
    // Removal comes after the runs have been moved out, since it would otherwise take them along.
    xmlRemoveNode(later);
  }
  return count;
}

// Works from top to bottom: a box that crosses the boundary beside the picture is narrowed, made
// higher if its text needs more lines, and the added height pushes the following boxes down. The
// boxes keep their original coordinates, so shift is added to box.y exactly once.
void OfficeDocumentEditor::reflowTextBoxes(XmlNode* shapeTree, double boundary, double top, double bottom,
                                           double limit) {
  std::vector<TextBox> boxes = textBoxes(shapeTree);
  // Sorting by y makes the shift reach boxes lower on the slide, whatever their order in the tree;
  // equal heights keep the tree order.
  std::stable_sort(boxes.begin(), boxes.end(), [](const TextBox& a, const TextBox& b) { return a.y < b.y; });
  double shift = 0;
  for (TextBox& box : boxes) {
    // This compares the original position, so a footer below the limit stays in place however far
    // the text above it moves.
    if (box.y >= limit) continue;
    if (shift != 0)
      xmlSetAttribute(box.offset, "y", std::to_string(static_cast<std::int64_t>(box.y + shift)));
    const double boxTop = box.y + shift;
    // The box must share some height with the picture and have the boundary strictly inside its
    // width. A box that ends at the boundary already fits, and one that starts there or further
    // right is not narrowed.
    const bool overlaps = boxTop < bottom && boxTop + box.height > top && box.x < boundary &&
                          box.x + box.width > boundary;
    if (!overlaps) continue;
    const auto first = box.text.find_first_not_of(" \t");
    const std::string trimmed =
        first == std::string::npos ? std::string() : box.text.substr(first, box.text.find_last_not_of(" \t") - first + 1);
    // Text of digits alone, such as the slide number "12", keeps its size. Empty text does not
    // count as a number, because all_of is true for an empty range.
    if (!trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    // At least 1828800 EMU, two inches, so a box that starts close to the boundary does not become
    // a sliver.
    const double width = std::max(boundary - box.x, 1828800.0);
    const std::int64_t paragraphs = mergeParagraphs(box.shape);
    // Joined paragraphs each used at least one line before, even when their total text would fit
    // on fewer, so the larger number is the old line count.
    const std::int64_t before = std::max(estimatedLines(box.text, box.width, box.fontSize), paragraphs);
    const std::int64_t after = estimatedLines(box.text, width, box.fontSize);
    xmlSetAttribute(box.extent, "cx", std::to_string(static_cast<std::int64_t>(width)));
    if (before < after) {
      // The height grows in proportion to the lines and is not reduced: 1000000 EMU at 2 lines
      // becomes 1500000 at 3, and the boxes that follow move down by 500000.
      const double height = nearest(box.height * static_cast<double>(after) / static_cast<double>(before));
      xmlSetAttribute(box.extent, "cy", std::to_string(static_cast<std::int64_t>(height)));
      shift += height - box.height;
    }
  }
}

}  // namespace corvane::office
