#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "backend/open_beneath.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/files/file_backend.h"

namespace corvane::files {

using agent::ToolFailure;

namespace {

// Decoding a huge canvas would take gigabytes; such images are refused
// like damaged ones.
constexpr std::uint64_t kMaxDecodedPixels = 80'000'000;

// libvips and the GLib calls it needs, loaded at the first image: the
// library and the ninety-odd it depends on cost tens of milliseconds to
// bind at process start, which every command using the file tools would
// pay, most of them never reading an image. Loaded by its versioned name
// from the system's library path, as the dynamic linker would, and never
// unloaded (GLib's types cannot be).
struct Vips {
  decltype(&::vips_version) version = nullptr;
  decltype(&::vips_init) init = nullptr;
  decltype(&::vips_error_clear) errorClear = nullptr;
  decltype(&::vips_concurrency_set) concurrencySet = nullptr;
  decltype(&::vips_cache_set_max) cacheSetMax = nullptr;
  decltype(&::g_log_set_handler) logSetHandler = nullptr;
  decltype(&::g_object_unref) objectUnref = nullptr;
  decltype(&::g_free) free = nullptr;
  decltype(&::vips_image_new_from_buffer) imageNewFromBuffer = nullptr;
  decltype(&::vips_image_get_width) imageGetWidth = nullptr;
  decltype(&::vips_image_get_height) imageGetHeight = nullptr;
  decltype(&::vips_thumbnail_buffer) thumbnailBuffer = nullptr;
  decltype(&::vips_colourspace) colourspace = nullptr;
  decltype(&::vips_image_hasalpha) imageHasAlpha = nullptr;
  decltype(&::vips_array_double_new) arrayDoubleNew = nullptr;
  decltype(&::vips_area_unref) areaUnref = nullptr;
  decltype(&::vips_flatten) flatten = nullptr;
  decltype(&::vips_jpegsave_buffer) jpegsaveBuffer = nullptr;
};

template <class Function>
bool bind(void* library, const char* name, Function& into) {
  void* found = ::dlsym(library, name);
  if (found == nullptr) return false;
  static_assert(sizeof found == sizeof into);
  std::memcpy(&into, &found, sizeof into);
  return true;
}

std::optional<Vips> loadVips() {
  const std::string name = "libvips.so." + std::to_string(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE);
  void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) return std::nullopt;
  Vips v;
  const bool bound = bind(library, "vips_version", v.version) && bind(library, "vips_init", v.init) &&
                     bind(library, "vips_error_clear", v.errorClear) &&
                     bind(library, "vips_concurrency_set", v.concurrencySet) &&
                     bind(library, "vips_cache_set_max", v.cacheSetMax) &&
                     bind(library, "g_log_set_handler", v.logSetHandler) &&
                     bind(library, "g_object_unref", v.objectUnref) && bind(library, "g_free", v.free) &&
                     bind(library, "vips_image_new_from_buffer", v.imageNewFromBuffer) &&
                     bind(library, "vips_image_get_width", v.imageGetWidth) &&
                     bind(library, "vips_image_get_height", v.imageGetHeight) &&
                     bind(library, "vips_thumbnail_buffer", v.thumbnailBuffer) &&
                     bind(library, "vips_colourspace", v.colourspace) &&
                     bind(library, "vips_image_hasalpha", v.imageHasAlpha) &&
                     bind(library, "vips_array_double_new", v.arrayDoubleNew) &&
                     bind(library, "vips_area_unref", v.areaUnref) && bind(library, "vips_flatten", v.flatten) &&
                     bind(library, "vips_jpegsave_buffer", v.jpegsaveBuffer);
  if (!bound) return std::nullopt;
  // The check VIPS_INIT makes: the library's ABI is the one built against.
  if (v.version(3) - v.version(5) != VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE) return std::nullopt;
  if (v.init("corvane") != 0) {
    v.errorClear();
    return std::nullopt;
  }
  // One worker per operation and no operation cache: each image is small
  // and read once, and parallel tool calls already spread over threads.
  v.concurrencySet(1);
  v.cacheSetMax(0);
  // Its warnings about images it reads anyway (an ignored colour profile)
  // would only clutter the host's error output.
  v.logSetHandler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                  [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  return v;
}

// libvips, started once for the process; null when it cannot be.
const Vips* vips() {
  static const std::optional<Vips> loaded = loadVips();
  return loaded ? &*loaded : nullptr;
}

// Every image format the tool lists (PNG, JPEG, GIF, WebP, BMP, TIFF,
// HEIC/HEIF, AVIF) through libvips's thumbnail, which decodes, turns the
// image by its EXIF orientation and scales it in one pass (shrinking on
// load where the format allows), then sRGB, transparency on white, JPEG.
// Absent when the bytes are no image it can read.
std::optional<core::Bytes> thumbnailJPEG(const core::Bytes& data) {
  const Vips* v = vips();
  if (v == nullptr) return std::nullopt;
  const auto unref = [v](VipsImage* image) noexcept {
    if (image != nullptr) v->objectUnref(image);
  };
  using Image = std::unique_ptr<VipsImage, decltype(unref)>;
  // The header alone first, so a huge canvas is refused before decoding.
  Image header(v->imageNewFromBuffer(data.data(), data.size(), "", nullptr), unref);
  if (!header) {
    v->errorClear();
    return std::nullopt;
  }
  const auto width = static_cast<std::uint64_t>(v->imageGetWidth(header.get()));
  const auto height = static_cast<std::uint64_t>(v->imageGetHeight(header.get()));
  header.reset();
  if (width == 0 || height == 0 || width * height > kMaxDecodedPixels) return std::nullopt;

  VipsImage* made = nullptr;
  const auto failed = [&] {
    v->errorClear();
    return std::nullopt;
  };
  // A damaged file is refused, not shown half decoded.
  if (v->thumbnailBuffer(const_cast<std::uint8_t*>(data.data()), data.size(), &made, FileBackend::kMaxImageSide,
                         "height", FileBackend::kMaxImageSide, "size", VIPS_SIZE_DOWN, "option_string",
                         "fail_on=error", nullptr) != 0)
    return failed();
  Image image(made, unref);
  if (v->colourspace(image.get(), &made, VIPS_INTERPRETATION_sRGB, nullptr) != 0) return failed();
  image.reset(made);
  if (v->imageHasAlpha(image.get())) {
    double white[] = {255.0, 255.0, 255.0};
    VipsArrayDouble* background = v->arrayDoubleNew(white, 3);
    const int result = v->flatten(image.get(), &made, "background", background, nullptr);
    v->areaUnref(VIPS_AREA(background));
    if (result != 0) return failed();
    image.reset(made);
  }
  void* buffer = nullptr;
  std::size_t length = 0;
  if (v->jpegsaveBuffer(image.get(), &buffer, &length, "Q", FileBackend::kJPEGQuality, "strip", TRUE, nullptr) != 0)
    return failed();
  const auto release = [v](void* bytes) noexcept { v->free(bytes); };
  std::unique_ptr<void, decltype(release)> owned(buffer, release);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  return core::Bytes(bytes, bytes + length);
}

}  // namespace

core::Bytes FileBackend::imageJPEGData(const std::filesystem::path& url) {
  const std::string failure =
      url.filename().string() + " kan niet als afbeelding worden gelezen (formaat niet ondersteund of beschadigd).";
  int raw = detail::openRealPath(url.string(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (raw < 0) throw ToolFailure(failure);
  FileDescriptor fd(raw);
  return imageJPEGData(fd.get(), url.filename().string());
}

core::Bytes FileBackend::imageJPEGData(int descriptor, const std::string& name) {
  const std::string failure =
      name + " kan niet als afbeelding worden gelezen (formaat niet ondersteund of beschadigd).";
  struct ::stat opened {};
  if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) throw ToolFailure(failure);
  if (opened.st_size > kMaxImageFileBytes)
    throw ToolFailure("De afbeelding is groter dan 50 MB en wordt niet gelezen.");
  core::Bytes data;
  try {
    data = readAll(descriptor, static_cast<std::size_t>(kMaxImageFileBytes) + 1);
  } catch (const ToolFailure&) {
    throw ToolFailure(failure);
  }
  if (static_cast<std::int64_t>(data.size()) > kMaxImageFileBytes)
    throw ToolFailure("De afbeelding is groter dan 50 MB en wordt niet gelezen.");

  auto jpeg = thumbnailJPEG(data);
  if (!jpeg) throw ToolFailure(failure);
  return std::move(*jpeg);
}

}  // namespace corvane::files
