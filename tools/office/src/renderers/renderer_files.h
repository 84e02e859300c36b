#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace corvane::office::renderers {

// The whole file, or nothing when it cannot be read.
inline std::optional<std::string> readFileBytes(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
}

}  // namespace corvane::office::renderers
