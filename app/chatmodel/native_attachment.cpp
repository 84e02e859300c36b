#include "chatmodel/native_attachment.h"

#include <utility>

#include "corvane/core/unicode.h"

namespace corvane::chatmodel {

namespace {

std::string uploadId(const NativeUploadRef& upload) { return upload ? upload->id : std::string(); }

template <class T, class Id>
std::optional<std::size_t> firstIndex(const std::vector<T>& list, std::string_view id, Id idOf) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (core::canonicallyEquivalent(idOf(list[i]), id)) return i;
  }
  return std::nullopt;
}

// One pass after the first match: survivors move down over the matches, the
// tail is cut. No second list is built.
template <class T, class Id>
void removeAll(std::vector<T>& list, std::string_view id, Id idOf) {
  const auto first = firstIndex(list, id, idOf);
  if (!first) return;
  std::size_t w = *first;
  for (std::size_t r = w + 1; r < list.size(); ++r) {
    if (!core::canonicallyEquivalent(idOf(list[r]), id)) {
      std::swap(list[w], list[r]);
      ++w;
    }
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(w), list.end());
}

}  // namespace

std::string NativeAttachment::id() const { return fileId.empty() ? type + ":" + fileName : fileId; }

std::optional<std::size_t> firstAttachmentIndex(const std::vector<NativeAttachment>& list, std::string_view id) {
  return firstIndex(list, id, [](const NativeAttachment& a) { return a.id(); });
}

std::optional<std::size_t> firstUploadIndex(const std::vector<NativeUploadRef>& list, std::string_view id) {
  return firstIndex(list, id, uploadId);
}

void removeAttachments(std::vector<NativeAttachment>& list, std::string_view id) {
  removeAll(list, id, [](const NativeAttachment& a) { return a.id(); });
}

void removeUploads(std::vector<NativeUploadRef>& list, std::string_view id) { removeAll(list, id, uploadId); }

}  // namespace corvane::chatmodel
