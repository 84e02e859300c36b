#pragma once

#include <cairo.h>

#include <string>

namespace corvane::office::renderers {

// A cairo write function that appends what cairo writes to the std::string
// given as the closure (PNG and PDF output kept in memory).
inline cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace corvane::office::renderers
