// Picture files and the pictures embedded in Word and PowerPoint packages:
// text recognition within the deadline, and the local image model where the
// recognised text is thin.

#include <algorithm>

#include "corvane/documents/text_recognition.h"
#include "corvane/documents/vision.h"
#include "readers.h"

namespace corvane::documents::readers {

// Reads the text in pictures, either each frame of a picture file or the pictures inside an Office
// package, and stores it as pages of the shared Extraction. Each picture is decoded to a bitmap,
// recognised within the seconds still left, and passed to the local image model when the
// recognised text is thin. Pages, confidences, progress and warnings all build up in that one
// Extraction. When time runs out or recognition gives nothing, the loop ends with incomplete set
// and the pages already added stay.
void extractImage(core::ByteView bytes, std::string_view key, Extraction& extraction) {
  const auto& options = extraction.options;
  const bool hasModel = options.vision && !options.vision->model.empty();
  if (options.ocr == LocalOCRMode::off && !hasModel) {
    throw LocalDocumentError("Dit is een afbeelding; tekstherkenning (OCR) staat uit, dus de inhoud is niet gelezen.",
                             LocalDocumentErrorCode::empty);
  }
  const int frames = imageFrameCount(bytes);
  if (frames < 1) {
    if (key == ".heic" || key == ".heif") {
      throw LocalDocumentError(
          "HEIC-foto's kunnen niet lokaal worden gelezen. Exporteer de foto als JPEG of PNG en probeer het opnieuw.",
          LocalDocumentErrorCode::unsupported);
    }
    throw LocalDocumentError("Deze afbeelding is beschadigd of kan niet worden geopend.", LocalDocumentErrorCode::unreadable);
  }
  // An unset limit or one below 1 means 100 frames, and larger values stop at 1000: 0 gives 100,
  // 250 stays 250, 5000 gives 1000.
  const int limit = (!options.maxOCRPages || *options.maxOCRPages < 1) ? 100 : std::min(*options.maxOCRPages, 1000);
  const int toRead = std::max(1, std::min(limit, frames));
  if (toRead < frames) extraction.incomplete = true;
  for (int k = 0; k < toRead; ++k) {
    const int n = k + 1;
    extraction.throwIfCancelled();
    if (extraction.pastDeadline()) {
      extraction.incomplete = true;
      break;
    }
    const auto image = recognitionImage(bytes, k);
    if (!image) {
      // With the first frame unreadable there is no page to return, so the whole file fails; at a
      // later frame the pages before it are kept.
      if (k == 0) {
        throw LocalDocumentError("Deze afbeelding is beschadigd of kan niet worden geopend.",
                                 LocalDocumentErrorCode::unreadable);
      }
      break;
    }
    extraction.report({ProgressStage::ocr, n, toRead, static_cast<double>(k) / toRead});
    std::optional<OCRResult> result;
    if (options.ocr != LocalOCRMode::off) {
      // The time is taken again here because decoding the frame has used some of it since the
      // deadline check above.
      const double left = extraction.secondsLeft();
      if (left <= 0) {
        extraction.incomplete = true;
        break;
      }
      result = recognizeWithinTime(*image, extraction.languages, left, options.stop);
      if (!result) {
        extraction.incomplete = true;
        break;
      }
      extraction.confidences.emplace_back(n, result->confidence);
      extraction.report({ProgressStage::ocr, n, toRead, std::min(1.0, static_cast<double>(k) / toRead + 1.0 / toRead)});
      extraction.pages.push_back({n, LocalPageSource::ocr, result->text, result->confidence, std::nullopt});
    } else {
      // With recognition off an empty page is still added, because the model branch below writes
      // its description into the last page.
      extraction.pages.push_back({n, LocalPageSource::ocr, "", std::nullopt, std::nullopt});
    }
    // Without a recognition result every frame goes to the model; with one, only frames whose text
    // or confidence needsVision finds too thin. hasModel already implies that options.vision is
    // set.
    if (hasModel && options.vision->mode != LocalVisionMode::off &&
        (!result || needsVision(result->text, result->confidence))) {
      if (auto description = describeImage(extraction, *image, n, toRead, static_cast<double>(k + 1) / toRead)) {
        auto& entry = extraction.pages.back();
        entry.source = LocalPageSource::vision;
        entry.text = (!result || result->text.empty()) ? *description
                                                       : result->text + "\n\n[Lokaal beeldmodel]\n" + *description;
      }
    }
  }
  if (options.ocr != LocalOCRMode::off) {
    extraction.warnings.push_back(
        std::string("De tekst in de afbeelding is lokaal met tekstherkenning (OCR) gelezen; wat er verder op staat "
                    "(foto, grafiek, schema) is ") +
        (extraction.visionPages.empty() ? "niet beoordeeld." : "door het lokale beeldmodel beschreven."));
  }
}

// Returns how many pages were added. The pictures are chosen and decoded first, so that progress
// can be reported against a known total.
int recognizeEmbeddedImages(const std::vector<EmbeddedImage>& images, Extraction& extraction) {
  std::vector<Bitmap> selected;
  for (const auto& picture : images) {
    const auto size = imagePixelSize(picture.data);
    if (!size) continue;
    // The area is tested before decoding: 100 by 100 pixels is 10,000 and is skipped, 160 by 100
    // is exactly 16,000 and is kept. Widening to 64 bits first keeps the product from overflowing
    // int.
    if (static_cast<std::int64_t>(size->first) * size->second < 16'000) continue;
    if (auto image = recognitionImage(picture.data)) selected.push_back(std::move(*image));
    // Only decoded pictures count towards the 20, so small or unreadable ones take no place.
    if (selected.size() == 20) break;
  }
  if (selected.empty()) return 0;
  const int n = static_cast<int>(selected.size());
  int added = 0;
  const auto& options = extraction.options;
  // k numbers the selected pictures, not the positions in images: if the first picture is skipped,
  // the second is reported as picture 1.
  for (int k = 1; k <= n; ++k) {
    const Bitmap& image = selected[static_cast<std::size_t>(k - 1)];
    extraction.throwIfCancelled();
    if (extraction.pastDeadline()) {
      extraction.incomplete = true;
      break;
    }
    extraction.report({ProgressStage::ocr, k, n, static_cast<double>(k - 1) / n});
    const double left = extraction.secondsLeft();
    if (left <= 0) {
      extraction.incomplete = true;
      break;
    }
    const auto result = recognizeWithinTime(image, extraction.languages, left, options.stop);
    if (!result) {
      extraction.incomplete = true;
      break;
    }
    extraction.confidences.emplace_back(k, result->confidence);
    extraction.report({ProgressStage::ocr, k, n, std::min(static_cast<double>(k) / n, 1.0)});
    std::optional<std::string> description;
    if (options.vision && options.vision->mode != LocalVisionMode::off && needsVision(result->text, result->confidence))
      description = describeImage(extraction, image, k, n, static_cast<double>(k) / n);
    std::string text = result->text;
    if (description) text = result->text.empty() ? *description : result->text + "\n\n[Lokaal beeldmodel]\n" + *description;
    // The count covers the model's description too, and ten characters other than white space are
    // the least that make a page. The confidence above is recorded even when no page follows.
    if (nonWhitespaceCount(text) > 9) {
      // Picture 1 becomes page 2, picture 2 page 3. The source is vision as soon as a description
      // has changed the recognised text.
      extraction.pages.push_back({k + 1, text == result->text ? LocalPageSource::ocr : LocalPageSource::vision,
                                  "[Tekst in afbeelding " + std::to_string(k) + "]\n" + text, result->confidence,
                                  std::nullopt});
      ++added;
    }
  }
  return added;
}

}  // namespace corvane::documents::readers
