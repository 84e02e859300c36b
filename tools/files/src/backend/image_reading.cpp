#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/agent/tool_failure.h"
#include "backend/open_beneath.h"
#include "corvane/files/file_backend.h"

namespace corvane::files {

using agent::ToolFailure;

namespace {

// Decoding a huge canvas would take gigabytes; such images are refused
// like damaged ones.
constexpr std::uint64_t kMaxDecodedPixels = 80'000'000;

struct RGBImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // RGB, 3 bytes per pixel, rows packed
};

struct TurboHandle {
  tjhandle handle = nullptr;
  explicit TurboHandle(tjhandle h) : handle(h) {}
  ~TurboHandle() {
    if (handle != nullptr) tjDestroy(handle);
  }
  TurboHandle(const TurboHandle&) = delete;
  TurboHandle& operator=(const TurboHandle&) = delete;
};

std::optional<RGBImage> decodePNG(const core::Bytes& data) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, data.data(), data.size()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  if (image.width == 0 || image.height == 0 ||
      std::uint64_t{image.width} * image.height > kMaxDecodedPixels) {
    png_image_free(&image);
    return std::nullopt;
  }
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  RGBImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  // Transparent areas become white: composite over an opaque white page.
  for (std::size_t i = 0, n = static_cast<std::size_t>(out.width) * out.height; i < n; ++i) {
    unsigned alpha = rgba[i * 4 + 3];
    for (int c = 0; c < 3; ++c) {
      unsigned value = rgba[i * 4 + c];
      out.pixels[i * 3 + c] = static_cast<std::uint8_t>((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
    }
  }
  return out;
}

std::optional<RGBImage> decodeJPEG(const core::Bytes& data) {
  TurboHandle decoder(tjInitDecompress());
  if (decoder.handle == nullptr) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(decoder.handle, data.data(), static_cast<unsigned long>(data.size()), &width, &height,
                          &subsampling, &colorspace) != 0)
    return std::nullopt;
  if (width <= 0 || height <= 0) return std::nullopt;
  // Let the decoder shrink by 1/2, 1/4 or 1/8 while the result still covers
  // the target size, so a large photo is never decoded at full size.
  int scaledWidth = width, scaledHeight = height;
  int count = 0;
  tjscalingfactor* factors = tjGetScalingFactors(&count);
  int longest = std::max(width, height);
  for (int i = 0; factors != nullptr && i < count; ++i) {
    int w = TJSCALED(width, factors[i]);
    int h = TJSCALED(height, factors[i]);
    int side = std::max(w, h);
    bool covers = side >= std::min(longest, FileBackend::kMaxImageSide);
    if (covers && static_cast<std::int64_t>(w) * h < static_cast<std::int64_t>(scaledWidth) * scaledHeight) {
      scaledWidth = w;
      scaledHeight = h;
    }
  }
  if (static_cast<std::uint64_t>(scaledWidth) * static_cast<std::uint64_t>(scaledHeight) > kMaxDecodedPixels)
    return std::nullopt;
  RGBImage out;
  out.width = scaledWidth;
  out.height = scaledHeight;
  out.pixels.resize(static_cast<std::size_t>(scaledWidth) * scaledHeight * 3);
  if (tjDecompress2(decoder.handle, data.data(), static_cast<unsigned long>(data.size()), out.pixels.data(),
                    scaledWidth, 0, scaledHeight, TJPF_RGB, TJFLAG_ACCURATEDCT) != 0)
    return std::nullopt;
  return out;
}

// Area-averaging reduction; an image within the limit keeps its size.
RGBImage fitted(RGBImage image) {
  int longest = std::max(image.width, image.height);
  if (longest <= FileBackend::kMaxImageSide) return image;
  double scale = static_cast<double>(FileBackend::kMaxImageSide) / longest;
  int w = std::max(1, static_cast<int>(std::lround(image.width * scale)));
  int h = std::max(1, static_cast<int>(std::lround(image.height * scale)));
  RGBImage out;
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<std::size_t>(w) * h * 3);
  double sx = static_cast<double>(image.width) / w;
  double sy = static_cast<double>(image.height) / h;
  for (int y = 0; y < h; ++y) {
    int y0 = static_cast<int>(y * sy);
    int y1 = std::max(y0 + 1, std::min(image.height, static_cast<int>((y + 1) * sy)));
    for (int x = 0; x < w; ++x) {
      int x0 = static_cast<int>(x * sx);
      int x1 = std::max(x0 + 1, std::min(image.width, static_cast<int>((x + 1) * sx)));
      std::uint64_t sum[3] = {0, 0, 0};
      for (int yy = y0; yy < y1; ++yy) {
        const std::uint8_t* row = image.pixels.data() + (static_cast<std::size_t>(yy) * image.width + x0) * 3;
        for (int xx = x0; xx < x1; ++xx, row += 3) {
          sum[0] += row[0];
          sum[1] += row[1];
          sum[2] += row[2];
        }
      }
      auto area = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
      std::uint8_t* dst = out.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 3;
      for (int c = 0; c < 3; ++c) dst[c] = static_cast<std::uint8_t>((sum[c] + area / 2) / area);
    }
  }
  return out;
}

std::optional<core::Bytes> encodeJPEG(const RGBImage& image) {
  TurboHandle encoder(tjInitCompress());
  if (encoder.handle == nullptr) return std::nullopt;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  int failed = tjCompress2(encoder.handle, image.pixels.data(), image.width, 0, image.height, TJPF_RGB, &buffer,
                           &size, TJSAMP_420, FileBackend::kJPEGQuality, TJFLAG_ACCURATEDCT);
  std::unique_ptr<unsigned char, decltype(&tjFree)> owned(buffer, &tjFree);
  if (failed != 0 || buffer == nullptr) return std::nullopt;
  return core::Bytes(buffer, buffer + size);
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

  std::optional<RGBImage> decoded;
  static constexpr std::uint8_t kPNGSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data.size() >= 8 && std::equal(std::begin(kPNGSignature), std::end(kPNGSignature), data.begin())) {
    decoded = decodePNG(data);
  } else if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    decoded = decodeJPEG(data);
  }
  if (!decoded || decoded->width < 1 || decoded->height < 1) throw ToolFailure(failure);
  auto jpeg = encodeJPEG(fitted(std::move(*decoded)));
  if (!jpeg) throw ToolFailure(failure);
  return std::move(*jpeg);
}

}  // namespace corvane::files
