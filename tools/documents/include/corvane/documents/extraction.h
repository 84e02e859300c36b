#pragma once

// The values of one document extraction: what the caller asks for, how it
// reports progress, the working state the format readers share, and the
// answer or the error.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::documents {

enum class LocalOCRMode { automatic, off, force };
enum class LocalDocumentFormat { pdf, docx, pptx, xlsx, odf, rtf, image, text, legacyOffice };
enum class LocalPageSource { textLayer, ocr, vision, office, spreadsheet, plainText };
enum class PDFPageKind { text, scan, mixed, empty };
enum class OCRLanguage { nld, eng, deu, fra };
enum class ProgressStage { reading, ocr, vision, converting };
enum class LocalDocumentErrorCode { unsupported, tooLarge, unreadable, empty, needsLibreOffice };
enum class LocalVisionMode { off, images, imagesAndPages };

// Raw values ("auto", "text-layer", "legacy-office", ...) in both directions;
// an unknown text gives no value.
std::string_view rawValue(LocalOCRMode value) noexcept;
std::string_view rawValue(LocalDocumentFormat value) noexcept;
std::string_view rawValue(LocalPageSource value) noexcept;
std::string_view rawValue(PDFPageKind value) noexcept;
std::string_view rawValue(OCRLanguage value) noexcept;
std::string_view rawValue(ProgressStage value) noexcept;
std::string_view rawValue(LocalDocumentErrorCode value) noexcept;
std::string_view rawValue(LocalVisionMode value) noexcept;

template <class E>
std::optional<E> fromRawValue(std::string_view text) noexcept;

// One page of a PDF, or one part of another document.
struct LocalDocumentPage {
  int page = 1;
  LocalPageSource source = LocalPageSource::plainText;
  std::string text;
  std::optional<int> confidence;
  std::optional<PDFPageKind> kind;

  bool operator==(const LocalDocumentPage&) const = default;
  core::JSONValue toJSON() const;
  // Throws core::JSONError (code unexpectedCharacter) on a missing field, a
  // wrong type or an unknown raw value.
  static LocalDocumentPage fromJSON(const core::JSONValue& json);
};

struct LocalDocumentProgress {
  ProgressStage stage = ProgressStage::reading;
  std::optional<int> page;
  std::optional<int> totalPages;
  double progress = 0;

  bool operator==(const LocalDocumentProgress&) const = default;
  core::JSONValue toJSON() const;
  static LocalDocumentProgress fromJSON(const core::JSONValue& json);
};

struct LocalDocumentOCRInfo {
  int pages = 0;
  std::optional<int> averageConfidence;
  std::vector<int> lowConfidencePages;
  std::vector<OCRLanguage> languages;

  bool operator==(const LocalDocumentOCRInfo&) const = default;
  core::JSONValue toJSON() const;
  static LocalDocumentOCRInfo fromJSON(const core::JSONValue& json);
};

struct LocalDocumentResult {
  std::string fileName;
  LocalDocumentFormat format = LocalDocumentFormat::text;
  std::string mimeType;
  std::string text;
  std::vector<LocalDocumentPage> pages;
  int pageCount = 0;
  std::vector<std::string> warnings;
  LocalDocumentOCRInfo ocr;
  std::vector<int> visionPages;
  bool incomplete = false;
  std::int64_t durationMs = 0;

  bool operator==(const LocalDocumentResult&) const = default;
};

// The one error of an extraction: a Dutch sentence ready to show, and a code.
class LocalDocumentError : public TypedError<LocalDocumentErrorCode> {
 public:
  LocalDocumentError(std::string message, LocalDocumentErrorCode code)
      : TypedError(code, message), message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }
  bool operator==(const LocalDocumentError& other) const {
    return code() == other.code() && message_ == other.message_;
  }

 private:
  std::string message_;
};

// Settings of the local image model. Absent in the options: no image model.
struct LocalVisionOptions {
  std::string model;
  LocalVisionMode mode = LocalVisionMode::off;
  int maxCalls = 0;
};

// Turns a picture (JPEG bytes) into a description through an image model.
class VisionTranscribing {
 public:
  virtual ~VisionTranscribing() = default;
  virtual std::string transcribe(const std::string& model, const std::vector<std::uint8_t>& jpeg,
                                 std::stop_token stop) = 0;
};

struct LocalDocumentExtractionOptions {
  using ProgressCallback = std::function<void(const LocalDocumentProgress&)>;

  LocalDocumentExtractionOptions() = default;
  LocalDocumentExtractionOptions(std::optional<std::string> fileName_, std::optional<std::string> mimeType_,
                                 LocalOCRMode ocr_, std::vector<OCRLanguage> languages_,
                                 std::optional<int> maxOCRPages_, std::optional<LocalVisionOptions> vision_,
                                 ProgressCallback onProgress_)
      : fileName(std::move(fileName_)),
        mimeType(std::move(mimeType_)),
        ocr(ocr_),
        languages(std::move(languages_)),
        maxOCRPages(maxOCRPages_),
        vision(std::move(vision_)),
        onProgress(std::move(onProgress_)) {}

