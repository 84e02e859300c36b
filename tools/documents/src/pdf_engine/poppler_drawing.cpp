// The PDF engine's drawing library: qpdf for what a page's content streams
// draw, poppler's GLib binding and cairo for page pictures, and the GLib
// binding's tell of an encrypted file, behind the table of
// pdf_drawing_table.h. The engine library loads it from its own folder on
// the first such question (poppler_engine.cpp); nothing here may throw past
// the table.

#include <cairo.h>
#include <glib.h>
#include <poppler.h>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf_drawing_table.h"

struct CorvanePdfDrawing {
  // The engine's document owns these bytes and closes this first.
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  // The GLib binding's view of the bytes, made when first needed (page
  // pictures).
  GBytes* glibBytes = nullptr;
  PopplerDocument* glibDocument = nullptr;
  bool glibTried = false;
  // qpdf's view of the bytes and its pages, made when first needed (what a
  // page draws); null when qpdf cannot read the file.
  std::unique_ptr<QPDF> qpdf;
  std::vector<QPDFPageObjectHelper> qpdfPages;
  bool qpdfTried = false;

  ~CorvanePdfDrawing() {
    if (glibDocument != nullptr) g_object_unref(glibDocument);
    if (glibBytes != nullptr) g_bytes_unref(glibBytes);
  }

  PopplerDocument* glib() {
    if (!glibTried) {
      glibTried = true;
      glibBytes = g_bytes_new_static(data, size);
      glibDocument = poppler_document_new_from_bytes(glibBytes, nullptr, nullptr);
    }
    return glibDocument;
  }

  QPDF* content() {
    if (!qpdfTried) {
      qpdfTried = true;
      try {
        auto opened = std::make_unique<QPDF>();
        opened->setSuppressWarnings(true);
        opened->processMemoryFile("document", reinterpret_cast<const char*>(data), size);
        qpdfPages = QPDFPageDocumentHelper(*opened).getAllPages();
        qpdf = std::move(opened);
      } catch (...) {
        qpdfPages.clear();
      }
    }
    return qpdf.get();
  }
};

namespace {

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// poppler refuses both a password and damage at load; the GLib binding
// tells them apart.
int encrypted(const unsigned char* data, size_t size) noexcept {
  GError* error = nullptr;
  GBytes* bytes = g_bytes_new_static(data, size);
  PopplerDocument* probe = poppler_document_new_from_bytes(bytes, nullptr, &error);
  const bool result =
      probe == nullptr && error != nullptr && error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED;
  if (probe != nullptr) g_object_unref(probe);
  if (error != nullptr) g_error_free(error);
  g_bytes_unref(bytes);
  return result ? 1 : 0;
}

CorvanePdfDrawing* open(const unsigned char* data, size_t size) noexcept {
  try {
    auto drawing = std::make_unique<CorvanePdfDrawing>();
    drawing->data = data;
    drawing->size = size;
    return drawing.release();
  } catch (...) {
    return nullptr;
  }
}

void close(CorvanePdfDrawing* drawing) noexcept { delete drawing; }

// A content stream with the resources its names are looked up in, and the
// stream it was met in, whose resources it inherits.
struct ContentStream {
  QPDFObjectHandle stream;
  QPDFObjectHandle resources;
  const ContentStream* parent = nullptr;

  QPDFObjectHandle xobject(const std::string& name) const {
    for (const ContentStream* s = this; s != nullptr; s = s->parent) {
      // Handles are shared references: a copy reads the same object.
      QPDFObjectHandle dictionary = s->resources;
      if (!dictionary.isDictionary()) continue;
      QPDFObjectHandle category = dictionary.getKey("/XObject");
      if (category.isDictionary() && category.hasKey(name)) return category.getKey(name);
    }
    return QPDFObjectHandle::newNull();
  }
};

// Counts what one page draws: the page's own content at depth 0, then the
// forms it met, breadth first, three levels deep and at most 200 forms in
// all. A damaged stream counts what was read before the damage.
struct ContentCounter {
  static constexpr int kDeepestForm = 3;
  static constexpr std::int64_t kMostForms = 200;

  std::int64_t images = 0;
  std::int64_t paths = 0;
  std::vector<std::unique_ptr<ContentStream>> forms;
  std::int64_t scannedForms = 0;

  class Operators : public QPDFObjectHandle::ParserCallbacks {
   public:
    Operators(ContentCounter& counter, const ContentStream& stream) : counter_(counter), stream_(stream) {}

    void handleObject(QPDFObjectHandle object) override {
      if (!object.isOperator()) {
        operand_ = object;
        return;
      }
      const std::string op = object.getOperatorValue();
      if (op == "Do") {
        if (operand_.isName()) counter_.xobject(stream_, operand_.getName());
      } else if (op == "BI" || op == "EI") {
        ++counter_.images;
      } else if (op == "f" || op == "F" || op == "f*" || op == "S" || op == "s" || op == "B" || op == "B*" ||
                 op == "b" || op == "b*") {
        ++counter_.paths;
      }
      operand_ = QPDFObjectHandle::newNull();
    }
    void handleEOF() override {}

