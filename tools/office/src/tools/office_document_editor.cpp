// The office document editor: exact text replacements in the content parts
// of a Word document or presentation, then the pictures, checked before and
// after.
#include "corvane/office/tools/office_document_editor.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "corvane/office/tools/office_document_check.h"
#include "corvane/office/tools_office_error.h"
#include "package/ooxml_names.h"

namespace corvane::office {

namespace {

using detail::kWordMain;

// A text as user-perceived characters: each one's bytes and its canonical
// (NFC) form, which is what two characters are compared by.
struct Characters {
  // Both lists have the same length, and an index means the same character in both. Matching uses
  // canonical, while bytes keeps the original spelling for writing back.
  std::vector<std::string> bytes;
  std::vector<std::string> canonical;

  explicit Characters(std::string_view text) {
    if (text.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // Without ICU's iterator or normaliser each byte stands for one character. Texts then match
    // only when their bytes are equal, and both lists still run in step.
    if (U_FAILURE(status) || !it || nfc == nullptr) {
      for (char c : text) {
        bytes.emplace_back(1, c);
        canonical.emplace_back(1, c);
      }
      return;
    }
    it->setText(u);
    std::int32_t start = it->first();
    for (std::int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
      const icu::UnicodeString piece = u.tempSubString(start, end - start);
      std::string raw;
      piece.toUTF8String(raw);
      // A fresh status for each piece: ICU calls do nothing once a status holds an error, so a
      // shared one would make a single failure affect all later characters. A piece that fails is
      // compared in its raw form.
      UErrorCode normal = U_ZERO_ERROR;
      const icu::UnicodeString normalized = nfc->normalize(piece, normal);
      std::string form;
      (U_SUCCESS(normal) ? normalized : piece).toUTF8String(form);
      bytes.push_back(std::move(raw));
      canonical.push_back(std::move(form));
    }
  }
  Characters() = default;
  std::size_t size() const { return bytes.size(); }
};

std::string joined(const std::vector<std::string>& pieces, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < pieces.size(); ++i) out += pieces[i];
  return out;
}

// One text element of a segment with its current characters.
struct TextElement {
  // Points into the parsed XmlDocument and does not own the node, so the document has to outlive
  // it.
  XmlNode* node;
  Characters characters;
  std::vector<std::string> current;  // bytes, possibly rewritten
};

// The segments of a paragraph: its text elements between tabs and breaks,
// leaving out what belongs to paragraphs nested inside it.
std::vector<std::vector<XmlNode*>> segments(XmlNode* paragraph, std::string_view ns) {
  // Starts with one empty segment so that out.back() is valid at the first text element. A tab or
  // break opens a new segment, so "Total", tab, "12" gives two segments and the search text
  // "Total12" does not match across them.
  std::vector<std::vector<XmlNode*>> out(1);
  for (XmlNode* element : xmlAllDescendants(paragraph)) {
    if (xmlNamespaceURI(element) != std::optional<std::string>(std::string(ns))) continue;
    XmlNode* owner = xmlParent(element);
    while (owner != nullptr && !xmlIs(owner, "p", ns)) owner = xmlParent(owner);
    // A nested paragraph, such as one in a text box, is visited by applyReplacement in its own
    // right. Without this test its text would be searched and counted twice.
    if (owner != paragraph) continue;
    const std::string name = xmlLocalName(element);
    if (name == "tab" || name == "br" || name == "cr") {
      out.emplace_back();
    } else if (name == "t") {
      out.back().push_back(element);
    }
  }
  return out;
}

// Finds and rewrites the occurrences in one segment; returns how many.
std::size_t replaceInSegment(const std::vector<XmlNode*>& nodes, const Characters& needle,
                             const Characters& replacement, bool word) {
  // The characters of all text elements are searched as one sequence, so a match may run across
  // formatting boundaries. An empty needle must be turned away here: it would match everywhere and
  // the search index would never advance.
  if (nodes.empty() || needle.size() == 0) return 0;
  std::vector<TextElement> elements;
  std::vector<std::string> all;
  for (XmlNode* node : nodes) {
    TextElement element{node, Characters(xmlStringValue(node)), {}};
    element.current = element.characters.bytes;
    all.insert(all.end(), element.characters.canonical.begin(), element.characters.canonical.end());
    elements.push_back(std::move(element));
  }
  if (needle.size() > all.size()) return 0;
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i + needle.size() <= all.size();) {
    if (std::equal(needle.canonical.begin(), needle.canonical.end(), all.begin() + static_cast<std::ptrdiff_t>(i))) {
      found.push_back(i);
      // Jumping past the match keeps occurrences from overlapping: "aa" is found once in "aaa", at
      // 0, and that is how expectedCount has to be reckoned.
      i += needle.size();
    } else {
      ++i;
    }
  }
  if (found.empty()) return 0;
  // Goes from the last occurrence to the first. A replacement of another length shifts what
  // follows it, so the positions still to be handled stay correct.
  for (auto occurrence = found.rbegin(); occurrence != found.rend(); ++occurrence) {
    const std::size_t s = *occurrence;
    const std::size_t e = s + needle.size();
    std::size_t offset = 0;
    // Example: the elements "Hel" and "lo w", with "llo" replaced by "y", give s = 2 and e = 5.
    // The first element starts at 0 and becomes "He" plus "y"; the second starts at 3, loses e -
    // begin = 2 characters and becomes " w".
    for (TextElement& element : elements) {
      const std::size_t length = element.current.size();
      const std::size_t begin = offset;
      offset += length;
      if (begin + length <= s || begin >= e) continue;
      std::vector<std::string> changed;
      // Elements ending at or before s were skipped above, so just one element can start at or
      // before s. It takes the entire replacement, which thereby gets that element's formatting;
      // the later ones merely lose their matched characters.
      if (begin <= s) {
        changed.assign(element.current.begin(), element.current.begin() + static_cast<std::ptrdiff_t>(s - begin));
        changed.insert(changed.end(), replacement.bytes.begin(), replacement.bytes.end());
      }
      if (e - begin < length)
        changed.insert(changed.end(), element.current.begin() + static_cast<std::ptrdiff_t>(e - begin),
                       element.current.end());
      element.current = std::move(changed);
    }
  }
  for (TextElement& element : elements) {
    xmlSetText(element.node, joined(element.current, 0, element.current.size()));
    // Word ignores spaces at the ends of a text element unless xml:space is "preserve", and a cut
    // can leave such a space, as in " w" above.
    if (word) {
      xmlRemoveAttribute(element.node, "xml:space");
      xmlSetAttribute(element.node, "xml:space", "preserve");
    }
  }
  return found.size();
}

// Changes the package before the total is known. That works because the package is the editor's
// own copy: when the count is wrong, the exception discards it together with the changes.
void applyReplacement(ZipPackage& package, OfficeFileFormat format, const DocumentReplacement& replacement) {
  if (replacement.oldText.empty() || replacement.expectedCount < 1)
    throw ToolsOfficeError("Een bewerking vereist zoektekst en het verwachte aantal treffers.");
  const bool word = format == OfficeFileFormat::docx;
  if (word && replacement.slide) throw ToolsOfficeError("Een dianummer geldt alleen voor PowerPoint.");
  const std::string_view ns = word ? kWordMain : xmlns::drawingMain;
  std::vector<std::string> parts = OfficeDocumentCheck::contentParts(package.names(), format);
  // The number is matched against the part name, so slide 3 means ppt/slides/slide3.xml. If there
  // is no such part the list becomes empty, and the count check at the end reports 0 hits.
  if (!word && replacement.slide) {
    const std::string wanted = "ppt/slides/slide" + std::to_string(*replacement.slide) + ".xml";
    std::erase_if(parts, [&](const std::string& name) { return name != wanted; });
  }
  const Characters needle(replacement.oldText);
  const Characters with(replacement.newText);
  std::int64_t total = 0;
  for (const std::string& name : parts) {
    const std::string* bytes = package.data(name);
    if (bytes == nullptr) continue;
    // Parsed anew from the package for each replacement, so a later replacement sees the text that
    // earlier ones have written.
    XmlDocument document = XmlDocument::parse(*bytes);
    if (document.root() == nullptr) continue;
    bool changed = false;
    for (XmlNode* paragraph : xmlDescendants(document.root(), "p", ns)) {
      for (const auto& segment : segments(paragraph, ns)) {
        const std::size_t count = replaceInSegment(segment, needle, with, word);
        total += static_cast<std::int64_t>(count);
        changed = changed || count > 0;
      }
    }
    // Parts without a hit are not serialised again and keep their original bytes.
    if (changed) package.setEntry(name, document.serialized());
  }
  // The total covers all searched parts together. For Word that includes headers and footers, so a
  // text found once in the body and once in a header needs an expectedCount of 2.
  if (total != replacement.expectedCount)
    throw ToolsOfficeError("Zoektekst gevonden " + std::to_string(total) + " keer; verwacht " +
                           std::to_string(replacement.expectedCount) + ". Er is geen bestand opgeslagen.");
}

}  // namespace

