/*
 * Opens libvips at run time, fills a table with its functions and hands that one table to the
 * whole process. loadVipsLibrary binds first, then checks the interface number, then starts the
 * library and applies its settings; vipsLibrary does this once and keeps the outcome.
 */
#include "corvane/vips/vips_library.h"

#include "corvane/core/shared_library.h"

namespace corvane::vips {

using core::LibraryUnavailable;

// Current minus age is the number in a libtool library's file name on Linux, and the same
// difference is compared after loading.
std::string vipsSoname() { return "libvips.so." + std::to_string(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE); }

VipsLibrary loadVipsLibrary(const std::string& soname) {
  const auto library = core::SharedLibrary::open(soname);
  VipsLibrary v;
  library.bind("vips_version", v.version);
  library.bind("vips_init", v.init);
  library.bind("vips_error_clear", v.errorClear);
  library.bind("vips_concurrency_set", v.concurrencySet);
  library.bind("vips_cache_set_max", v.cacheSetMax);
  // The GLib functions are looked up through the libvips handle as well, so no second library is
  // opened by name.
  library.bind("g_log_set_handler", v.logSetHandler);
  library.bind("g_object_unref", v.objectUnref);
  library.bind("g_free", v.free);
  library.bind("vips_foreign_find_load_buffer", v.foreignFindLoadBuffer);
  library.bind("vips_image_new_from_buffer", v.imageNewFromBuffer);
  library.bind("vips_image_get_width", v.imageGetWidth);
  library.bind("vips_image_get_height", v.imageGetHeight);
  library.bind("vips_image_get_format", v.imageGetFormat);
  library.bind("vips_image_hasalpha", v.imageHasAlpha);
  library.bind("vips_thumbnail_buffer", v.thumbnailBuffer);
  library.bind("vips_colourspace", v.colourspace);
  library.bind("vips_cast_uchar", v.castUchar);
  library.bind("vips_array_double_new", v.arrayDoubleNew);
  library.bind("vips_area_unref", v.areaUnref);
  library.bind("vips_flatten", v.flatten);
  library.bind("vips_jpegsave_buffer", v.jpegsaveBuffer);
  library.bind("vips_pngsave_buffer", v.pngsaveBuffer);
  // The check VIPS_INIT makes: the library's ABI is the one built against.
  const int abi = v.version(3) - v.version(5);
  // version(3) is the library's current interface and version(5) its age. This has to come before
  // init, so that a mismatched library is never started.
  if (abi != VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE)
    throw LibraryUnavailable(soname + " has interface " + std::to_string(abi) + ", built against " +
                             std::to_string(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE));
  if (v.init("corvane") != 0) {
    // Empties libvips's error buffer, so the failed start leaves no text there.
    v.errorClear();
    throw LibraryUnavailable(soname + " could not be started");
  }
  v.concurrencySet(1);
  v.cacheSetMax(0);
  // The empty handler drops these three levels in the VIPS domain only; critical messages and
  // errors are still printed.
  v.logSetHandler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                  [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  return v;
}

const VipsLibrary& vipsLibrary() {
  // Threads that arrive together wait for the one initialisation of this static. A failure is kept
  // as text and thrown again on later calls.
  static const core::LoadedOnce<VipsLibrary> loaded([] { return loadVipsLibrary(vipsSoname()); });
  if (loaded.table() == nullptr) throw LibraryUnavailable(loaded.failure());
  return *loaded.table();
}

}  // namespace corvane::vips
