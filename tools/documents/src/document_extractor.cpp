/*
 * Turns a document, given as a path or as bytes, into page texts, one joined text, OCR figures and
 * warnings. A key, the lower-case extension with its dot, is derived from the name or the MIME
 * type; it picks the format, and the format picks the reader. extractFile() loads the file within
 * the size limit and hands it to extractData(), where one Extraction object gathers what the
 * reader finds. The steps after the reader depend on their order: the text is cut to its budget
 * first, warnings and joined text follow from what is left, and the result is filled last by
 * moving the parts out.
 */
#include "corvane/documents/document_extractor.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "corvane/core/cancellation.h"
#include "readers.h"
#include "text_util.h"

namespace corvane::documents::LocalDocumentExtractor {

namespace {

using F = LocalDocumentFormat;

// An extension that extensionsByMimeType() yields needs an entry here too, or that MIME type would
// lead to a key without a format. .xls shares the format of .xlsx, so one workbook reader receives
// both. The transparent comparison allows a lookup by string_view.
const std::map<std::string, F, std::less<>>& formatsByExtension() {
  static const std::map<std::string, F, std::less<>> table{
      {".pdf", F::pdf},    {".docx", F::docx},   {".pptx", F::pptx},   {".xlsx", F::xlsx},  {".xls", F::xlsx},
      {".odt", F::odf},    {".odp", F::odf},     {".ods", F::odf},     {".rtf", F::rtf},    {".doc", F::legacyOffice},
      {".ppt", F::legacyOffice}, {".png", F::image}, {".jpg", F::image}, {".jpeg", F::image}, {".webp", F::image},
      {".tif", F::image},  {".tiff", F::image},  {".gif", F::image},   {".bmp", F::image},  {".heic", F::image},
      {".heif", F::image}, {".txt", F::text},    {".md", F::text},     {".markdown", F::text}, {".csv", F::text},
      {".tsv", F::text},   {".json", F::text},   {".html", F::text},   {".htm", F::text},   {".xml", F::text}};
  return table;
}

// Leads to an extension and not to a format, because the key says more: .doc and .ppt share a
// format, and the image and text readers are given the key as well.
const std::map<std::string, std::string, std::less<>>& extensionsByMimeType() {
  static const std::map<std::string, std::string, std::less<>> table{
      {"application/pdf", ".pdf"},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"},
      {"application/vnd.openxmlformats-officedocument.presentationml.presentation", ".pptx"},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
      {"application/vnd.ms-excel", ".xls"},
      {"application/msword", ".doc"},
      {"application/vnd.ms-powerpoint", ".ppt"},
      {"application/vnd.oasis.opendocument.text", ".odt"},
      {"application/vnd.oasis.opendocument.presentation", ".odp"},
      {"application/vnd.oasis.opendocument.spreadsheet", ".ods"},
      {"application/rtf", ".rtf"},
      {"text/rtf", ".rtf"},
      {"image/png", ".png"},
      {"image/jpeg", ".jpg"},
      {"image/webp", ".webp"},
      {"image/tiff", ".tiff"},
      {"image/gif", ".gif"},
      {"image/bmp", ".bmp"},
      {"image/heic", ".heic"},
      {"image/heif", ".heif"},
      {"text/plain", ".txt"},
      {"text/markdown", ".md"},
      {"text/csv", ".csv"},
      {"application/json", ".json"},
      {"text/html", ".html"}};
  return table;
}

// Covers only PDF and images, and is not the reverse of the table above. Other keys fall back to a
// general type in extractData() when the caller gave none.
const std::map<std::string, std::string, std::less<>>& mimeTypesByExtension() {
  static const std::map<std::string, std::string, std::less<>> table{
      {".pdf", "application/pdf"}, {".png", "image/png"},   {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},     {".tif", "image/tiff"},  {".tiff", "image/tiff"}, {".gif", "image/gif"},
      {".bmp", "image/bmp"},       {".heic", "image/heic"}, {".heif", "image/heif"}};
  return table;
}

std::string lastComponent(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// Keeps the result within the character budget: later pages are cut first.
void enforceCharacterBudget(Extraction& extraction) {
  // The budget counts Unicode scalars, not bytes. With 100 and pages of 60, 50 and 10, the first
  // stays whole, the second is cut to 40 and the third becomes empty.
  std::int64_t left = extraction.options.maxCharacters;
  for (auto& page : extraction.pages) {
    const auto count = static_cast<std::int64_t>(text::scalarCount(page.text));
    // An empty page fits even when nothing is left, so it does not mark the extraction as
    // incomplete.
    if (count <= left) {
      left -= count;
      continue;
    }
    // A page that is cut to nothing stays in the list, so the page count and numbering do not
    // change.
    page.text = text::prefixScalars(page.text, static_cast<std::size_t>(std::max<std::int64_t>(left, 0)));
    left = 0;
    extraction.incomplete = true;
  }
}

}  // namespace

// A known extension wins over the MIME type. "notes.log" with text/plain gives .txt; without a
// known MIME type it gives .log, which has no format but lets the error message name the
// extension. The key is empty when there is no extension either.
std::string detectionKey(std::optional<std::string_view> name, std::optional<std::string_view> mimeType) {
  std::string candidate;
  if (name) {
    const std::string last = lastComponent(*name);
    const std::size_t dot = last.rfind('.');
    // A leading dot alone (".profile") is a name, not an extension.
    if (dot != std::string::npos && dot > 0 && dot + 1 < last.size()) candidate = "." + text::toLowerASCII(last.substr(dot + 1));
  }
  if (formatsByExtension().count(candidate) > 0) return candidate;
  if (mimeType && !mimeType->empty()) {
    std::string_view piece;
    std::size_t start = 0;
    // Takes the first non-empty part between semicolons, so "text/html; charset=utf-8" is looked
    // up as text/html.
    while (start <= mimeType->size()) {
      const std::size_t semi = mimeType->find(';', start);
      const std::string_view p = mimeType->substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
      if (!p.empty()) {
        piece = p;
        break;
      }
      if (semi == std::string_view::npos) break;
      start = semi + 1;
    }
    const std::string type = text::toLowerASCII(text::trimBlanks(piece));
    if (auto it = extensionsByMimeType().find(type); it != extensionsByMimeType().end()) return it->second;
  }
  return candidate;
}

std::optional<LocalDocumentFormat> formatForKey(std::string_view key) {
  if (auto it = formatsByExtension().find(key); it != formatsByExtension().end()) return it->second;
  return std::nullopt;
}

bool isSupported(std::optional<std::string_view> name, std::optional<std::string_view> mimeType) {
  return formatForKey(detectionKey(name, mimeType)).has_value();
}

bool isImage(std::optional<std::string_view> name, std::optional<std::string_view> mimeType) {
  // An unknown type gives an empty optional, which compares unequal to image, so the answer is
  // false.
  return formatForKey(detectionKey(name, mimeType)) == LocalDocumentFormat::image;
}

LocalDocumentError unsupportedTypeError(std::string_view key) {
  return LocalDocumentError("Het bestandstype " + (key.empty() ? std::string("zonder extensie") : std::string(key)) +
                                " kan niet lokaal worden gelezen.",
                            LocalDocumentErrorCode::unsupported);
}

LocalDocumentError tooLargeError(std::int64_t maxBytes) {
  // Shown in units of 1048576 bytes, rounded: a limit of 52428800 reads as 50 MB.
  const auto mb = static_cast<long long>(std::round(static_cast<double>(maxBytes) / 1048576.0));
  return LocalDocumentError("Dit bestand is groter dan de lokale leeslimiet van " + std::to_string(mb) + " MB.",
                            LocalDocumentErrorCode::tooLarge);
}

// Takes its own copy, since it sorts and removes duplicates. Pages 5, 1, 2, 3, 3 become "1-3, 5",
// and an empty list gives "geen".
std::string pageRanges(std::vector<int> pages) {
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  if (pages.empty()) return "geen";
  std::string out;
  std::size_t i = 0;
  while (i < pages.size()) {
    std::size_t j = i;
    while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(pages[i]);
    if (j > i) out += "-" + std::to_string(pages[j]);
    i = j + 1;
  }
  return out;
}

// Pages with only white space are left out. The headings use each page's own number, so a blank
// page 2 leaves a gap between 1 and 3.
std::string joinedText(const std::vector<LocalDocumentPage>& pages, LocalDocumentFormat format) {
  std::vector<const LocalDocumentPage*> kept;
  for (const auto& p : pages)
    if (!text::trimWhite(p.text).empty()) kept.push_back(&p);
  if (kept.empty()) return {};
  // A single page needs no heading, except in a PDF, where the page number is kept even then.
  if (format != LocalDocumentFormat::pdf && kept.size() == 1) return std::string(text::trimWhite(kept[0]->text));
  const char* label = format == LocalDocumentFormat::pdf ? "Pagina" : format == LocalDocumentFormat::image ? "Afbeelding" : "Deel";
  std::string out;
  for (const auto* p : kept) {
    if (!out.empty()) out += "\n\n";
    out += "--- ";
    out += label;
    out += " " + std::to_string(p->page) + " ---\n";
    out += text::trimWhite(p->text);
  }
  return out;
}

LocalDocumentResult extractFile(const std::filesystem::path& file, LocalDocumentExtractionOptions options) {
  // The name is filled in before anything else, because extractData() sees only bytes and works
  // out the key again from the options.
  if (!options.fileName) options.fileName = file.filename().string();
  const std::string key = detectionKey(*options.fileName, options.mimeType);
  // An unsupported type is refused before the file is opened.
  if (!formatForKey(key)) throw unsupportedTypeError(key);
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // A failed size query is not an error by itself: the loop below still enforces the limit while
  // reading.
  if (!ec && static_cast<std::int64_t>(size) > options.maxBytes) throw tooLargeError(options.maxBytes);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw LocalDocumentError(std::string("Het bestand kon niet worden gelezen: ") + std::strerror(errno),
                             LocalDocumentErrorCode::unreadable);
  }
  core::Bytes bytes;
  // Read in pieces so that a file that grew since its size was asked still
  // stops at the limit. The first piece is the size asked and one byte more
  // (which shows a file that grew), so a small file does not clear and
  // touch a megabyte it never fills.
  constexpr std::size_t kChunk = 1 << 20;
  std::size_t piece = ec ? kChunk : static_cast<std::size_t>(size) + 1;
  while (in) {
    const std::size_t at = bytes.size();
    // The buffer grows by a piece and shrinks to what was really read. A piece that is not filled
    // sets the end-of-file state and ends the loop: a file of 10 bytes asks for 11 and is done
    // after one read.
    bytes.resize(at + piece);
    in.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(piece));
    bytes.resize(at + static_cast<std::size_t>(in.gcount()));
    if (static_cast<std::int64_t>(bytes.size()) > options.maxBytes) throw tooLargeError(options.maxBytes);
    piece = kChunk;
  }
  // Reaching the end also sets the fail state, so only bad() tells a read error from a normal
  // finish.
  if (in.bad()) {
    throw LocalDocumentError(std::string("Het bestand kon niet worden gelezen: ") + std::strerror(errno),
                             LocalDocumentErrorCode::unreadable);
  }
  return extractData(bytes, std::move(options));
}

