// PDF pages: the text layer of every page (poppler, through the PDF engine
// library), the kind of each page, text recognition of scanned and mixed
// pages within the page limit and the deadline, and the local image model
// for thin pages.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "corvane/documents/document_extractor.h"
#include "corvane/documents/pdf_engine.h"
#include "corvane/documents/pdf_pages.h"
#include "corvane/documents/text_recognition.h"
#include "corvane/documents/vision.h"
#include "readers.h"

namespace corvane::documents {

PDFPageKind classifyPage(std::int64_t c, std::int64_t i, std::int64_t p) {
  if (c >= 200) return PDFPageKind::text;
  if (c >= 25) return i > 0 ? PDFPageKind::mixed : PDFPageKind::text;
  if (i == 0 && p < 150) return PDFPageKind::empty;
  return PDFPageKind::scan;
}

std::optional<double> pdfRenderScale(double width, double height) {
  const double m = std::max(width, height);
  constexpr double kMax = 300.0 / 72.0;
  if (!(std::isfinite(m) && m > 0)) return kMax;
  double s = 5000.0 / m;
  if (s >= kMax) {
    s = kMax;
  } else if (s < 0.5) {
    return std::nullopt;
  }
  return std::round(s * 100.0) / 100.0;
}

namespace readers {

namespace {

std::optional<Bitmap> renderForOCR(const PdfDocument& doc, int index, double scale) {
  const auto img = doc.render(index, 72.0 * scale, CORVANE_PDF_RENDER_ARGB);
  if (!img) return std::nullopt;
  Bitmap b;
  b.width = img->width;
  b.height = img->height;
  b.rgb.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height) * 3);
  for (int y = 0; y < b.height; ++y) {
    // argb32 rows hold 0xAARRGGBB words in native order.
    const unsigned char* bytes = img->data.data() + static_cast<std::ptrdiff_t>(y) * img->bytesPerRow;
    std::uint8_t* dst = b.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) * 3;
    for (int x = 0; x < b.width; ++x) {
      std::uint32_t word = 0;
      std::memcpy(&word, bytes + static_cast<std::ptrdiff_t>(x) * 4, sizeof word);
      dst[3 * x] = static_cast<std::uint8_t>(word >> 16);
      dst[3 * x + 1] = static_cast<std::uint8_t>(word >> 8);
      dst[3 * x + 2] = static_cast<std::uint8_t>(word);
    }
  }
  return b;
}

std::optional<std::string> pageText(const PdfDocument& doc, int index) {
  auto t = doc.pageText(index, CORVANE_PDF_TEXT_READING);
  // poppler separates pages with form feeds.
  if (t) t->erase(std::remove(t->begin(), t->end(), '\f'), t->end());
  return t;
}

// Every page's text layer, in page order (none for a page that cannot be
// read). A long document is read by a few threads at once, each with its
// own document (a document is used by one thread at a time) taking the
// next page not yet taken; `doc` is the caller's. Each extra document holds
// its own copy of the bytes, so large files are read by the caller alone.
std::vector<std::optional<std::string>> pageTexts(const CorvanePdfEngineTable& engine, core::ByteView bytes,
                                                  const PdfDocument& doc, int count, const Extraction& extraction) {
  constexpr int kPagesPerReader = 16;
  constexpr int kMostReaders = 4;
  constexpr std::size_t kLargestShared = 32u << 20;
  std::vector<std::optional<std::string>> texts(static_cast<std::size_t>(count));
  std::atomic<int> next{0};
  std::mutex failedLock;
  std::exception_ptr failed;
  const auto read = [&](const PdfDocument& from) {
    try {
      for (int i = next++; i < count; i = next++) {
        extraction.throwIfCancelled();
        texts[static_cast<std::size_t>(i)] = pageText(from, i);
      }
    } catch (...) {
      // The others stop at their next page; the first failure is rethrown.
      next = count;
      const std::lock_guard<std::mutex> lock(failedLock);
      if (!failed) failed = std::current_exception();
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int readers = bytes.size() > kLargestShared
                          ? 1
                          : std::clamp(std::min(count / kPagesPerReader, static_cast<int>(cores)), 1, kMostReaders);
  {
    std::vector<std::jthread> helpers;
    for (int r = 1; r < readers; ++r) {
      try {
        helpers.emplace_back([&] {
          // A copy that does not open leaves its pages to the others.
          const PdfDocument own(engine, bytes);
          if (own.opened()) read(own);
        });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: fewer readers
      }
    }
    read(doc);
  }
  if (failed) std::rethrow_exception(failed);
  return texts;
}

}  // namespace

void extractPDF(core::ByteView bytes, Extraction& extraction) {
  documents::extractPDF(processPdfEngine(), bytes, extraction);
}

}  // namespace readers

