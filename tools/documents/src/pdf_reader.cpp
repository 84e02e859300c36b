// PDF pages: the text layer of every page (poppler), the kind of each page,
// text recognition of scanned and mixed pages within the page limit and the
// deadline, and the local image model for thin pages.

#include <glib.h>
#include <poppler.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "corvane/documents/document_extractor.h"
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

void silence(const std::string&, void*) {}

struct GlibDocument {
  PopplerDocument* doc = nullptr;
  ~GlibDocument() {
    if (doc != nullptr) g_object_unref(doc);
  }
};

// Images drawn on a page, through poppler's image mapping (image XObjects,
// also inside forms, and inline images).
std::int64_t imageCount(PopplerDocument* doc, int index) {
  if (doc == nullptr) return 0;
  PopplerPage* page = poppler_document_get_page(doc, index);
  if (page == nullptr) return 0;
  GList* list = poppler_page_get_image_mapping(page);
  const auto n = static_cast<std::int64_t>(g_list_length(list));
  poppler_page_free_image_mapping(list);
  g_object_unref(page);
  return n;
}

// poppler offers no access to a page's painting operators; drawn content is
// measured instead on a small rendering (18 dpi): a page whose ink covers
// more than 1% of its area counts as much drawing (the 150 paths of the
// classification), a blank page as none.
std::int64_t drawnContent(const poppler::page& page) {
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  const poppler::image img = renderer.render_page(&page, 18, 18);
  if (!img.is_valid() || img.width() < 1 || img.height() < 1) return 0;
  std::int64_t ink = 0;
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(img.const_data()) + static_cast<std::ptrdiff_t>(y) * img.bytes_per_row();
    for (int x = 0; x < img.width(); ++x) ink += row[x] < 200 ? 1 : 0;
  }
  return ink * 100 > static_cast<std::int64_t>(img.width()) * img.height() ? 150 : 0;
}

std::optional<Bitmap> renderForOCR(const poppler::page& page, double scale) {
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_paper_color(0xffffffff);
  renderer.set_image_format(poppler::image::format_argb32);
  const double dpi = 72.0 * scale;
  const poppler::image img = renderer.render_page(&page, dpi, dpi);
  if (!img.is_valid() || img.width() < 1 || img.height() < 1) return std::nullopt;
  Bitmap b;
  b.width = img.width();
  b.height = img.height();
  b.rgb.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height) * 3);
  for (int y = 0; y < b.height; ++y) {
    // argb32 rows hold 0xAARRGGBB words in native order.
    const auto* row = reinterpret_cast<const std::uint32_t*>(img.const_data() + static_cast<std::ptrdiff_t>(y) * img.bytes_per_row());
    std::uint8_t* dst = b.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) * 3;
    for (int x = 0; x < b.width; ++x) {
      dst[3 * x] = static_cast<std::uint8_t>(row[x] >> 16);
      dst[3 * x + 1] = static_cast<std::uint8_t>(row[x] >> 8);
      dst[3 * x + 2] = static_cast<std::uint8_t>(row[x]);
    }
  }
  return b;
}

std::string pageText(const poppler::page& page) {
  const poppler::byte_array utf8 = page.text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
  std::string t(utf8.begin(), utf8.end());
  // poppler separates pages with form feeds.
  t.erase(std::remove(t.begin(), t.end(), '\f'), t.end());
  return t;
}

}  // namespace

void extractPDF(core::ByteView bytes, Extraction& extraction) {
  static const bool quiet = [] {
    poppler::set_debug_error_function(silence, nullptr);
    return true;
  }();
  (void)quiet;
  std::vector<char> data(bytes.begin(), bytes.end());
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(data.data(), static_cast<int>(data.size())));
  if (!doc) {
    // Distinguish a password from damage: poppler refuses both at load.
    GError* error = nullptr;
    GBytes* gbytes = g_bytes_new_static(bytes.data(), bytes.size());
    PopplerDocument* probe = poppler_document_new_from_bytes(gbytes, nullptr, &error);
    const bool encrypted = probe == nullptr && error != nullptr && error->domain == POPPLER_ERROR &&
                           error->code == POPPLER_ERROR_ENCRYPTED;
    if (probe != nullptr) g_object_unref(probe);
    if (error != nullptr) g_error_free(error);
    g_bytes_unref(gbytes);
    if (encrypted) {
      throw LocalDocumentError("Deze PDF is met een wachtwoord beveiligd en kan niet worden gelezen.",
                               LocalDocumentErrorCode::unreadable);
    }
    throw LocalDocumentError("Deze PDF kan niet worden geopend: het bestand is geen geldige PDF of is beschadigd.",
                             LocalDocumentErrorCode::unreadable);
  }
  if (doc->is_locked() && doc->unlock("", "")) {
    throw LocalDocumentError("Deze PDF is met een wachtwoord beveiligd en kan niet worden gelezen.",
                             LocalDocumentErrorCode::unreadable);
  }
  const auto& options = extraction.options;
  const int count = std::max(0, doc->pages());

  // The image counts come from the glib binding, loaded only when a page is
  // thin enough for them to matter.
  GlibDocument glib;
  bool glibTried = false;
  GBytes* glibBytes = nullptr;
  const auto glibDoc = [&]() -> PopplerDocument* {
    if (!glibTried) {
      glibTried = true;
      glibBytes = g_bytes_new_static(data.data(), data.size());
      glib.doc = poppler_document_new_from_bytes(glibBytes, nullptr, nullptr);
    }
    return glib.doc;
  };
  struct Unref {
    GBytes*& b;
    ~Unref() {
      if (b != nullptr) g_bytes_unref(b);
    }
  } unref{glibBytes};

  std::vector<std::string> texts(static_cast<std::size_t>(count));
  std::vector<PDFPageKind> kinds(static_cast<std::size_t>(count), PDFPageKind::empty);
  for (int i = 0; i < count; ++i) {
    extraction.throwIfCancelled();
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) continue;
    texts[static_cast<std::size_t>(i)] = pageText(*page);
    const auto c = static_cast<std::int64_t>(nonWhitespaceCount(texts[static_cast<std::size_t>(i)]));
    std::int64_t images = 0;
    std::int64_t paths = 0;
    // Counting what a thin page draws costs a look at its images and a small
    // rendering; past the deadline the remaining pages go by their text.
    const bool inTime = !extraction.pastDeadline();
    if (!inTime) extraction.incomplete = true;
    if (c < 200 && inTime) {
      images = imageCount(glibDoc(), i);
      if (c < 25 && images == 0) paths = drawnContent(*page);
    }
    kinds[static_cast<std::size_t>(i)] = classifyPage(c, images, paths);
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
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) continue;
    extraction.report({ProgressStage::ocr, n, count, handled / setSize});
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    const auto orientation = page->orientation();
    const bool swapped = orientation == poppler::page::landscape || orientation == poppler::page::seascape;
    const double width = swapped ? box.height() : box.width();
    const double height = swapped ? box.width() : box.height();
    const auto scale = pdfRenderScale(width, height);
    if (!scale) {
      tooLarge.push_back(n);
      ++handled;
      continue;
    }
    const auto image = renderForOCR(*page, *scale);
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
    if (count > 0 && std::all_of(kinds.begin(), kinds.end(), [](PDFPageKind k) { return k == PDFPageKind::empty; }))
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

}  // namespace readers
}  // namespace corvane::documents
