#include "corvane/backend/object_storage.h"

#include "corvane/core/unicode.h"

namespace corvane::backend {
namespace {

const char* objectPathProblem(std::string_view path) noexcept {
  if (path.empty()) return "is empty";
  if (path.size() > kMaxObjectPathBytes) return "is longer than 1024 bytes";
  if (path.front() == '/') return "starts with '/'";
  if (!core::isValidUTF8(path)) return "is not valid UTF-8";
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment.empty()) return "has an empty segment";
    if (segment == "." || segment == "..") return "has a \".\" or \"..\" segment";
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  for (char c : path) {
    if (c == '\\') return "contains a backslash";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "contains a control character";
  }
  return nullptr;
}

}  // namespace

bool isValidObjectPath(std::string_view path) noexcept { return objectPathProblem(path) == nullptr; }

void validateObjectPath(std::string_view path) {
  if (const char* problem = objectPathProblem(path)) {
    std::string shown;
    for (char c : path.substr(0, 80)) shown += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    throw BackendError(BackendErrorCode::invalidPath, "object path \"" + shown + "\" " + problem);
  }
}

}  // namespace corvane::backend
