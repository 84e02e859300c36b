#pragma once

// The table the PDF engine library (libcorvane_documents_pdf.so, poppler)
// hands out through its one C entry point. Plain types only: bytes go in,
// page counts, sizes, text, pixels and PNG bytes come out through sinks, so
// the library and its users agree on nothing but this layout. Users go
// through PdfDocument (pdf_engine.h), which loads the library on first use.

#include <cstddef>
#include <cstdint>

extern "C" {

// Bumped whenever the table's layout or a function's meaning changes; a
// library with another version is refused.
#define CORVANE_PDF_ENGINE_VERSION 3

// A document opened by the engine; owned by the caller until closed.
struct CorvanePdfDocument;

enum CorvanePdfOpenStatus { CORVANE_PDF_OPENED = 0, CORVANE_PDF_DAMAGED = 1, CORVANE_PDF_ENCRYPTED = 2 };

enum CorvanePdfTextLayout {
  // poppler's physical layout (the page's text as placed).
  CORVANE_PDF_TEXT_PHYSICAL = 0,
  // Reading order, neither raw nor physical.
  CORVANE_PDF_TEXT_READING = 1
};

enum CorvanePdfRendering {
  // 8-bit grey, no smoothing: one byte a pixel.
  CORVANE_PDF_RENDER_GRAY = 0,
  // Smoothed shapes and text on white paper, 0xAARRGGBB words in native order.
  CORVANE_PDF_RENDER_ARGB = 1
};

// Receives bytes the engine made (UTF-8 text, PNG bytes); called at most once a call.
typedef void (*CorvanePdfByteSink)(void* context, const char* data, size_t size);
// Receives a rendered page: rows of `bytesPerRow` bytes.
typedef void (*CorvanePdfPixelSink)(void* context, int width, int height, int bytesPerRow, const unsigned char* data);

struct CorvanePdfEngineTable {
  int version;
  // The bytes are copied; `status` receives a CorvanePdfOpenStatus. Null
  // unless opened.
  CorvanePdfDocument* (*open)(const unsigned char* data, size_t size, int* status);
  void (*close)(CorvanePdfDocument* document);
  int (*pageCount)(CorvanePdfDocument* document);
  // Pages count from 0. Each returns 0 when the page cannot be read.
  int (*pageText)(CorvanePdfDocument* document, int page, int layout, CorvanePdfByteSink sink, void* context);
  // The crop box turned upright by the page's rotation, in points.
  int (*pageSize)(CorvanePdfDocument* document, int page, double* width, double* height);
  // What the page's content streams draw: images (an image object adds 1,
  // an inline image 2, for its BI and EI) and painting operators (fills and
  // strokes), following form objects three levels deep and at most 200 of
  // them a page. The page's content streams are first inflated piece by
  // piece and counted, never held: past `maxBytes` together nothing is
  // parsed and the answer is 2 (too large to count).
  int (*pageContent)(CorvanePdfDocument* document, int page, int64_t maxBytes, int64_t* images, int64_t* paths);
  int (*renderPage)(CorvanePdfDocument* document, int page, double dpi, int rendering, CorvanePdfPixelSink sink,
                    void* context);
  // The upright page scaled by `scale` on white, on a width × height RGB
  // picture, as PNG bytes.
  int (*pagePng)(CorvanePdfDocument* document, int page, int width, int height, double scale, CorvanePdfByteSink sink,
                 void* context);
};

// The library's one entry point.
#define CORVANE_PDF_ENGINE_ENTRY "corvane_documents_pdf_engine"
typedef const CorvanePdfEngineTable* (*CorvanePdfEngineEntry)(void);
}
