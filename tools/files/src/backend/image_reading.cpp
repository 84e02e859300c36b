#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cstdint>
#include <memory>

#include "backend/open_beneath.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/files/file_backend.h"

namespace corvane::files {

using agent::ToolFailure;

namespace {

// Decoding a huge canvas would take gigabytes; such images are refused
// like damaged ones.
constexpr std::uint64_t kMaxDecodedPixels = 80'000'000;

// libvips, started once for the process. One worker per operation and no
// operation cache: each image is small and read once, and parallel tool
// calls already spread over threads.
bool vipsReady() {
  static const bool ready = [] {
    if (VIPS_INIT("corvane") != 0) {
      vips_error_clear();
      return false;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    // Its warnings about images it reads anyway (an ignored colour profile)
    // would only clutter the host's error output.
    g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return true;
  }();
  return ready;
}

struct ImageUnref {
  void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, ImageUnref>;

// Every image format the tool lists (PNG, JPEG, GIF, WebP, BMP, TIFF,
// HEIC/HEIF, AVIF) through libvips's thumbnail, which decodes, turns the
// image by its EXIF orientation and scales it in one pass (shrinking on
// load where the format allows), then sRGB, transparency on white, JPEG.
// Absent when the bytes are no image it can read.
std::optional<core::Bytes> thumbnailJPEG(const core::Bytes& data) {
  if (!vipsReady()) return std::nullopt;
  // The header alone first, so a huge canvas is refused before decoding.
  Image header(vips_image_new_from_buffer(data.data(), data.size(), "", nullptr));
  if (!header) {
    vips_error_clear();
    return std::nullopt;
  }
  const auto width = static_cast<std::uint64_t>(vips_image_get_width(header.get()));
  const auto height = static_cast<std::uint64_t>(vips_image_get_height(header.get()));
  header.reset();
  if (width == 0 || height == 0 || width * height > kMaxDecodedPixels) return std::nullopt;

  VipsImage* made = nullptr;
  const auto failed = [&] {
    vips_error_clear();
    return std::nullopt;
  };
  // A damaged file is refused, not shown half decoded.
  if (vips_thumbnail_buffer(const_cast<std::uint8_t*>(data.data()), data.size(), &made, FileBackend::kMaxImageSide,
                            "height", FileBackend::kMaxImageSide, "size", VIPS_SIZE_DOWN, "option_string",
                            "fail_on=error", nullptr) != 0)
    return failed();
  Image image(made);
  if (vips_colourspace(image.get(), &made, VIPS_INTERPRETATION_sRGB, nullptr) != 0) return failed();
  image.reset(made);
  if (vips_image_hasalpha(image.get())) {
    double white[] = {255.0, 255.0, 255.0};
    VipsArrayDouble* background = vips_array_double_new(white, 3);
    const int result = vips_flatten(image.get(), &made, "background", background, nullptr);
    vips_area_unref(VIPS_AREA(background));
    if (result != 0) return failed();
    image.reset(made);
  }
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", FileBackend::kJPEGQuality, "strip", TRUE, nullptr) !=
      0)
    return failed();
  std::unique_ptr<void, decltype(&g_free)> owned(buffer, &g_free);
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