   private:
    ContentCounter& counter_;
    const ContentStream& stream_;
    QPDFObjectHandle operand_ = QPDFObjectHandle::newNull();
  };

  void xobject(const ContentStream& in, const std::string& name) {
    QPDFObjectHandle object = in.xobject(name);
    if (!object.isStream()) return;
    QPDFObjectHandle dict = object.getDict();
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    if (!subtype.isName()) return;
    if (subtype.getName() == "/Image") {
      ++images;
    } else if (subtype.getName() == "/Form") {
      QPDFObjectHandle resources = dict.getKey("/Resources");
      forms.push_back(std::make_unique<ContentStream>(
          ContentStream{object, resources.isDictionary() ? resources : dict, &in}));
    }
  }

  void scan(const ContentStream& stream, int depth, const std::function<void(Operators&)>& parse) {
    Operators operators(*this, stream);
    try {
      parse(operators);
    } catch (...) {
      // What was counted before the damage stays.
    }
    std::vector<std::unique_ptr<ContentStream>> met = std::move(forms);
    forms.clear();
    if (depth + 1 > kDeepestForm) return;
    for (const auto& form : met) {
      if (scannedForms >= kMostForms) continue;
      ++scannedForms;
      QPDFObjectHandle contents = form->stream;
      scan(*form, depth + 1, [&contents](Operators& o) { contents.parseAsContents(&o); });
    }
  }
};

// Counts the bytes a stream inflates to and drops them; past its limit it
// stops the inflation by throwing.
class InflatedBytesCounter final : public Pipeline {
 public:
  explicit InflatedBytesCounter(std::int64_t limit) : Pipeline("inflated bytes", nullptr), left_(limit) {}
  struct TooLarge {};
  void write(unsigned char const*, size_t length) override {
    left_ -= static_cast<std::int64_t>(length);
    if (left_ < 0) throw TooLarge{};
  }
  void finish() override {}
  std::int64_t left() const { return left_; }

 private:
  std::int64_t left_;
};

// Whether the page's content streams inflate to at most `maxBytes`
// together, found without holding them.
bool contentWithin(QPDFPageObjectHelper& page, std::int64_t maxBytes) {
  QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
  std::vector<QPDFObjectHandle> streams;
  if (contents.isStream()) {
    streams.push_back(contents);
  } else if (contents.isArray()) {
    for (int i = 0; i < contents.getArrayNItems(); ++i) {
      QPDFObjectHandle item = contents.getArrayItem(i);
      if (item.isStream()) streams.push_back(item);
    }
  }
  InflatedBytesCounter counter(maxBytes);
  try {
    for (auto& stream : streams) stream.pipeStreamData(&counter, 0, qpdf_dl_generalized, true);
  } catch (const InflatedBytesCounter::TooLarge&) {
    return false;
  }
  return true;
}

int pageContent(CorvanePdfDrawing* document, int index, int64_t maxBytes, int64_t* images, int64_t* paths) noexcept {
  try {
    *images = 0;
    *paths = 0;
    // A page qpdf cannot reach draws nothing it can count.
    if (document->content() == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= document->qpdfPages.size())
      return 1;
    QPDFPageObjectHelper& page = document->qpdfPages[static_cast<std::size_t>(index)];
    if (!contentWithin(page, maxBytes)) return 2;
    const ContentStream own{page.getObjectHandle(), page.getAttribute("/Resources", false), nullptr};
    ContentCounter counter;
    counter.scan(own, 0, [&page](ContentCounter::Operators& o) { page.parseContents(&o); });
    *images = counter.images;
    *paths = counter.paths;
    return 1;
  } catch (...) {
    return 0;
  }
}

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// poppler gives the page's crop box already turned upright by its declared
// rotation, and draws it that way with the box's top left at the origin.
int pagePng(CorvanePdfDrawing* document, int index, int width, int height, double scale, CorvanePdfByteSink sink,
            void* context) noexcept {
  try {
    if (width <= 0 || height <= 0) return 0;
    PopplerDocument* glib = document->glib();
    if (glib == nullptr) return 0;
    std::unique_ptr<PopplerPage, GObjectUnref> page(poppler_document_get_page(glib, index));
    if (!page) return 0;
    double uprightWidth = 0, uprightHeight = 0;
    poppler_page_get_size(page.get(), &uprightWidth, &uprightHeight);

    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return 0;
    std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), scale, scale);
    cairo_rectangle(cr.get(), 0, 0, uprightWidth, uprightHeight);
    cairo_clip(cr.get());
    poppler_page_render(page.get(), cr.get());
    cairo_surface_flush(surface.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return 0;

    std::string png;
    if (cairo_surface_write_to_png_stream(surface.get(), appendPng, &png) != CAIRO_STATUS_SUCCESS) return 0;
    sink(context, png.data(), png.size());
    return 1;
  } catch (...) {
    return 0;
  }
}

const CorvanePdfDrawingTable kTable{CORVANE_PDF_DRAWING_VERSION, encrypted, open, close, pageContent, pagePng};

}  // namespace

extern "C" __attribute__((visibility("default"))) const CorvanePdfDrawingTable* corvane_documents_pdf_drawing(void) {
  return &kTable;
}