void extractPDF(const PdfEngineLoad& engine, core::ByteView bytes, Extraction& extraction) {
  using namespace readers;
  if (engine.table == nullptr) {
    throw LocalDocumentError("Deze PDF kan niet worden gelezen: de PDF-lezer van dit programma ontbreekt of kon niet "
                             "worden geladen (" +
                                 engine.problem + ").",
                             LocalDocumentErrorCode::unreadable);
  }
  const PdfDocument doc(*engine.table, bytes);
  if (doc.status() == PdfDocument::Status::encrypted) {
    throw LocalDocumentError("Deze PDF is met een wachtwoord beveiligd en kan niet worden gelezen.",
                             LocalDocumentErrorCode::unreadable);
  }
  if (!doc.opened()) {
    throw LocalDocumentError("Deze PDF kan niet worden geopend: het bestand is geen geldige PDF of is beschadigd.",
                             LocalDocumentErrorCode::unreadable);
  }
  const auto& options = extraction.options;
  const int count = std::max(0, doc.pageCount());

  auto layers = pageTexts(*engine.table, bytes, doc, count, extraction);
  std::vector<std::string> texts(static_cast<std::size_t>(count));
  std::vector<PDFPageKind> kinds(static_cast<std::size_t>(count), PDFPageKind::empty);
  std::vector<int> oversized;
  for (int i = 0; i < count; ++i) {
    extraction.throwIfCancelled();
    auto& text = layers[static_cast<std::size_t>(i)];
    if (!text) continue;
    texts[static_cast<std::size_t>(i)] = std::move(*text);
    const auto c = static_cast<std::int64_t>(nonWhitespaceCount(texts[static_cast<std::size_t>(i)]));
    // What a page draws matters only below 200 characters; counting it
    // walks the page's content streams, so past the deadline the remaining
    // pages go by their text.
    PdfPageContent content;
    const bool inTime = !extraction.pastDeadline();
    if (!inTime) extraction.incomplete = true;
    // Within the packages' inflation budget: counting a page's drawing holds
    // its content streams and some three times their size while it parses
    // them, so a page may inflate to a quarter of the budget. A small file
    // whose page inflates to gigabytes is not counted, and said so.
    if (c < 200 && inTime) content = doc.pageContent(i, options.maxInflatedBytes / 4).value_or(PdfPageContent{});
    if (content.tooLarge) {
      extraction.incomplete = true;
      oversized.push_back(i + 1);
    }
    kinds[static_cast<std::size_t>(i)] = classifyPage(c, content.images, content.paths);
  }
  if (!oversized.empty()) {
    extraction.warnings.push_back("Pagina " + LocalDocumentExtractor::pageRanges(oversized) +
                                  " tekent meer inhoud dan lokaal wordt gelezen; wat die pagina tekent buiten de "
                                  "tekstlaag is niet gelezen.");
  }

  std::vector<int> candidates;
  for (int i = 0; i < count; ++i) {
    const auto k = kinds[static_cast<std::size_t>(i)];
    if (options.ocr == LocalOCRMode::force ||
        (options.ocr == LocalOCRMode::automatic && (k == PDFPageKind::scan || k == PDFPageKind::mixed)))
      candidates.push_back(i + 1);
  }
  const int limit = (!options.maxOCRPages || *options.maxOCRPages < 1) ? 100 : std::min(*options.maxOCRPages, 1000);
  std::set<int> recognitionSet(candidates.begin(), candidates.begin() + std::min<std::size_t>(candidates.size(), static_cast<std::size_t>(limit)));
  if (recognitionSet.size() < candidates.size()) {
    extraction.incomplete = true;
    extraction.warnings.push_back("Tekstherkenning is beperkt tot " + std::to_string(limit) + " pagina's; pagina " +
                                  LocalDocumentExtractor::pageRanges({candidates.begin() + limit, candidates.end()}) +
                                  " zijn niet met OCR gelezen.");
  }
  if (options.ocr == LocalOCRMode::off) {
    std::vector<int> visual;
    for (int i = 0; i < count; ++i)
      if (kinds[static_cast<std::size_t>(i)] == PDFPageKind::scan || kinds[static_cast<std::size_t>(i)] == PDFPageKind::mixed)
        visual.push_back(i + 1);
    if (!visual.empty()) {
      extraction.warnings.push_back("Pagina " + LocalDocumentExtractor::pageRanges(visual) +
                                    " bevat scans of afbeeldingen; tekstherkenning (OCR) stond uit, dus die inhoud is "
                                    "niet gelezen.");
    }
  }

  const double setSize = static_cast<double>(recognitionSet.size());
  int handled = 0;
  std::vector<int> tooLarge;
  for (int i = 0; i < count; ++i) {
    const int n = i + 1;
    const auto kind = kinds[static_cast<std::size_t>(i)];
    extraction.pages.push_back({n, LocalPageSource::textLayer, texts[static_cast<std::size_t>(i)], std::nullopt, kind});
    if (recognitionSet.count(n) == 0) continue;
    extraction.throwIfCancelled();
    if (extraction.pastDeadline()) {
      extraction.incomplete = true;
      continue;
    }
    const auto size = doc.pageSize(i);
    if (!size) continue;
    extraction.report({ProgressStage::ocr, n, count, handled / setSize});
    const auto scale = pdfRenderScale(size->width, size->height);
    if (!scale) {
      tooLarge.push_back(n);
      ++handled;
      continue;
    }
    const auto image = renderForOCR(doc, i, *scale);
    if (!image) {
      ++handled;
      continue;
    }
    const double left = extraction.secondsLeft();
    if (left <= 0) {
      extraction.incomplete = true;
      ++handled;
      continue;
    }
    const auto result = recognizeWithinTime(*image, extraction.languages, left, options.stop);
    if (!result) {
      extraction.incomplete = true;
      ++handled;
      continue;
    }
    extraction.confidences.emplace_back(n, result->confidence);
    const double progress = std::min(1.0, handled / setSize + 1.0 / setSize);
    extraction.report({ProgressStage::ocr, n, count, progress});
    ++handled;
    const auto t = static_cast<double>(nonWhitespaceCount(texts[static_cast<std::size_t>(i)]));
    const auto r = static_cast<double>(nonWhitespaceCount(result->text));
    const bool clearlyLonger = r > t * 1.5 + 50;
    const bool keepLayer = (kind == PDFPageKind::mixed && !clearlyLonger) ||
                           (options.ocr == LocalOCRMode::force && kind == PDFPageKind::text && !clearlyLonger);
    if (keepLayer) continue;
    auto& entry = extraction.pages.back();
    entry.source = LocalPageSource::ocr;
    entry.text = result->text;
    entry.confidence = result->confidence;
    if (options.vision && !options.vision->model.empty() && options.vision->mode == LocalVisionMode::imagesAndPages &&
        needsVision(result->text, result->confidence)) {
      if (auto description = describeImage(extraction, *image, n, count, progress)) {
        auto& described = extraction.pages.back();
        described.source = LocalPageSource::vision;
        described.text = result->text + "\n\n[Lokaal beeldmodel]\n" + *description;
      }
    }
  }

  if (!tooLarge.empty()) {
    extraction.warnings.push_back("Pagina " + LocalDocumentExtractor::pageRanges(tooLarge) +
                                  " is te groot (meer dan 353 cm) om met tekstherkenning te lezen; alleen de tekstlaag "
                                  "ervan is gebruikt.");
  }
  if (candidates.empty()) {
    // Only where no page gave text: a page of a few words is "empty" too.
    if (count > 0 && std::all_of(kinds.begin(), kinds.end(), [](PDFPageKind k) { return k == PDFPageKind::empty; }) &&
        std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return nonWhitespaceCount(t) == 0; }))
      extraction.warnings.emplace_back("De PDF bevat geen tekstlaag en geen afbeeldingen.");
  } else if (options.ocr != LocalOCRMode::off) {
    std::vector<int> recognised;
    for (const auto& p : extraction.pages)
      if (p.source != LocalPageSource::textLayer) recognised.push_back(p.page);
    extraction.warnings.push_back("Pagina " + LocalDocumentExtractor::pageRanges(recognised) +
                                  " is lokaal met tekstherkenning (OCR) gelezen; opmaak, handschrift en afbeeldingen "
                                  "zijn mogelijk niet volledig gelezen.");
  }
}

}  // namespace corvane::documents