// The order is fixed: check the input, replace texts in the order given, insert pictures, write
// and check again. An exception at any step means the caller gets no bytes to save.
std::string OfficeDocumentEditor::edit(std::string_view bytes, OfficeFileFormat format,
                                       const std::vector<DocumentReplacement>& replacements,
                                       const std::vector<DocumentImageInsertion>& images) {
  if (replacements.empty() && images.empty()) throw ToolsOfficeError("Geef minstens één tekstwijziging of afbeelding.");
  OfficeDocumentCheck::verify(bytes, format);
  ZipPackage package =
      ZipPackage::read(bytes, OfficeDocumentCheck::kMaxEntries, OfficeDocumentCheck::kMaxUnpacked);
  for (const DocumentReplacement& replacement : replacements) applyReplacement(package, format, replacement);
  // Pictures come after the replacements, so the text given as afterText is looked for in the
  // already edited document.
  for (const DocumentImageInsertion& insertion : images) {
    if (format != OfficeFileFormat::pptx) {
      if (insertion.slide) throw ToolsOfficeError("Een dianummer geldt alleen voor PowerPoint.");
      insertWordImage(package, insertion.image, insertion.afterText, insertion.size.value_or("medium"));
    } else {
      if (!insertion.slide) throw ToolsOfficeError("Geef bij PowerPoint het dianummer voor de afbeelding.");
      insertSlideImage(package, insertion.image, *insertion.slide);
    }
  }
  std::string written = package.write();
  // Checks the newly written bytes as a reader would meet them, before the caller can store them.
  // The note that verify returns is not needed here.
  OfficeDocumentCheck::verify(written, format);
  return written;
}

}  // namespace corvane::office
