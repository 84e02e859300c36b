#pragma once

#include <cairo.h>

#include <cstddef>

namespace corvane::office {

// A cairo image surface read from PNG bytes (cairo reads PNG itself); null
// when the bytes are not a PNG it can read. The caller destroys the surface.
cairo_surface_t* pngSurface(const unsigned char* data, std::size_t size);

}  // namespace corvane::office
