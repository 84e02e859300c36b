#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::core {

// The byte container of the core library: sealed blobs, key material, digests
// and secret-store items are all `Bytes`. Text stays `std::string`; the
// helpers below convert at the edges (SQLite blobs and files read as text).
using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The bytes of `text`, copied.
inline Bytes toBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// A view of the bytes of `text`, no copy. Valid as long as `text` is.
inline ByteView byteView(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The bytes read as characters, no copy. Valid as long as `bytes` is.
inline std::string_view charView(ByteView bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The bytes copied into a std::string.
inline std::string toString(ByteView bytes) {
  return std::string(charView(bytes));
}

}  // namespace corvane::core
