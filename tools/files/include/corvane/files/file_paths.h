#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/files/file_info.h"

namespace corvane::files {

// The top-level names that lead to the run's virtual files instead of the
// disk, and the top level of the project folders.
inline constexpr std::string_view kLargeToolResultsRoot = "large_tool_results";
inline constexpr std::string_view kConversationHistoryRoot = "conversation_history";
inline constexpr std::string_view kProjectFoldersName = "project-folders";

// Lower-case extension with its dot (".gz" for /x/A.Tar.GZ), or "" for a
// name without one or a hidden name such as ".env".
std::string fileExtension(std::string_view path);

// Extension (with dot, lower case) to MIME type of the files treated as
// binary: written as base64, never read or searched as text.
const std::map<std::string, std::string, std::less<>>& mediaTypes();

// The MIME type of a path's extension, when it is a media type.
std::optional<std::string> mediaTypeOf(std::string_view path);

// ".git" and "node_modules": searches do not descend into them.
bool isIgnoredFolder(std::string_view name);

// "/project-folders/" + mount + path, or the path unchanged without a mount.
std::string projectDisplayPath(std::string_view virtualPath, const std::optional<std::string>& mount);

// "/" + base components + relative path, empty pieces dropped.
std::string virtualPath(const std::vector<std::string>& components, std::string_view relative);

// Split on "\n" keeping empty pieces; "\r" stays part of its line.
std::vector<std::string> splitLines(std::string_view text);

// Lines [min(start, n), min(start + count, n)) joined with "\n".
std::string lineWindow(std::string_view text, std::size_t start, std::size_t count);

// Word, PowerPoint, Excel and PDF names: never changed by write or edit.
bool isOfficeDocument(std::string_view name);

// Names the model may read as an image (by lower-cased extension).
bool isImagePath(std::string_view path);

// Path order: the locale-aware comparison of the current locale.
bool pathOrderLess(std::string_view a, std::string_view b);
void sortInPathOrder(std::vector<FileInfo>& list);

// Name order: plain comparison of code points.
bool nameOrderLess(std::string_view a, std::string_view b) noexcept;

// UTF-8 decoding with every invalid sequence replaced by U+FFFD.
std::string decodeUTF8Lossy(std::string_view bytes);

// True when `needle`'s UTF-16 code units occur in `haystack`'s. An empty
// needle occurs everywhere. Works on the UTF-8 bytes directly: for
// well-formed text a code-unit match is a byte match at a scalar boundary.
bool containsCodeUnits(std::string_view haystack, std::string_view needle) noexcept;

}  // namespace corvane::files
