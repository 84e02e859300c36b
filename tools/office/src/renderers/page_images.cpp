#include "corvane/office/renderers/page_images.h"

#include <cairo.h>
#include <glib.h>
#include <poppler.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "corvane/office/tools_office_error.h"
#include "renderers/renderer_files.h"

namespace corvane::office::OfficeProcess {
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

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// One page as PNG bytes, or nothing when it cannot be drawn or encoded.
// Poppler gives the page's crop box already turned upright by its declared
// rotation, and draws it that way with the box's top left at the origin.
std::optional<std::string> drawPage(PopplerPage* page) {
  double uprightWidth = 0, uprightHeight = 0;
  poppler_page_get_size(page, &uprightWidth, &uprightHeight);
  const PixelSize size = pageImageSize(uprightWidth, uprightHeight);
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  const double scale = uprightWidth < 1 ? 2.0 : std::min(1000.0 / uprightWidth, 2.0);

  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_scale(cr.get(), scale, scale);
  cairo_rectangle(cr.get(), 0, 0, uprightWidth, uprightHeight);
  cairo_clip(cr.get());
  poppler_page_render(page, cr.get());
  cairo_surface_flush(surface.get());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;

  std::string png;
  if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return png;
}

}  // namespace

PixelSize pageImageSize(double uprightWidth, double uprightHeight) {
  const double scale = uprightWidth < 1 ? 2.0 : std::min(1000.0 / uprightWidth, 2.0);
  return {static_cast<int>(std::lround(uprightWidth * scale)), static_cast<int>(std::lround(uprightHeight * scale))};
}

PageImages renderPageImages(const std::filesystem::path& pdf, const std::filesystem::path& outputFolder,
                            std::int64_t firstPage, std::int64_t lastPage) {
  const auto bytes = renderers::readFileBytes(pdf);
  if (!bytes) throw ToolsOfficeError("De PDF kon niet worden geopend.");
  std::unique_ptr<GBytes, void (*)(GBytes*)> data(g_bytes_new(bytes->data(), bytes->size()), g_bytes_unref);
  GError* error = nullptr;
  std::unique_ptr<PopplerDocument, GObjectUnref> document(poppler_document_new_from_bytes(data.get(), nullptr, &error));
  if (error) g_error_free(error);
  if (!document) throw ToolsOfficeError("De PDF kon niet worden geopend.");

  PageImages result;
  result.pageCount = poppler_document_get_n_pages(document.get());
  if (firstPage > result.pageCount || lastPage < firstPage) return result;
  const std::int64_t end = std::min(lastPage, result.pageCount);
  for (std::int64_t number = std::max<std::int64_t>(firstPage, 1); number <= end; ++number) {
    std::unique_ptr<PopplerPage, GObjectUnref> page(
        poppler_document_get_page(document.get(), static_cast<int>(number - 1)));
    if (!page) continue;
    const auto png = drawPage(page.get());
    if (!png) continue;
    const auto target = outputFolder / ("page-" + std::to_string(number) + ".png");
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (out) out.write(png->data(), static_cast<std::streamsize>(png->size()));
    if (!out) {
      throw std::filesystem::filesystem_error("De paginabeelden konden niet worden geschreven.", target,
                                              std::make_error_code(std::errc::io_error));
    }
    result.images.push_back(target);
  }
  return result;
}

}  // namespace corvane::office::OfficeProcess
