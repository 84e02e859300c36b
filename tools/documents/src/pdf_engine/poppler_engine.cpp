// The PDF engine library: every use of poppler's C++ binding (document
// reading, page texts, sizes and renderings) behind the plain table of
// pdf_engine_table.h. Loaded on the first PDF (pdf_engine.cpp); nothing here
// may throw past the table. What a page draws, page pictures and the tell of
// an encrypted file need qpdf, poppler's GLib binding and cairo: those live
// in the drawing library beside this one (poppler_drawing.cpp), loaded on
// the first such question, so reading a PDF's text binds only poppler.

#include <dlfcn.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/documents/pdf_engine_table.h"
#include "pdf_drawing_table.h"

namespace {

// The drawing library from this library's own folder (never a path from
// outside), loaded once by the first caller; null when it is missing or of
// another version, and then pages answer that they cannot be read.
const CorvanePdfDrawingTable* loadDrawingLibrary() noexcept {
  try {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<const void*>(&loadDrawingLibrary), &self) == 0 || self.dli_fname == nullptr)
      return nullptr;
    const std::string own = self.dli_fname;
    const std::string::size_type slash = own.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : own.substr(0, slash);
    void* library = ::dlopen((folder + "/" CORVANE_PDF_DRAWING_LIBRARY).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) return nullptr;
    const auto entry = reinterpret_cast<CorvanePdfDrawingEntry>(::dlsym(library, CORVANE_PDF_DRAWING_ENTRY));
    const CorvanePdfDrawingTable* table = entry != nullptr ? entry() : nullptr;
    return table != nullptr && table->version == CORVANE_PDF_DRAWING_VERSION ? table : nullptr;
  } catch (...) {
    return nullptr;
  }
}

const CorvanePdfDrawingTable* drawingLibrary() noexcept {
  static const CorvanePdfDrawingTable* const table = loadDrawingLibrary();
  return table;
}

// poppler sets its process-wide colour profiles the first time any page is
// displayed (read for its text or drawn, here or by the drawing library),
// without a lock: two first displays at once free the same profile twice.
// So displays run one at a time until one has gone through, and side by
// side from then on.
std::mutex firstDisplayMutex;
std::atomic<bool> displayedOnce{false};

template <typename Display>
int display(Display&& run) {
  if (displayedOnce.load(std::memory_order_acquire)) return run();
  std::lock_guard lock(firstDisplayMutex);
  const int done = run();
  if (done != 0) displayedOnce.store(true, std::memory_order_release);
  return done;
}

}  // namespace

struct CorvanePdfDocument {
  // poppler reads from these bytes for the document's lifetime.
  std::vector<char> bytes;
  std::unique_ptr<poppler::document> document;
  // The drawing library's view of the same bytes, made when first needed
  // (what a page draws, page pictures).
  CorvanePdfDrawing* drawingView = nullptr;
  bool drawingTried = false;

  CorvanePdfDocument() = default;
  CorvanePdfDocument(const CorvanePdfDocument&) = delete;
  CorvanePdfDocument& operator=(const CorvanePdfDocument&) = delete;
  ~CorvanePdfDocument() {
    if (drawingView != nullptr) drawingLibrary()->close(drawingView);
  }

