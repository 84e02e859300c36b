/*
 * Reads and writes whole files in binary mode for the tests, so that sealed bytes pass through
 * unchanged; the text forms go through the byte forms.
 */
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "corvane/core/bytes.h"

namespace corvane::recording::testfiles {

// A file that cannot be opened gives the same empty result as an empty file.
inline core::Bytes readBytes(const std::filesystem::path& path) {
  core::Bytes out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  unsigned char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

// Replaces the old content, since "wb" truncates. If the file cannot be opened nothing is written
// and no error is raised.
inline void writeBytes(const std::filesystem::path& path, const core::Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (!bytes.empty()) (void)std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::string readText(const std::filesystem::path& path) {
  const core::Bytes b = readBytes(path);
  return std::string(b.begin(), b.end());
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  writeBytes(path, core::Bytes(text.begin(), text.end()));
}

}  // namespace corvane::recording::testfiles
