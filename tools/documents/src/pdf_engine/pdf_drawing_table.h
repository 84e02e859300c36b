#pragma once

// The table of the PDF engine's drawing library
// (libcorvane_documents_pdf_drawing.so: qpdf, poppler's GLib binding and
// cairo), which the engine library loads from its own folder the first time
// a page's drawing is asked for (what it draws, a PNG of it) or a file that
// did not open may be encrypted. Reading text needs none of it, so a PDF's
// text is read without binding GLib, cairo, X11 and qpdf's crypto libraries.
// Only the engine library uses this table; both are built together.

#include <cstddef>
#include <cstdint>

#include "corvane/documents/pdf_engine_table.h"

extern "C" {

#define CORVANE_PDF_DRAWING_VERSION 2

// One document's bytes as qpdf and the GLib binding read them; the bytes
// belong to the engine's document and outlive this.
struct CorvanePdfDrawing;

struct CorvanePdfDrawingTable {
  int version;
  // 1 when the bytes are a PDF that needs a password.
  int (*encrypted)(const unsigned char* data, size_t size);
  // Null only when memory runs out; bytes no reader can read answer for no
  // page.
  CorvanePdfDrawing* (*open)(const unsigned char* data, size_t size);
  void (*close)(CorvanePdfDrawing* drawing);
  // As pageContent and pagePng of CorvanePdfEngineTable.
  int (*pageContent)(CorvanePdfDrawing* drawing, int page, int64_t maxBytes, int64_t* images, int64_t* paths);
  int (*pagePng)(CorvanePdfDrawing* drawing, int page, int width, int height, double scale, CorvanePdfByteSink sink,
                 void* context);
};

#define CORVANE_PDF_DRAWING_LIBRARY "libcorvane_documents_pdf_drawing.so"
#define CORVANE_PDF_DRAWING_ENTRY "corvane_documents_pdf_drawing"
typedef const CorvanePdfDrawingTable* (*CorvanePdfDrawingEntry)(void);
}
