/*
 * Turns the document enums and records into JSON and back, and keeps the limits and text clean-up
 * that a document run relies on. Each enum has one table of names, read forwards when writing and
 * backwards when parsing, so both directions agree. Parsing is strict: a bad field throws a
 * JSONError naming it, and for optional fields a missing or null value is accepted.
 * ExtractionBudget is running state: its take methods deduct from what is left and latch once a
 * request does not fit. Extraction copies the options, fills in defaults and fixes its deadline
 * when constructed.
 */
#include "corvane/documents/extraction.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "corvane/core/cancellation.h"
#include "text_util.h"

namespace corvane::documents {

namespace {

// The row count is written by hand. Too many rows fail to compile, but too few leave
// value-initialised pairs at the end, and reverse would then match empty text to one of them.
template <class E, std::size_t N>
using Table = std::array<std::pair<E, std::string_view>, N>;

constexpr Table<LocalOCRMode, 3> kOCRModes{{{LocalOCRMode::automatic, "auto"},
                                            {LocalOCRMode::off, "off"},
                                            {LocalOCRMode::force, "force"}}};
constexpr Table<LocalDocumentFormat, 9> kFormats{{{LocalDocumentFormat::pdf, "pdf"},
                                                  {LocalDocumentFormat::docx, "docx"},
                                                  {LocalDocumentFormat::pptx, "pptx"},
                                                  {LocalDocumentFormat::xlsx, "xlsx"},
                                                  {LocalDocumentFormat::odf, "odf"},
                                                  {LocalDocumentFormat::rtf, "rtf"},
                                                  {LocalDocumentFormat::image, "image"},
                                                  {LocalDocumentFormat::text, "text"},
                                                  {LocalDocumentFormat::legacyOffice, "legacy-office"}}};
// These names end up in the JSON of a page. Renaming one makes LocalDocumentPage::fromJSON reject
// pages written with the old name.
constexpr Table<LocalPageSource, 6> kSources{{{LocalPageSource::textLayer, "text-layer"},
                                              {LocalPageSource::ocr, "ocr"},
                                              {LocalPageSource::vision, "vision"},
                                              {LocalPageSource::office, "office"},
                                              {LocalPageSource::spreadsheet, "spreadsheet"},
                                              {LocalPageSource::plainText, "plain-text"}}};
constexpr Table<PDFPageKind, 4> kKinds{{{PDFPageKind::text, "text"},
                                        {PDFPageKind::scan, "scan"},
                                        {PDFPageKind::mixed, "mixed"},
                                        {PDFPageKind::empty, "empty"}}};
constexpr Table<OCRLanguage, 4> kLanguages{{{OCRLanguage::nld, "nld"},
                                            {OCRLanguage::eng, "eng"},
                                            {OCRLanguage::deu, "deu"},
                                            {OCRLanguage::fra, "fra"}}};
constexpr Table<ProgressStage, 4> kStages{{{ProgressStage::reading, "reading"},
                                           {ProgressStage::ocr, "ocr"},
                                           {ProgressStage::vision, "vision"},
                                           {ProgressStage::converting, "converting"}}};
constexpr Table<LocalDocumentErrorCode, 5> kCodes{{{LocalDocumentErrorCode::unsupported, "unsupported"},
                                                   {LocalDocumentErrorCode::tooLarge, "too-large"},
                                                   {LocalDocumentErrorCode::unreadable, "unreadable"},
                                                   {LocalDocumentErrorCode::empty, "empty"},
                                                   {LocalDocumentErrorCode::needsLibreOffice,
                                                    "needs-libreoffice"}}};
constexpr Table<LocalVisionMode, 3> kVisionModes{{{LocalVisionMode::off, "off"},
                                                  {LocalVisionMode::images, "images"},
                                                  {LocalVisionMode::imagesAndPages, "images-and-pages"}}};

// The returned view points at a string literal in the table, so it stays valid after the call.
template <class E, std::size_t N>
std::string_view lookup(const Table<E, N>& table, E value) noexcept {
  for (const auto& [e, raw] : table)
    if (e == value) return raw;
  // An enumerator without a row yields an empty name. toJSON would write that name and fromJSON
  // would then refuse it, so a new enumerator needs its row here.
  return {};
}

// The match is exact and case-sensitive: "pdf" is found in kFormats, "PDF" gives nullopt.
template <class E, std::size_t N>
std::optional<E> reverse(const Table<E, N>& table, std::string_view text) noexcept {
  for (const auto& [e, raw] : table)
    if (raw == text) return e;
  return std::nullopt;
}

// Callers dereference their value straight after the check that leads here, so this must keep
// throwing and may not return.
[[noreturn]] void badField(std::string_view key) {
  throw core::JSONError(core::JSONErrorCode::unexpectedCharacter, 0,
                        "missing or invalid field \"" + std::string(key) + "\"");
}

// Folds a missing member and an explicit null into one case, so the required readers reject both
// and the optional readers take both as absent.
const core::JSONValue* present(const core::JSONValue& json, std::string_view key) {
  const auto* v = json.member(key);
  return v == nullptr || v->isNull() ? nullptr : v;
}

int requiredInt(const core::JSONValue& json, std::string_view key) {
  const auto* v = present(json, key);
  if (v == nullptr || !v->intValue()) badField(key);
  return static_cast<int>(*v->intValue());
}

// Only absence gives nullopt. A value of the wrong type still throws: "confidence": null is
// accepted, "confidence": "high" is not.
std::optional<int> optionalInt(const core::JSONValue& json, std::string_view key) {
  const auto* v = present(json, key);
  if (v == nullptr) return std::nullopt;
  if (!v->intValue()) badField(key);
  return static_cast<int>(*v->intValue());
}

// Text that matches no row fails in the same way as a value that is not a string, so an unknown
// name is never replaced by a default.
template <class E>
E requiredEnum(const core::JSONValue& json, std::string_view key) {
  const auto* v = present(json, key);
  if (v == nullptr || !v->isString()) badField(key);
  auto e = fromRawValue<E>(*v->stringValue());
  if (!e) badField(key);
  return *e;
}

template <class E>
std::optional<E> optionalEnum(const core::JSONValue& json, std::string_view key) {
  // Once the field is known to be there, the strict reader takes over, so an unknown name throws
  // instead of being dropped.
  if (present(json, key) == nullptr) return std::nullopt;
  return requiredEnum<E>(json, key);
}

}  // namespace

std::string_view rawValue(LocalOCRMode v) noexcept { return lookup(kOCRModes, v); }
std::string_view rawValue(LocalDocumentFormat v) noexcept { return lookup(kFormats, v); }
std::string_view rawValue(LocalPageSource v) noexcept { return lookup(kSources, v); }
std::string_view rawValue(PDFPageKind v) noexcept { return lookup(kKinds, v); }
std::string_view rawValue(OCRLanguage v) noexcept { return lookup(kLanguages, v); }
std::string_view rawValue(ProgressStage v) noexcept { return lookup(kStages, v); }
std::string_view rawValue(LocalDocumentErrorCode v) noexcept { return lookup(kCodes, v); }
std::string_view rawValue(LocalVisionMode v) noexcept { return lookup(kVisionModes, v); }

// The enum cannot be deduced from the text, so callers name it, as in
// fromRawValue<OCRLanguage>("nld"). An enum read through requiredEnum needs a specialisation here.
template <>
std::optional<LocalOCRMode> fromRawValue(std::string_view t) noexcept { return reverse(kOCRModes, t); }
template <>
std::optional<LocalDocumentFormat> fromRawValue(std::string_view t) noexcept { return reverse(kFormats, t); }
template <>
std::optional<LocalPageSource> fromRawValue(std::string_view t) noexcept { return reverse(kSources, t); }
template <>
std::optional<PDFPageKind> fromRawValue(std::string_view t) noexcept { return reverse(kKinds, t); }
template <>
std::optional<OCRLanguage> fromRawValue(std::string_view t) noexcept { return reverse(kLanguages, t); }
template <>
std::optional<ProgressStage> fromRawValue(std::string_view t) noexcept { return reverse(kStages, t); }
template <>
std::optional<LocalDocumentErrorCode> fromRawValue(std::string_view t) noexcept { return reverse(kCodes, t); }
template <>
std::optional<LocalVisionMode> fromRawValue(std::string_view t) noexcept { return reverse(kVisionModes, t); }

core::JSONValue LocalDocumentPage::toJSON() const {
  core::JSONObject out;
  out.set("page", page);
  out.set("source", std::string(rawValue(source)));
  out.set("text", text);
  // Unset optionals are left out instead of written as null; fromJSON reads either form as
  // nullopt.
  if (confidence) out.set("confidence", *confidence);
  if (kind) out.set("kind", std::string(rawValue(*kind)));
  return core::JSONValue(std::move(out));
}

LocalDocumentPage LocalDocumentPage::fromJSON(const core::JSONValue& json) {
  // A value that is not an object has no field to blame, so the error names the first required
  // one.
  if (!json.isObject()) badField("page");
  LocalDocumentPage page;
  page.page = requiredInt(json, "page");
  page.source = requiredEnum<LocalPageSource>(json, "source");
  const auto* text = present(json, "text");
  // The text must be there, but it may be an empty string, so a blank page survives the round
  // trip.
  if (text == nullptr || !text->isString()) badField("text");
  page.text = *text->stringValue();
  page.confidence = optionalInt(json, "confidence");
  page.kind = optionalEnum<PDFPageKind>(json, "kind");
  return page;
}

core::JSONValue LocalDocumentProgress::toJSON() const {
  core::JSONObject out;
  out.set("stage", std::string(rawValue(stage)));
  if (page) out.set("page", *page);
  if (totalPages) out.set("totalPages", *totalPages);
  out.set("progress", progress);
  return core::JSONValue(std::move(out));
}

// Stage and progress are required. Page and totalPages may be absent, as toJSON leaves them out
// when unset.
LocalDocumentProgress LocalDocumentProgress::fromJSON(const core::JSONValue& json) {
  if (!json.isObject()) badField("stage");
  LocalDocumentProgress p;
  p.stage = requiredEnum<ProgressStage>(json, "stage");
  p.page = optionalInt(json, "page");
  p.totalPages = optionalInt(json, "totalPages");
  const auto progress = json.number("progress");
  if (!progress) badField("progress");
  p.progress = *progress;
  return p;
}

core::JSONValue LocalDocumentOCRInfo::toJSON() const {
  core::JSONObject out;
  out.set("pages", pages);
  if (averageConfidence) out.set("averageConfidence", *averageConfidence);
  // This list and the languages are set even when empty, because fromJSON throws if either one is
  // missing.
  out.set("lowConfidencePages", lowConfidencePages);
  core::JSONValue::Array langs;
  for (auto l : languages) langs.emplace_back(std::string(rawValue(l)));
  out.set("languages", core::JSONValue(std::move(langs)));
  return core::JSONValue(std::move(out));
}

LocalDocumentOCRInfo LocalDocumentOCRInfo::fromJSON(const core::JSONValue& json) {
  if (!json.isObject()) badField("pages");
  LocalDocumentOCRInfo info;
  info.pages = requiredInt(json, "pages");
  info.averageConfidence = optionalInt(json, "averageConfidence");
  const auto* low = present(json, "lowConfidencePages");
  if (low == nullptr || !low->isArray()) badField("lowConfidencePages");
  // One element that is not an integer rejects the whole record; nothing is skipped.
  for (const auto& v : *low->arrayValue()) {
    if (!v.intValue()) badField("lowConfidencePages");
    info.lowConfidencePages.push_back(static_cast<int>(*v.intValue()));
  }
  const auto* langs = present(json, "languages");
  if (langs == nullptr || !langs->isArray()) badField("languages");
  for (const auto& v : *langs->arrayValue()) {
    // A non-string element becomes nullopt here, so the check below covers both a wrong type and
    // an unknown language.
    const auto l = v.isString() ? fromRawValue<OCRLanguage>(*v.stringValue()) : std::nullopt;
    if (!l) badField("languages");
    info.languages.push_back(*l);
  }
  return info;
}

// The charge is in scalars, not bytes, the same unit in which takeTextPrefix counts and cuts.
bool ExtractionBudget::takeText(std::string_view text) noexcept {
  return takeCharacters(static_cast<std::int64_t>(text::scalarCount(text)));
}

// All or nothing, and a refusal is final. With 10 left, a request for 10 passes and leaves 0. A
// request for 12 deducts nothing but sets exhausted_, after which even a request for 3 is refused.
bool ExtractionBudget::takeCharacters(std::int64_t count) noexcept {
  if (exhausted_ || count > charactersLeft_) {
    exhausted_ = true;
    return false;
  }
  charactersLeft_ -= count;
  return true;
}

// Unlike takeText, this keeps the part that fits. With 10 left and 15 characters, the text is cut
// to 10, the budget drops to 0 and the result is true, so true does not mean that the text is
// whole. Once the budget is exhausted the result is false and the text is left as it was.
bool ExtractionBudget::takeTextPrefix(std::string& text) {
  if (exhausted_) return false;
  const auto count = static_cast<std::int64_t>(text::scalarCount(text));
  if (count <= charactersLeft_) {
    charactersLeft_ -= count;
    return true;
  }
  // The clamp comes before the cast because a negative remainder would turn into a huge unsigned
  // length and cut nothing.
  text = text::prefixScalars(text, static_cast<std::size_t>(std::max<std::int64_t>(charactersLeft_, 0)));
  charactersLeft_ = 0;
  exhausted_ = true;
  return !text.empty();
}

// Elements have a latch of their own, so running out of them does not make takeCharacters or
// takeCells refuse.
bool ExtractionBudget::takeElements(std::int64_t count) noexcept {
  if (elementsExhausted_ || count > elementsLeft_) {
    elementsExhausted_ = true;
    return false;
  }
  elementsLeft_ -= count;
  return true;
}

// Shares exhausted_ with the character methods: one refused request for cells also ends the taking
// of text, and the other way round.
bool ExtractionBudget::takeCells(std::int64_t count) noexcept {
  if (exhausted_ || count > cellsLeft_) {
    exhausted_ = true;
    return false;
  }
  cellsLeft_ -= count;
  return true;
}

// The later initialisers read the options member and not opts, which has been moved from by then.
// This relies on options being declared before languages and budget in the class, since members
// are initialised in declaration order. An empty language list becomes Dutch and English.
Extraction::Extraction(LocalDocumentExtractionOptions opts)
    : options(std::move(opts)),
      languages(options.languages.empty() ? std::vector<OCRLanguage>{OCRLanguage::nld, OCRLanguage::eng}
                                          : options.languages),
      budget(options.maxCharacters, options.maxCells, options.maxElements) {
  // Zero or a negative timeout does not mean unlimited; it selects 900 seconds, a quarter of an
  // hour.
  const double seconds = options.timeout > 0 ? options.timeout : 900.0;
  // The steady clock keeps the deadline in place when the system time is changed. Time counts from
  // construction, not from the first page.
  deadline = std::chrono::steady_clock::now() +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

bool Extraction::pastDeadline() const noexcept { return std::chrono::steady_clock::now() >= deadline; }

// Never negative: once pastDeadline is true this gives 0, so the result can be used as a remaining
// time without another check.
double Extraction::secondsLeft() const noexcept {
  const auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
  return left > 0 ? left : 0;
}

void Extraction::report(const LocalDocumentProgress& progress) const {
  if (options.onProgress) options.onProgress(progress);
}

void Extraction::throwIfCancelled() const { core::throwIfCancelled(options.stop); }

// Counts scalars, not bytes. In the branch for non-ASCII text, nextScalar has to move pos forward,
// as nothing else there does.
std::size_t nonWhitespaceCount(std::string_view t) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < t.size()) {
    // ASCII, most of a page, without decoding: its white space is tab to
    // carriage return and the space.
    const auto byte = static_cast<unsigned char>(t[pos]);
    if (byte < 0x80) {
      ++pos;
      if (byte != ' ' && (byte < 0x09 || byte > 0x0D)) ++n;
    } else if (!text::isWhite(text::nextScalar(t, pos))) {
      ++n;
    }
  }
  return n;
}