  std::optional<std::string> fileName;
  std::optional<std::string> mimeType;
  LocalOCRMode ocr = LocalOCRMode::automatic;
  std::vector<OCRLanguage> languages;
  std::optional<int> maxOCRPages;
  double timeout = 900;
  std::int64_t maxBytes = 52'428'800;
  std::optional<LocalVisionOptions> vision;
  std::shared_ptr<VisionTranscribing> visionReader;
  ProgressCallback onProgress;
  // Output bounds of one extraction. Repeated rows and columns of OpenDocument
  // tables, declared spreadsheet areas and many small entries can multiply a
  // small file into an enormous text; the budget stops that and marks the
  // result incomplete.
  std::int64_t maxCharacters = 20'000'000;
  std::int64_t maxCells = 2'000'000;
  // Elements and attributes of the XML parts read. Each takes up to about
  // 200 bytes once parsed, so a part of millions of empty elements, a few
  // hundred kilobytes compressed, cannot take gigabytes.
  std::int64_t maxElements = 4'000'000;
  // Bytes that all ZIP entries of one document may inflate to together.
  std::int64_t maxInflatedBytes = 512LL * 1024 * 1024;
  // Cancellation of the extraction.
  std::stop_token stop;
};

// The output bounds of one extraction: characters (Unicode scalars) of text
// produced, cells of tables and sheets, and elements of the XML parts parsed.
// Readers ask before they add; once a request for text or cells is refused
// the budget stays exhausted. One reader at a time.
class ExtractionBudget {
 public:
  ExtractionBudget(std::int64_t maxCharacters, std::int64_t maxCells, std::int64_t maxElements = INT64_MAX)
      : charactersLeft_(maxCharacters), cellsLeft_(maxCells), elementsLeft_(maxElements) {}
  static ExtractionBudget unlimited() { return {INT64_MAX, INT64_MAX, INT64_MAX}; }

  // True when `text` still fits; the characters are then counted.
  bool takeText(std::string_view text) noexcept;
  // Counts what still fits of `text` and cuts it to that (at a character
  // boundary), so the text read so far is kept when the budget runs out
  // inside one block. False when nothing of it could be taken.
  bool takeTextPrefix(std::string& text);
  bool takeCharacters(std::int64_t count) noexcept;
  bool takeCells(std::int64_t count = 1) noexcept;
  // Parsed XML elements and attributes; false once they are used up. Running
  // out ends the parsing of parts, not the reading of what was parsed, so it
  // leaves the text and cells alone.
  bool takeElements(std::int64_t count) noexcept;
  // A reader's own limit (not this budget's) left part of the document out.
  void noteDropped() noexcept { dropped_ = true; }
  bool exhausted() const noexcept { return exhausted_; }
  bool elementsExhausted() const noexcept { return elementsExhausted_; }
  // Any limit stopped part of the work: the result is incomplete.
  bool limitReached() const noexcept { return exhausted_ || elementsExhausted_ || dropped_; }
  std::int64_t charactersLeft() const noexcept { return charactersLeft_; }

 private:
  std::int64_t charactersLeft_;
  std::int64_t cellsLeft_;
  std::int64_t elementsLeft_;
  bool exhausted_ = false;
  bool elementsExhausted_ = false;
  bool dropped_ = false;
};

// The working state of one extraction, filled by the format readers one step
// after another on the extracting thread.
class Extraction {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;

  explicit Extraction(LocalDocumentExtractionOptions options);

  LocalDocumentExtractionOptions options;
  std::vector<OCRLanguage> languages;
  std::vector<LocalDocumentPage> pages;
  std::vector<std::string> warnings;
  std::vector<int> visionPages;
  std::vector<std::pair<int, int>> confidences;
  bool incomplete = false;
  int visionCalls = 0;
  SteadyTime deadline;
  ExtractionBudget budget;

  bool pastDeadline() const noexcept;
  double secondsLeft() const noexcept;
  void report(const LocalDocumentProgress& progress) const;
  void throwIfCancelled() const;
  // Marks the result incomplete when the budget ran out while reading.
  void settleBudget() noexcept {
    if (budget.limitReached()) incomplete = true;
  }
};

// Number of Unicode scalars that are not white space.
std::size_t nonWhitespaceCount(std::string_view text);
// Line ends to line feeds, trailing blanks of lines removed, at most one empty
// line in a row, trimmed.
std::string normalizedDocumentText(std::string_view text);

}  // namespace corvane::documents
