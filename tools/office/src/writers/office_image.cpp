/*
 * Turns image bytes into bounded sRGB pictures stored as JPEG or PNG, with libvips doing the work.
 * Decoding checks the format, then the size in the header, and only then scales, converts and
 * encodes. The re-encoding methods share the conversion and encoding helpers. Failed libvips calls
 * are followed by errorClear(), so that their messages do not pile up in its error buffer.
 * Decoding throws on unusable input, while the other methods return the picture unchanged or
 * nothing.
 */
#include "corvane/office/writers/office_image.h"

#include <cstring>
#include <memory>

#include "corvane/core/base64.h"
#include "corvane/core/shared_library.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/vips/vips_library.h"
#include "writers/office_vips.h"

namespace corvane::office {
namespace {

constexpr int kMaxSide = 2400;
// Limit on the size the header declares: 8000 by 7000 is 56 million and passes, 8000 by 8000 is 64
// million and is refused.
constexpr std::uint64_t kMaxPixels = 60'000'000;
const char* const kRefusal = "Het bestand is geen bruikbare afbeelding.";

using vips::VipsLibrary;

// Gives back the one reference an Image holds, so an Image may only be built from a pointer whose
// reference is ours to release.
struct ImageUnref {
  void operator()(VipsImage* image) const noexcept { vips::vipsLibrary().objectUnref(image); }
};
using Image = std::unique_ptr<VipsImage, ImageUnref>;

enum class Source { png, jpeg, webp, gif, tiff, avif };

// The accepted formats by their loader; AVIF comes through the HEIF loader,
// which also reads HEIC photos, so the file's brand decides.
std::optional<Source> sourceType(std::string_view bytes) {
  const VipsLibrary& v = vips::vipsLibrary();
  // The loader is chosen by the content of the bytes. A format libvips can read but that is not
  // matched below is refused as well.
  const char* loader = v.foreignFindLoadBuffer(bytes.data(), bytes.size());
  if (!loader) {
    v.errorClear();
    return std::nullopt;
  }
  const std::string name(loader);
  if (name.find("Png") != std::string::npos || name.find("png") != std::string::npos) return Source::png;
  if (name.find("Jpeg") != std::string::npos || name.find("jpeg") != std::string::npos) return Source::jpeg;
  if (name.find("Webp") != std::string::npos || name.find("webp") != std::string::npos) return Source::webp;
  if (name.find("Gif") != std::string::npos || name.find("gif") != std::string::npos) return Source::gif;
  if (name.find("Tiff") != std::string::npos || name.find("tiff") != std::string::npos) return Source::tiff;
  if (name.find("Heif") != std::string::npos || name.find("heif") != std::string::npos) {
    // Bytes 8 to 11 of a HEIF file hold its major brand. Any other brand, such as that of a HEIC
    // photo, falls through to the refusal.
    if (bytes.size() >= 12 && (bytes.substr(8, 4) == "avif" || bytes.substr(8, 4) == "avis")) return Source::avif;
  }
  return std::nullopt;
}

std::optional<std::string> encoded(VipsImage* image, bool jpeg, int quality) {
  const VipsLibrary& v = vips::vipsLibrary();
  // Declared outside the block because image points into it until the save is done.
  Image flat;
  VipsImage* made = nullptr;
  // JPEG has no transparency, so the picture is laid on white first. If that fails, the image is
  // saved as it came.
  if (jpeg && v.imageHasAlpha(image)) {
    double white[] = {255.0, 255.0, 255.0};
    VipsArrayDouble* background = v.arrayDoubleNew(white, 3);
    const int result = v.flatten(image, &made, "background", background, nullptr);
    v.areaUnref(VIPS_AREA(background));
    if (result == 0) {
      flat.reset(made);
      image = flat.get();
    } else {
      v.errorClear();
    }
  }
  void* buffer = nullptr;
  std::size_t length = 0;
  // The quality counts for JPEG only; "strip" leaves metadata out of the file.
  const int result = jpeg ? v.jpegsaveBuffer(image, &buffer, &length, "Q", quality, "strip", TRUE, nullptr)
                          : v.pngsaveBuffer(image, &buffer, &length, "strip", TRUE, nullptr);
  if (result != 0) {
    v.errorClear();
    return std::nullopt;
  }
  const auto release = [&v](void* bytes) noexcept { v.free(bytes); };
  // libvips allocated the buffer, so its own free must release it, also when building the string
  // throws.
  std::unique_ptr<void, decltype(release)> owned(buffer, release);
  return std::string(static_cast<const char*>(buffer), length);
}

// Takes over the image and returns one with 8 bits per band, or null on failure. The 255 used as
// white in encoded() counts on that range.
Image toSRGB(Image image) {
  const VipsLibrary& v = vips::vipsLibrary();
  VipsImage* made = nullptr;
  if (v.colourspace(image.get(), &made, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
    v.errorClear();
    return nullptr;
  }
  // Dropping our reference to the input is fine here: the new image holds its own reference to
  // what it is computed from.
  image.reset(made);
  if (v.imageGetFormat(image.get()) != VIPS_FORMAT_UCHAR) {
    if (v.castUchar(image.get(), &made, nullptr) != 0) {
      v.errorClear();
      return nullptr;
    }
    image.reset(made);
  }
  return image;
}

}  // namespace

// For callers that can do without libvips; officeVips() is for those that cannot and turns its
// absence into an error for the user.
const VipsLibrary* officeVipsOrNull() {
  try {
    return &vips::vipsLibrary();
  } catch (const core::LibraryUnavailable&) {
    return nullptr;
  }
}

const VipsLibrary& officeVips() {
  try {
    return vips::vipsLibrary();
  } catch (const core::LibraryUnavailable& e) {
    throw ToolsOfficeError(std::string("Afbeeldingen kunnen niet worden verwerkt: de beeldbibliotheek ontbreekt (") +
                           e.what() + ").");
  }
}

OfficeImage OfficeImage::decode(std::string_view bytes, std::string description) {
  if (bytes.empty()) throw ToolsOfficeError(kRefusal);
  // Has to come before sourceType(), which asks for the library itself and would let the bare
  // LibraryUnavailable through.
  const VipsLibrary& v = officeVips();
  const auto source = sourceType(bytes);
  if (!source) throw ToolsOfficeError(kRefusal);
  // The header first: the pixel limit holds before any pixel is decoded.
  Image header(v.imageNewFromBuffer(bytes.data(), bytes.size(), "", nullptr));
  if (!header) {
    v.errorClear();
    throw ToolsOfficeError(kRefusal);
  }
  // Negative sizes become 0 before the cast, and the product is taken in 64 bits so that it cannot
  // overflow.
  const std::uint64_t width = static_cast<std::uint64_t>(std::max(0, v.imageGetWidth(header.get())));
  const std::uint64_t height = static_cast<std::uint64_t>(std::max(0, v.imageGetHeight(header.get())));
  header.reset();
  if (width < 1 || height < 1 || width * height > kMaxPixels) throw ToolsOfficeError(kRefusal);
  // The box is square, so it still fits when the orientation swaps width and height. A picture of
  // 4000 by 3000 becomes 2400 by 1800; one of 600 by 400 keeps its size.
  const int side = static_cast<int>(std::min<std::uint64_t>(std::max(width, height), kMaxSide));
  VipsImage* made = nullptr;
  // One pass: decode at the final size, upright by the file's orientation.
  if (v.thumbnailBuffer(const_cast<char*>(bytes.data()), bytes.size(), &made, side, "height", side, "size",
                            VIPS_SIZE_DOWN, "option_string", "fail_on=error", nullptr) != 0) {
    v.errorClear();
    throw ToolsOfficeError(kRefusal);
  }
  Image image = toSRGB(Image(made));
  if (!image) throw ToolsOfficeError(kRefusal);
  const bool alpha = v.imageHasAlpha(image.get()) != 0;
  // JPEG stays JPEG. Other formats become JPEG only when they are opaque and the source file is
  // over 1,000,000 bytes; otherwise the result is PNG, which keeps transparency.
  const bool jpeg = *source == Source::jpeg || (!alpha && bytes.size() > 1'000'000);
  auto data = encoded(image.get(), jpeg, 88);
  if (!data) throw ToolsOfficeError(kRefusal);
  OfficeImage out;
  out.data = std::move(*data);
  out.fileExtension = jpeg ? "jpg" : "png";
  // Measured on the finished picture, since scaling and turning may have changed the header's
  // numbers.
  out.width = v.imageGetWidth(image.get());
  out.height = v.imageGetHeight(image.get());
  out.description = std::move(description);
  return out;
}

// Exactly 4,000,000 bytes still counts as small. Width and height stay valid because nothing is
// scaled, but transparency is replaced by white.
OfficeImage OfficeImage::compressedIfLarge() const {
  if (data.size() <= 4'000'000) return *this;
  const VipsLibrary* loaded = officeVipsOrNull();
  if (loaded == nullptr) return *this;
  const VipsLibrary& v = *loaded;
  Image image(v.imageNewFromBuffer(data.data(), data.size(), "", nullptr));
  if (!image) {
    v.errorClear();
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
  if (imageBytes.empty()) return std::nullopt;
  const VipsLibrary* loaded = officeVipsOrNull();
  if (loaded == nullptr) return std::nullopt;
  const VipsLibrary& v = *loaded;
  // libvips reads from these bytes without copying them, so they must stay alive until encoded()
  // has returned.
  Image image(v.imageNewFromBuffer(imageBytes.data(), imageBytes.size(), "", nullptr));
  if (!image) {
    v.errorClear();
    return std::nullopt;
  }
  image = toSRGB(std::move(image));
  if (!image) return std::nullopt;
  return encoded(image.get(), jpeg, quality);
}

// Accepts only image URIs with ";base64" directly before the first comma.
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
  // The padding has been rebuilt to a multiple of four by now: "QQ" is read as "QQ==" and gives
  // "A".
  auto decoded = core::base64Decode(clean);
  if (!decoded) return std::nullopt;
  return std::string(decoded->begin(), decoded->end());
}

}  // namespace corvane::office
