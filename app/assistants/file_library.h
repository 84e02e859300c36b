#pragma once

// The user's own file library as the file library sheet lists it ("bestanden"
// records of the default database), and the shown name of a stored file.
// Shared by the assistant editor, the workflow editor and the lesson
// builder; plain functions (no Qt).

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"

namespace corvane::assistants {

// A stored file name without its generated leading id: 36 characters of
// lower-case hexadecimal digits or hyphens at the very start, then one "_"
// or "-", are removed; any other name is returned whole.
std::string strippedStoredFileName(std::string_view stored);

// Which half of the library a sheet shows; the raw values are the records'
// "type".
enum class FileLibraryKind { files, images };
std::string_view fileLibraryKindRawValue(FileLibraryKind kind) noexcept;
std::optional<FileLibraryKind> fileLibraryKindFromRawValue(std::string_view raw) noexcept;

// One row of the sheet.
struct FileLibraryFile {
  std::string id;       // the record's id
  std::string name;     // the stored name ("file"), what the sheet hands back
  std::string display;  // the name shown and searched
  std::optional<backend::Timestamp> date;
  friend bool operator==(const FileLibraryFile&, const FileLibraryFile&) = default;
};

// The newest records a sheet lists.
inline constexpr int kFileLibraryLimit = 200;
// At most this many rows go back at once.
inline constexpr std::size_t kFileLibraryMaxChosen = 10;

// A row of a record: none for empty data, without a text "file", or hidden
// from the file manager. "originalFileName" is shown when it is a text,
// else the stored name without its generated id.
std::optional<FileLibraryFile> fileLibraryFile(const std::string& id, const backend::DocumentData& data);

// The caller's list followed by the stored names of the chosen rows (in
// the rows' order), each name once, at its first place.
std::vector<std::string> mergedSelection(const std::vector<std::string>& current,
                                         const std::vector<FileLibraryFile>& files, const std::set<std::string>& chosen);

}  // namespace corvane::assistants
