#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::office {

// An image ready for an office document: an upright PNG or JPEG whose longer
// side is at most 2400 pixels, with its pixel size known.
struct OfficeImage {
  std::string data;
  std::string fileExtension;  // "png" or "jpg"
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::string description;

  // Accepts PNG, JPEG, WebP, GIF and TIFF (and AVIF where the decoder reads
  // it); every other input throws ToolsOfficeError("Het bestand is geen
  // bruikbare afbeelding.").
  static OfficeImage decode(std::string_view bytes, std::string description);

  // The image itself, or a JPEG of the same pixel size when the data is over
  // 4,000,000 bytes. Never fails.
  OfficeImage compressedIfLarge() const;

  // Any image the decoder reads, encoded again as JPEG (transparent areas on
  // white; quality 1-100) or PNG at its own pixel size; nothing on failure.
  static std::optional<std::string> encode(std::string_view imageBytes, bool jpeg, int quality);
};

// The bytes of a Base64 "data:image/...;base64," URI, or nothing.
std::optional<std::string> dataURIBytes(std::string_view uri);

}  // namespace corvane::office