  CorvanePdfDrawing* drawing() {
    if (!drawingTried) {
      drawingTried = true;
      if (const CorvanePdfDrawingTable* library = drawingLibrary())
        drawingView = library->open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    return drawingView;
  }

  std::unique_ptr<poppler::page> page(int index) const {
    if (index < 0 || index >= document->pages()) return nullptr;
    return std::unique_ptr<poppler::page>(document->create_page(index));
  }
};

namespace {

void silence(const std::string&, void*) {}

// poppler refuses both a password and damage at load; the GLib binding
// (in the drawing library) tells them apart.
bool encrypted(const unsigned char* data, std::size_t size) {
  const CorvanePdfDrawingTable* drawing = drawingLibrary();
  return drawing != nullptr && drawing->encrypted(data, size) != 0;
}

CorvanePdfDocument* open(const unsigned char* data, size_t size, int* status) noexcept {
  *status = CORVANE_PDF_DAMAGED;
  try {
    auto opened = std::make_unique<CorvanePdfDocument>();
    opened->bytes.assign(data, data + size);
    if (opened->bytes.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
    opened->document.reset(
        poppler::document::load_from_raw_data(opened->bytes.data(), static_cast<int>(opened->bytes.size())));
    if (!opened->document) {
      if (encrypted(data, size)) *status = CORVANE_PDF_ENCRYPTED;
      return nullptr;
    }
    // unlock answers whether the document is still locked.
    if (opened->document->is_locked() && opened->document->unlock("", "")) {
      *status = CORVANE_PDF_ENCRYPTED;
      return nullptr;
    }
    *status = CORVANE_PDF_OPENED;
    return opened.release();
  } catch (...) {
    return nullptr;
  }
}

void close(CorvanePdfDocument* document) noexcept { delete document; }

// poppler's UTF-16 text (in the machine's byte order) as UTF-8, a surrogate
// without its partner becoming U+FFFD. Done here rather than by poppler's
// to_utf8, which opens an iconv converter (and loads its module) for every
// page.
std::string utf8Of(const poppler::ustring& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  const auto put = [&out](char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (unit < 0xD800 || unit > 0xDFFF) {
      put(unit);
    } else if (unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      put(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      put(0xFFFD);
    }
  }
  return out;
}

int pageCount(CorvanePdfDocument* document) noexcept {
  try {
    return std::max(0, document->document->pages());
  } catch (...) {
    return 0;
  }
}

int pageText(CorvanePdfDocument* document, int index, int layout, CorvanePdfByteSink sink, void* context) noexcept {
  try {
    return display([&]() -> int {
      const auto page = document->page(index);
      if (!page) return 0;
      const poppler::ustring text = layout == CORVANE_PDF_TEXT_READING
                                        ? page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout)
                                        : page->text();
      const std::string utf8 = utf8Of(text);
      sink(context, utf8.data(), utf8.size());
      return 1;
    });
  } catch (...) {
    return 0;
  }
}

int pageSize(CorvanePdfDocument* document, int index, double* width, double* height) noexcept {
  try {
    const auto page = document->page(index);
    if (!page) return 0;
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    const auto orientation = page->orientation();
    const bool swapped = orientation == poppler::page::landscape || orientation == poppler::page::seascape;
    *width = swapped ? box.height() : box.width();
    *height = swapped ? box.width() : box.height();
    return 1;
  } catch (...) {
    return 0;
  }
}

int pageContent(CorvanePdfDocument* document, int index, int64_t maxBytes, int64_t* images, int64_t* paths) noexcept {
  try {
    // Counted from the page's objects by qpdf: no display.
    CorvanePdfDrawing* drawing = document->drawing();
    return drawing != nullptr ? drawingLibrary()->pageContent(drawing, index, maxBytes, images, paths) : 0;
  } catch (...) {
    return 0;
  }
}

int renderPage(CorvanePdfDocument* document, int index, double dpi, int rendering, CorvanePdfPixelSink sink,
               void* context) noexcept {
  try {
    return display([&]() -> int {
      const auto page = document->page(index);
      if (!page) return 0;
      poppler::page_renderer renderer;
      if (rendering == CORVANE_PDF_RENDER_ARGB) {
        renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
        renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
        renderer.set_paper_color(0xffffffff);
        renderer.set_image_format(poppler::image::format_argb32);
      } else {
        renderer.set_image_format(poppler::image::format_gray8);
      }
      const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
      if (!image.is_valid() || image.width() < 1 || image.height() < 1) return 0;
      sink(context, image.width(), image.height(), image.bytes_per_row(),
           reinterpret_cast<const unsigned char*>(image.const_data()));
      return 1;
    });
  } catch (...) {
    return 0;
  }
}

int pagePng(CorvanePdfDocument* document, int index, int width, int height, double scale, CorvanePdfByteSink sink,
            void* context) noexcept {
  try {
    return display([&]() -> int {
      CorvanePdfDrawing* drawing = document->drawing();
      return drawing != nullptr ? drawingLibrary()->pagePng(drawing, index, width, height, scale, sink, context) : 0;
    });
  } catch (...) {
    return 0;
  }
}

const CorvanePdfEngineTable kTable{
    CORVANE_PDF_ENGINE_VERSION, open, close, pageCount, pageText, pageSize, pageContent, renderPage, pagePng,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const CorvanePdfEngineTable* corvane_documents_pdf_engine(void) {
  // poppler's complaints about damaged files would only clutter the
  // host's error output: readers report what they could not read.
  static const bool quiet = [] {
    poppler::set_debug_error_function(silence, nullptr);
    return true;
  }();
  (void)quiet;
  return &kTable;
}
