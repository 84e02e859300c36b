#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::inspector {

// The file rules of the inspector's files tab: listing one folder of the
// work folder, the tree's order, the path a chosen file is kept under, and
// the symbol and preview a file gets by its extension.

inline constexpr std::size_t kMaxFolderRows = 1000;

struct TreeEntry {
  std::filesystem::path path;
  std::string name;
  bool folder = false;
};

// The entries directly inside `folder`, sorted, at most kMaxFolderRows. A
// folder that cannot be read lists as empty. Without `showHidden`, names
// beginning with "." are left out.
std::vector<TreeEntry> listFolder(const std::filesystem::path& folder, bool showHidden);
// Folders first, then by name: case ignored, runs of digits by value.
bool sortsBefore(const TreeEntry& a, const TreeEntry& b);
// <0, 0, >0 like strcmp, in the tree's name order (NameOrder, the
// interface language's file browser order).
int compareNames(std::string_view a, std::string_view b);

// The path a file is kept under: below the work folder, starting with "/",
// both with their links resolved.
std::string relativePath(const std::filesystem::path& file, const std::filesystem::path& root);
// The file a kept path names: a full path of a file inside the folder, or
// a path below it (any leading "/" dropped). None when the path would
// leave the work folder ("..", or a link leading elsewhere).
std::optional<std::filesystem::path> shownFilePath(const std::filesystem::path& root, std::string_view shown);

std::string fileKindSymbol(const std::filesystem::path& file);

enum class PreviewKind { missing, sheet, office, pdf, image, text, other };
// What the preview pane shows for an existing path (missing when nothing
// is there): a table for workbooks and delimited text, rendered pages for
// Word documents and presentations, the PDF itself, a picture, plain text,
// else the file's symbol and a way to its default application.
PreviewKind previewKind(const std::filesystem::path& file);
std::string_view rawValue(PreviewKind kind);
std::string lowerExtension(const std::filesystem::path& file);

}  // namespace corvane::inspector
