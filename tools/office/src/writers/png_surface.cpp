/*
 * Feeds bytes in memory to cairo's PNG reader through a callback that moves a cursor over them,
 * and turns cairo's error surface into null.
 */
#include "writers/png_surface.h"

#include <algorithm>

namespace corvane::office {

cairo_surface_t* pngSurface(const unsigned char* data, std::size_t size) {
  struct Reader {
    const unsigned char* data;
    std::size_t left;
  } reader{data, size};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* out, unsigned int wanted) {
        auto* r = static_cast<Reader*>(closure);
        // Cairo expects exactly the number it asked for, so data that ends early fails instead of
        // being read past.
        if (wanted > r->left) return CAIRO_STATUS_READ_ERROR;
        std::copy(r->data, r->data + wanted, out);
        r->data += wanted;
        r->left -= wanted;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

}  // namespace corvane::office
