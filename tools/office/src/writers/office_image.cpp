#include "corvane/office/writers/office_image.h"

#include <vips/vips.h>

#include <cstring>
#include <memory>

#include "corvane/core/base64.h"
#include "corvane/office/tools_office_error.h"

namespace corvane::office {
namespace {

constexpr int kMaxSide = 2400;
constexpr std::uint64_t kMaxPixels = 60'000'000;
const char* const kRefusal = "Het bestand is geen bruikbare afbeelding.";

// libvips, started once for the process: one worker per operation and no
// operation cache, since each image is decoded once.
bool vipsReady() {
  static const bool ready = [] {
    if (VIPS_INIT("corvane") != 0) {
      vips_error_clear();
      return false;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    return true;
  }();
  return ready;
}

struct ImageUnref {
  void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, ImageUnref>;

enum class Source { png, jpeg, webp, gif, tiff, avif };

// The accepted formats by their loader; AVIF comes through the HEIF loader,
// which also reads HEIC photos, so the file's brand decides.
std::optional<Source> sourceType(std::string_view bytes) {
  const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
  if (!loader) {
    vips_error_clear();
    return std::nullopt;
  }
  const std::string name(loader);
  if (name.find("Png") != std::string::npos || name.find("png") != std::string::npos) return Source::png;
  if (name.find("Jpeg") != std::string::npos || name.find("jpeg") != std::string::npos) return Source::jpeg;
  if (name.find("Webp") != std::string::npos || name.find("webp") != std::string::npos) return Source::webp;
  if (name.find("Gif") != std::string::npos || name.find("gif") != std::string::npos) return Source::gif;
  if (name.find("Tiff") != std::string::npos || name.find("tiff") != std::string::npos) return Source::tiff;
  if (name.find("Heif") != std::string::npos || name.find("heif") != std::string::npos) {
    if (bytes.size() >= 12 && (bytes.substr(8, 4) == "avif" || bytes.substr(8, 4) == "avis")) return Source::avif;
  }
  return std::nullopt;
}

std::optional<std::string> encoded(VipsImage* image, bool jpeg, int quality) {
  Image flat;
  VipsImage* made = nullptr;
  if (jpeg && vips_image_hasalpha(image)) {
    double white[] = {255.0, 255.0, 255.0};
    VipsArrayDouble* background = vips_array_double_new(white, 3);
    const int result = vips_flatten(image, &made, "background", background, nullptr);
    vips_area_unref(VIPS_AREA(background));
    if (result == 0) {
      flat.reset(made);
      image = flat.get();
    } else {
      vips_error_clear();
    }
  }
  void* buffer = nullptr;
  std::size_t length = 0;
  const int result = jpeg ? vips_jpegsave_buffer(image, &buffer, &length, "Q", quality, "strip", TRUE, nullptr)
                          : vips_pngsave_buffer(image, &buffer, &length, "strip", TRUE, nullptr);
  if (result != 0) {
    vips_error_clear();
    return std::nullopt;
  }
  std::unique_ptr<void, decltype(&g_free)> owned(buffer, &g_free);
  return std::string(static_cast<const char*>(buffer), length);
}

Image toSRGB(Image image) {
  VipsImage* made = nullptr;
  if (vips_colourspace(image.get(), &made, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
    vips_error_clear();
    return nullptr;
  }
  image.reset(made);
  if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
    if (vips_cast_uchar(image.get(), &made, nullptr) != 0) {
      vips_error_clear();
      return nullptr;
    }
    image.reset(made);
  }
  return image;
}

}  // namespace

OfficeImage OfficeImage::decode(std::string_view bytes, std::string description) {
  if (bytes.empty() || !vipsReady()) throw ToolsOfficeError(kRefusal);
  const auto source = sourceType(bytes);
  if (!source) throw ToolsOfficeError(kRefusal);
  // The header first: the pixel limit holds before any pixel is decoded.
  Image header(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr));
  if (!header) {
    vips_error_clear();
    throw ToolsOfficeError(kRefusal);
  }
  const std::uint64_t width = static_cast<std::uint64_t>(std::max(0, vips_image_get_width(header.get())));
  const std::uint64_t height = static_cast<std::uint64_t>(std::max(0, vips_image_get_height(header.get())));
  header.reset();
  if (width < 1 || height < 1 || width * height > kMaxPixels) throw ToolsOfficeError(kRefusal);
  const int side = static_cast<int>(std::min<std::uint64_t>(std::max(width, height), kMaxSide));
  VipsImage* made = nullptr;
  // One pass: decode at the final size, upright by the file's orientation.
  if (vips_thumbnail_buffer(const_cast<char*>(bytes.data()), bytes.size(), &made, side, "height", side, "size",
                            VIPS_SIZE_DOWN, "option_string", "fail_on=error", nullptr) != 0) {
    vips_error_clear();
    throw ToolsOfficeError(kRefusal);
  }
  Image image = toSRGB(Image(made));
  if (!image) throw ToolsOfficeError(kRefusal);
  const bool alpha = vips_image_hasalpha(image.get()) != 0;
  const bool jpeg = *source == Source::jpeg || (!alpha && bytes.size() > 1'000'000);
  auto data = encoded(image.get(), jpeg, 88);
  if (!data) throw ToolsOfficeError(kRefusal);
  OfficeImage out;
  out.data = std::move(*data);
  out.fileExtension = jpeg ? "jpg" : "png";
  out.width = vips_image_get_width(image.get());
  out.height = vips_image_get_height(image.get());
  out.description = std::move(description);
  return out;
}

OfficeImage OfficeImage::compressedIfLarge() const {
  if (data.size() <= 4'000'000 || !vipsReady()) return *this;
  Image image(vips_image_new_from_buffer(data.data(), data.size(), "", nullptr));
  if (!image) {
    vips_error_clear();
    return *this;
  }
  image = toSRGB(std::move(image));
  if (!image) return *this;
  auto jpeg = encoded(image.get(), true, 85);
  if (!jpeg) return *this;
  OfficeImage out = *this;
  out.data = std::move(*jpeg);
  out.fileExtension = "jpg";
  return out;
}

std::optional<std::string> OfficeImage::encode(std::string_view imageBytes, bool jpeg, int quality) {
  if (imageBytes.empty() || !vipsReady()) return std::nullopt;
  Image image(vips_image_new_from_buffer(imageBytes.data(), imageBytes.size(), "", nullptr));
  if (!image) {
    vips_error_clear();
    return std::nullopt;
  }
  image = toSRGB(std::move(image));
  if (!image) return std::nullopt;
  return encoded(image.get(), jpeg, quality);
}

std::optional<std::string> dataURIBytes(std::string_view uri) {
  if (uri.substr(0, 11) != "data:image/") return std::nullopt;
  const auto comma = uri.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view head = uri.substr(0, comma);
  if (head.size() < 7 || head.substr(head.size() - 7) != ";base64") return std::nullopt;
  // Characters outside the alphabet (line breaks, blanks) are skipped.
  std::string clean;
  for (const char c : uri.substr(comma + 1))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=') clean += c;
  while (!clean.empty() && clean.back() == '=') clean.pop_back();
  while (clean.size() % 4) clean += '=';
  auto decoded = core::base64Decode(clean);
  if (!decoded) return std::nullopt;
  return std::string(decoded->begin(), decoded->end());
}

}  // namespace corvane::office