// Works in two passes. "a \r\n\r\n\r\n\r\nb" first becomes "a", four line feeds and "b", and then
// "a\n\nb", because runs of line feeds are cut to two.
std::string normalizedDocumentText(std::string_view input) {
  // Line ends to line feeds, trailing spaces and tabs dropped per line.
  std::string lines;
  lines.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '\r') {
      // Skips the line feed of a CR LF pair, which would otherwise count as a second line end and
      // put a blank line after every line.
      if (i + 1 < input.size() && input[i + 1] == '\n') ++i;
      while (!lines.empty() && (lines.back() == ' ' || lines.back() == '\t')) lines.pop_back();
      lines.push_back('\n');
    } else if (c == '\n') {
      while (!lines.empty() && (lines.back() == ' ' || lines.back() == '\t')) lines.pop_back();
      lines.push_back('\n');
    } else {
      lines.push_back(c);
    }
  }
  while (!lines.empty() && (lines.back() == ' ' || lines.back() == '\t')) lines.pop_back();
  // Collapsing has to follow the trimming: a line of only spaces or tabs is empty by now, so the
  // feeds around it count as one run.
  std::string out;
  out.reserve(lines.size());
  int feeds = 0;
  for (char c : lines) {
    if (c == '\n') {
      // Two feeds in a row leave one blank line between paragraphs; the third and later ones are
      // dropped.
      if (++feeds > 2) continue;
    } else {
      feeds = 0;
    }
    out.push_back(c);
  }
  return std::string(text::trimWhite(out));
}

}  // namespace corvane::documents