LocalDocumentResult extractData(core::ByteView bytes, LocalDocumentExtractionOptions options) {
  const auto start = std::chrono::steady_clock::now();
  // The default name has no extension, so without a file name the MIME type has to decide.
  const std::string name = options.fileName.value_or("document");
  const std::string key = detectionKey(name, options.mimeType);
  const auto format = formatForKey(key);
  if (!format) throw unsupportedTypeError(key);
  // Checked here as well, because callers can pass bytes without going through extractFile().
  if (static_cast<std::int64_t>(bytes.size()) > options.maxBytes) throw tooLargeError(options.maxBytes);
  core::throwIfCancelled(options.stop);

  // The options are moved out here; code below must use extraction.options.
  Extraction extraction(std::move(options));
  extraction.report({ProgressStage::reading, std::nullopt, std::nullopt, 0.0});
  switch (*format) {
    case F::pdf:
      readers::extractPDF(bytes, extraction);
      break;
    case F::docx:
    case F::pptx:
      readers::readOfficeOpenXML(bytes, *format, extraction);
      break;
    case F::xlsx:
      readers::readWorkbook(bytes, extraction);
      break;
    case F::odf:
      readers::readOpenDocument(bytes, extraction);
      break;
    case F::rtf:
      readers::readRichText(bytes, extraction);
      break;
    case F::image:
      readers::extractImage(bytes, key, extraction);
      break;
    case F::text:
      readers::readPlainText(bytes, key, extraction);
      break;
    case F::legacyOffice:
      // The two old formats share one case, and only the key tells them apart.
      if (key == ".ppt") {
        throw LocalDocumentError(
            ".ppt is een oud PowerPoint-formaat dat niet lokaal kan worden gelezen. Sla het bestand op als PPTX en "
            "probeer het opnieuw.",
            LocalDocumentErrorCode::unsupported);
      }
      readers::readLegacyWord(bytes, extraction);
      break;
  }
  extraction.settleBudget();
  // Comes before the check of `incomplete`, because cutting text sets that flag and the warning
  // must then be given.
  enforceCharacterBudget(extraction);

  // Finishing.
  const auto& opts = extraction.options;
  if (extraction.incomplete) {
    // Only pages with text left are listed as read, so a page emptied by the character budget is
    // not claimed.
    std::vector<int> read;
    for (const auto& p : extraction.pages)
      if (!p.text.empty()) read.push_back(p.page);
    // A limit that stopped the reading before any text came says so: the
    // document is not shown to be empty.
    extraction.warnings.push_back(
        read.empty() ? std::string("Niet alle pagina's zijn gelezen: een tijd-, pagina- of leeslimiet stopte het lezen "
                                   "voordat er tekst kwam, dus er is geen tekst gelezen. Vermeld dat de inhoud "
                                   "onvolledig is.")
                     : "Niet alle pagina's zijn gelezen (tijd- of paginalimiet); gelezen: " + pageRanges(read) +
                           ". Vermeld dat de inhoud onvolledig is.");
  }
  std::string joined = joinedText(extraction.pages, *format);
  // Having no text is an error only when the reading was complete. After a limit the result is
  // still returned, with the warning made above.
  if (text::trimWhite(joined).empty() && !extraction.incomplete) {
    throw LocalDocumentError(
        opts.ocr == LocalOCRMode::off
            ? "Geen leesbare tekst gevonden. Het document kan leeg zijn of uit scans bestaan; tekstherkenning (OCR) "
              "stond uit."
            : "Geen leesbare tekst gevonden, ook niet met tekstherkenning (OCR). Het document kan leeg zijn of alleen "
              "afbeeldingen zonder tekst bevatten.",
        LocalDocumentErrorCode::empty);
  }
  LocalDocumentOCRInfo ocr;
  ocr.pages = static_cast<int>(extraction.confidences.size());
  // Without recognised pages the average stays at its default, which also avoids a division by
  // zero.
  if (ocr.pages > 0) {
    double sum = 0;
    for (const auto& [page, confidence] : extraction.confidences) sum += confidence;
    ocr.averageConfidence = static_cast<int>(std::round(sum / ocr.pages));
  }
  // A confidence of exactly 60 does not count as low.
  for (const auto& [page, confidence] : extraction.confidences)
    if (confidence < 60) ocr.lowConfidencePages.push_back(page);
  ocr.languages = extraction.languages;
  if (!ocr.lowConfidencePages.empty()) {
    extraction.warnings.push_back(
        "De tekstherkenning is onzeker op " +
        (*format == F::pdf ? "pagina " + pageRanges(ocr.lowConfidencePages) : std::string("deze afbeelding")) +
        " (betrouwbaarheid onder 60%): namen, cijfers en bedragen kunnen verkeerd gelezen zijn. Controleer ze in het "
        "origineel.");
  }
  // Reported before the pages are moved into the result, as the count is taken from them.
  extraction.report({ProgressStage::reading, std::nullopt, static_cast<int>(extraction.pages.size()), 1.0});

  LocalDocumentResult result;
  // Keeps the first of equal warnings, in their original order. The set holds its own copy, so the
  // text can be moved afterwards.
  std::set<std::string, std::less<>> seen;
  for (auto& w : extraction.warnings)
    if (seen.insert(w).second) result.warnings.push_back(std::move(w));
  // A MIME type given by the caller is passed on as it stands, even when the extension decided the
  // format.
  if (opts.mimeType) {
    result.mimeType = *opts.mimeType;
  } else if (auto it = mimeTypesByExtension().find(key); it != mimeTypesByExtension().end()) {
    result.mimeType = it->second;
  } else {
    result.mimeType = "application/octet-stream";
  }
  result.fileName = name;
  result.format = *format;
  result.text = std::move(joined);
  result.pages = std::move(extraction.pages);
  // Counted on the result, because extraction.pages has just been moved from.
  result.pageCount = static_cast<int>(result.pages.size());
  result.ocr = std::move(ocr);
  result.visionPages = std::move(extraction.visionPages);
  result.incomplete = extraction.incomplete;
  // Measured from the start of extractData(), so the time extractFile() spent loading the file is
  // not included.
  result.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace corvane::documents::LocalDocumentExtractor
