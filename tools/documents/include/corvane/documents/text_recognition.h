#pragma once

// Text recognition on this computer (Tesseract), the bitmaps it reads, and
// the image operations around it: preparing a picture file for recognition
// and JPEG encoding for the local image model.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/documents/extraction.h"

namespace corvane::documents {

// 8-bit RGB, rows packed.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  static Bitmap white(int width, int height);
};

struct OCRResult {
  std::string text;
  int confidence = 0;
  std::vector<OCRLanguage> languages;
  bool operator==(const OCRResult&) const = default;
};

// At most `limit` holders at once, served in arrival order; a waiter whose
// stop token fires leaves the queue with CancelledError.
class RecognitionLimiter {
 public:
  explicit RecognitionLimiter(int limit);
  void acquire(std::stop_token stop);
  void release();
  int limit() const noexcept { return limit_; }
  int active() const;
  std::size_t waiting() const;

  // The one limiter of the process: 2 on machines with 8 or more processors,
  // else 1.
  static RecognitionLimiter& shared();

 private:
  struct Impl;
  int limit_;
  std::shared_ptr<Impl> impl_;
};

namespace TextRecognizer {

// The engine's confidence (Tesseract's word confidences, character-weighted)
// mapped onto the scale the thresholds of this module were set on; see
// calibratedConfidence.
OCRResult recognize(const Bitmap& image, const std::vector<OCRLanguage>& languages, std::stop_token stop = {});
// One pass without the limiter or the retry.
OCRResult perform(const Bitmap& image, const std::vector<OCRLanguage>& languages, std::stop_token stop = {});
// Tesseract's raw word confidence to the scale the thresholds (60: doubtful)
// were set on; measured on tests/data/ocr-calibration (README there).
int calibratedConfidence(double tesseractConfidence);
// One pass returning the engine's own character-weighted word confidence
// (0 to 100) instead of the calibrated one: for calibration.
OCRResult measure(const Bitmap& image, const std::vector<OCRLanguage>& languages, double& engineConfidence,
                  std::stop_token stop = {});
// Languages whose trained data is installed.
bool isAvailable(OCRLanguage language);

}  // namespace TextRecognizer

// Recognition raced against the time limit; none when the time ran out.
// Recognition is cancelled and its thread joined before this returns.
std::optional<OCRResult> recognizeWithinTime(const Bitmap& image, const std::vector<OCRLanguage>& languages,
                                             double seconds, std::stop_token stop = {});

// Picture file bytes to an upright image ready for recognition: enlarged up to
// twice when its longer side is under 1600 pixels, reduced above 6000,
// refused above 120 million pixels or when it cannot be decoded.
std::optional<Bitmap> recognitionImage(core::ByteView bytes, int frame = 0);
// Frames of a picture file (TIFF pages); 0 when it cannot be decoded.
int imageFrameCount(core::ByteView bytes);
// Pixel size of a picture file without decoding it; none when unknown.
std::optional<std::pair<int, int>> imagePixelSize(core::ByteView bytes);

// JPEG bytes of the image with its longer side at most `longestSide`.
std::optional<std::vector<std::uint8_t>> jpegData(const Bitmap& image, int longestSide, double quality);

// Fewer than 40 characters that are not white space, or confidence under 60.
bool needsVision(std::string_view text, int confidence);

// "nld+eng, fra" -> nld, eng, fra; nothing valid -> nld, eng.
std::vector<OCRLanguage> parseOCRLanguages(std::optional<std::string_view> text);

}  // namespace corvane::documents
