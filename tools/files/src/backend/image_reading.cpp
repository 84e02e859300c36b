#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "backend/open_beneath.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/shared_library.h"
#include "corvane/files/file_backend.h"
#include "corvane/vips/vips_library.h"

namespace corvane::files {

using agent::ToolFailure;

namespace {

// Decoding a huge canvas would take gigabytes; such images are refused
// like damaged ones.
constexpr std::uint64_t kMaxDecodedPixels = 80'000'000;

// Every image format the tool lists (PNG, JPEG, GIF, WebP, BMP, TIFF,
// HEIC/HEIF, AVIF) through libvips's thumbnail, which decodes, turns the
// image by its EXIF orientation and scales it in one pass (shrinking on
// load where the format allows), then sRGB, transparency on white, JPEG.
// Absent when the bytes are no image it can read; core::LibraryUnavailable
// when libvips cannot be loaded.
std::optional<core::Bytes> thumbnailJPEG(const core::Bytes& data) {
  const vips::VipsLibrary* v = &vips::vipsLibrary();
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

  std::optional<core::Bytes> jpeg;
  try {
    jpeg = thumbnailJPEG(data);
  } catch (const core::LibraryUnavailable& e) {
    throw ToolFailure(name + " kan niet als afbeelding worden gelezen: de beeldbibliotheek ontbreekt (" +
                      e.what() + ").");
  }
  if (!jpeg) throw ToolFailure(failure);
  return std::move(*jpeg);
}

}  // namespace corvane::files
