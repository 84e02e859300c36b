/*
 * Turns library records into the rows a picker shows, and picked rows back into stored names.
 * Building a row first drops records that can't be listed, then settles the shown name, with the
 * id-stripping helper as fallback. Merging works from the ids and stored names of those rows.
 * Nothing here keeps state; the model calls the row builder from its load job.
 */
#include "assistants/file_library.h"

#include <algorithm>

#include "assistants/library_items.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentValue;

std::string strippedStoredFileName(std::string_view stored) {
  constexpr std::size_t kIdLength = 36;
  // Names of up to 36 characters stop here, which also keeps the read of stored[36] below in
  // range.
  if (stored.size() <= kIdLength) return std::string(stored);
  for (std::size_t i = 0; i < kIdLength; ++i) {
    const char c = stored[i];
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
    if (!allowed) return std::string(stored);
  }
  const char separator = stored[kIdLength];
  if (separator != '_' && separator != '-') return std::string(stored);
  return std::string(stored.substr(kIdLength + 1));
}

// Both results are literals and so end in a zero byte; the model's kind() passes data() on as a C
// string and needs that.
std::string_view fileLibraryKindRawValue(FileLibraryKind kind) noexcept {
  return kind == FileLibraryKind::images ? "images" : "files";
}

std::optional<FileLibraryKind> fileLibraryKindFromRawValue(std::string_view raw) noexcept {
  if (raw == "files") return FileLibraryKind::files;
  if (raw == "images") return FileLibraryKind::images;
  return std::nullopt;
}

std::optional<FileLibraryFile> fileLibraryFile(const std::string& id, const DocumentData& data) {
  if (data.empty()) return std::nullopt;
  const auto file = data.find("file");
  if (file == data.end() || file->second.stringValue() == nullptr) return std::nullopt;
  // Only a value that reads as true hides the record; without the field, or with false, it is
  // listed.
  if (const auto hidden = data.find("hiddenInFileManager");
      hidden != data.end() && hidden->second.boolValue() == std::optional<bool>(true))
    return std::nullopt;
  FileLibraryFile row;
  row.id = id;
  row.name = *file->second.stringValue();
  const auto original = data.find("originalFileName");
  row.display = original != data.end() && original->second.stringValue() != nullptr ? *original->second.stringValue()
                                                                                     : strippedStoredFileName(row.name);
  if (const auto meta = data.find("_fl_meta_"); meta != data.end() && meta->second.mapValue() != nullptr) {
    const auto& m = *meta->second.mapValue();
    if (const auto created = m.find("createdDate"); created != m.end()) row.date = recordDate(&created->second);
  }
  return row;
}

// With current {a, b}, rows 1 = b and 2 = c, and chosen {1, 2}, the result is a, b, c. A chosen id
// without a row adds nothing.
std::vector<std::string> mergedSelection(const std::vector<std::string>& current,
                                         const std::vector<FileLibraryFile>& files, const std::set<std::string>& chosen) {
  std::vector<std::string> out;
  const auto add = [&](const std::string& name) {
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  };
  for (const auto& name : current) add(name);
  for (const auto& file : files)
    if (chosen.contains(file.id)) add(file.name);
  return out;
}

}  // namespace corvane::assistants
