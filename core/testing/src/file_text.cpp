/*
 * Reads and writes whole files in binary mode, so bytes and line endings pass unchanged; a path
 * that cannot be opened for reading gives empty text.
 */
#include "corvane/testing/file_text.h"

#include <fstream>
#include <sstream>

namespace corvane::testing {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void writeFile(const std::filesystem::path& path, std::string_view text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace corvane::testing
