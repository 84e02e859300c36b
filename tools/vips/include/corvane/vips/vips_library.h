#pragma once

#include <vips/vips.h>

#include <string>

namespace corvane::vips {

// The libvips functions the image code calls (and the GLib ones it needs to
// free what they return), bound from the library loaded at the first image:
// libvips and the ninety-odd libraries it depends on would cost every start
// tens of milliseconds to bind, and most runs never read an image. Only the
// headers (types and macros) are a build dependency.
struct VipsLibrary {
  decltype(&::vips_version) version = nullptr;
  decltype(&::vips_init) init = nullptr;
  decltype(&::vips_error_clear) errorClear = nullptr;
  decltype(&::vips_concurrency_set) concurrencySet = nullptr;
  decltype(&::vips_cache_set_max) cacheSetMax = nullptr;
  decltype(&::g_log_set_handler) logSetHandler = nullptr;
  decltype(&::g_object_unref) objectUnref = nullptr;
  decltype(&::g_free) free = nullptr;
  decltype(&::vips_foreign_find_load_buffer) foreignFindLoadBuffer = nullptr;
  decltype(&::vips_image_new_from_buffer) imageNewFromBuffer = nullptr;
  decltype(&::vips_image_get_width) imageGetWidth = nullptr;
  decltype(&::vips_image_get_height) imageGetHeight = nullptr;
  decltype(&::vips_image_get_format) imageGetFormat = nullptr;
  decltype(&::vips_image_hasalpha) imageHasAlpha = nullptr;
  decltype(&::vips_thumbnail_buffer) thumbnailBuffer = nullptr;
  decltype(&::vips_colourspace) colourspace = nullptr;
  decltype(&::vips_cast_uchar) castUchar = nullptr;
  decltype(&::vips_array_double_new) arrayDoubleNew = nullptr;
  decltype(&::vips_area_unref) areaUnref = nullptr;
  decltype(&::vips_flatten) flatten = nullptr;
  decltype(&::vips_jpegsave_buffer) jpegsaveBuffer = nullptr;
  decltype(&::vips_pngsave_buffer) pngsaveBuffer = nullptr;
};

// The versioned name of the libvips these headers describe ("libvips.so.42").
std::string vipsSoname();

// The process's libvips, loaded and started on the first call from any
// thread, once: one worker per operation, no operation cache (each image is
// small and read once; parallel tool calls already spread over threads) and
// its warnings about images it reads anyway kept out of the error output.
// Throws core::LibraryUnavailable, every time, when it cannot be loaded.
const VipsLibrary& vipsLibrary();

// Loads and starts the library of that name (what vipsLibrary() does with
// vipsSoname()); throws core::LibraryUnavailable naming it and the reason.
VipsLibrary loadVipsLibrary(const std::string& soname);

}  // namespace corvane::vips
