/*
 * Checks whether bytes form a usable document of the given format and returns a short Dutch note
 * on the result. verify sends workbooks and PDFs to their own checks and handles Word and
 * PowerPoint itself: it unpacks within limits, requires the main part, parses the content parts
 * and, for presentations, lists the slide titles. contentParts decides which parts count as
 * content, and slideNumber puts them in order. The document editor uses contentParts too, so the
 * parts it changes are the ones checked here.
 */
#include "corvane/office/tools/office_document_check.h"

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/spreadsheet/workbook_editor.h"
#include "corvane/office/tools_office_error.h"
#include "office_pdf.h"
#include "tools/office_failure.h"

namespace corvane::office {

namespace {

// Also compared with the message of ZipError in verify, so this wording has to stay equal to the
// one used by the package reader.
constexpr std::string_view kTooLarge = "Uitgepakte documentinhoud is te groot.";
constexpr std::string_view kInvalid = "Ongeldige Office-documentstructuur.";

using detail::fail;

// This is a search, so the pattern itself must carry ^ and $ to bind the whole text. A pattern
// that does not compile counts as no match.
bool wholeMatch(std::string_view pattern, std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))), 0, status));
  if (U_FAILURE(status)) return false;
  const icu::UnicodeString subject =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
  // The status is tested first, so that a matcher that failed to be created is not used.
  const bool found = U_SUCCESS(status) && matcher->find(status);
  return found && U_SUCCESS(status);
}

// Removes ASCII white space at both ends only; line breaks inside the text stay.
std::string trimmedLines(std::string text) {
  auto space = [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!text.empty() && space(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && space(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

std::string verifyPDF(std::string_view bytes) {
  const documents::PdfDocument doc(pdfDocumentEngine(), core::byteView(bytes));
  if (!doc.opened()) fail("PDF kan niet worden geopend.");
  const int pages = doc.pageCount();
  if (pages < 1) fail("PDF bevat geen pagina\u2019s.");
  return "PDF geopend en gecontroleerd: " + std::to_string(pages) + " " + (pages == 1 ? "pagina" : "pagina\u2019s") +
         ".";
}

}  // namespace

// Counts user-perceived characters, so an accent or a joined emoji is not cut off from its base.
// With "e", a combining accent and "a", a count of 1 keeps the first two code points. A shorter
// text comes back whole, a count of 0 gives an empty string, and if ICU has no iterator the text
// is returned uncut.
std::string graphemePrefix(std::string_view text, std::size_t count) {
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return std::string(text);
  it->setText(unicode);
  int32_t end = it->first();
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) {
      end = unicode.length();
      break;
    }
    end = next;
  }
  std::string out;
  unicode.tempSubString(0, end).toUTF8String(out);
  return out;
}

// Keeps the order of names. For Word, word/header2.xml matches and word/footnotes.xml does not;
// for slides, the relationship files under ppt/slides/_rels do not match.
std::vector<std::string> OfficeDocumentCheck::contentParts(const std::vector<std::string>& names,
                                                           OfficeFileFormat format) {
  const std::string_view pattern = format == OfficeFileFormat::docx ? R"(^word/(document|header\d+|footer\d+)\.xml$)"
                                                                    : R"(^ppt/slides/slide\d+\.xml$)";
  std::vector<std::string> out;
  for (const auto& name : names) {
    if (wholeMatch(pattern, name)) out.push_back(name);
  }
  return out;
}

std::int64_t OfficeDocumentCheck::slideNumber(std::string_view partName) {
  std::string_view digits = partName;
  const std::size_t slide = partName.rfind("slide");
  if (slide != std::string_view::npos && partName.ends_with(".xml")) {
    // For "ppt/slides/slide12.xml" the last "slide" starts at 11 and the size is 22, so the middle
    // is 22 - 11 - 5 - 4 = 2 characters from 16 on: "12". The subtraction cannot go below zero, as
    // "slide" and ".xml" do not overlap.
    std::string_view middle = partName.substr(slide + 5, partName.size() - slide - 5 - 4);
    if (!middle.empty() && std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; }))
      digits = middle;
  }
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A name without a usable number, or one too large for 64 bits, gives 0 and so sorts before the
  // numbered slides.
  if (ec != std::errc() || ptr != digits.data() + digits.size() || digits.empty()) return 0;
  return value;
}

// The code after each call of fail relies on it not returning; the parsed document, for instance,
// is used without a further null test.
std::string OfficeDocumentCheck::verify(std::string_view bytes, OfficeFileFormat format) {
  if (bytes.size() > kMaxBytes) fail("Document is groter dan 50 MB.");
  if (format == OfficeFileFormat::xlsx) return validateWorkbook(bytes);
  if (format == OfficeFileFormat::pdf) return verifyPDF(bytes);

  ZipPackage package;
  try {
    package = ZipPackage::read(bytes, kMaxEntries, kMaxUnpacked);
  } catch (const ZipPackage::ZipError& error) {
    if (error.message() == kTooLarge) fail(kTooLarge);
    fail(kInvalid);
  }
  const std::string mainPart = format == OfficeFileFormat::docx ? "word/document.xml" : "ppt/presentation.xml";
  if (!package.contains("[Content_Types].xml") || !package.contains(mainPart)) fail(kInvalid);
  std::vector<std::string> parts = contentParts(package.names(), format);
  if (parts.empty()) fail("Document bevat geen inhoud.");

  // The main part goes first, so index 0 is never a slide; the title collection below depends on
  // that with i > 0.
  std::vector<std::string> checked{mainPart};
  checked.insert(checked.end(), parts.begin(), parts.end());
  std::size_t sum = 0;
  std::vector<std::pair<std::string, std::string>> titles;
  for (std::size_t i = 0; i < checked.size(); ++i) {
    const std::string* data = package.data(checked[i]);
    if (data == nullptr) continue;
    // The sum runs over all checked parts and is tested before parsing, so many moderate parts are
    // limited just like a single huge one.
    sum += data->size();
    if (sum > kMaxCheckedXML) fail(kTooLarge);
    auto doc = XmlDocument::tryParse(*data);
    if (!doc || doc->root() == nullptr) fail("Ongeldige XML in " + checked[i] + ".");
    if (format == OfficeFileFormat::pptx && i > 0) {
      // The first text element found in the slide serves as its title, whether or not it sits in a
      // title box. A slide without text gets an empty title, shown as a dash in the note.
      const auto texts = xmlDescendants(doc->root(), "t", xmlns::drawingMain);
      titles.emplace_back(checked[i], texts.empty() ? std::string() : trimmedLines(xmlStringValue(texts.front())));
    }
  }
  if (format == OfficeFileFormat::docx) return "Word-structuur en XML gecontroleerd.";

  // Sorting by number puts slide2 before slide10, which sorting by name would not.
  std::stable_sort(parts.begin(), parts.end(),
                   [](const std::string& a, const std::string& b) { return slideNumber(a) < slideNumber(b); });
  std::string items;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    std::string title;
    for (const auto& [name, text] : titles) {
      if (name == parts[k]) title = text;
    }
    if (k > 0) items += "; ";
    // The number shown is the position in the sorted list: if slide2.xml and slide5.xml are the
    // only slides, they are listed as 1 and 2.
    items += std::to_string(k + 1) + ". " + (title.empty() ? std::string("\u2013") : graphemePrefix(title, 80));
  }
  return "Office-structuur gecontroleerd: " + std::to_string(parts.size()) + " dia\u2019s (" + items + ").";
}

}  // namespace corvane::office
