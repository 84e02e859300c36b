/*
 * Lists one folder for the files tree, converts between a file's full path and the path kept for
 * it, and picks a symbol and preview kind from its extension. relativePath makes the kept path;
 * shownFilePath turns it back into a file, refusing what leads out of the work folder, and
 * previewKind then checks what is on disk. Nothing is remembered between calls, and disk errors
 * end in an empty list, no path or a fallback, not in an exception.
 */
#include "inspector/file_tree.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

#include "corvane/office/renderers/office_preview.h"
#include "ui/name_order.h"

namespace corvane::inspector {

namespace fs = std::filesystem;

namespace {

// Follows links, so a link to a folder counts as a folder and one that leads nowhere as a file.
bool isFolder(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_directory(error) && !error;
}

}  // namespace

int compareNames(std::string_view a, std::string_view b) { return corvane::app::NameOrder::forInterface().compare(a, b); }

bool sortsBefore(const TreeEntry& a, const TreeEntry& b) {
  if (a.folder != b.folder) return a.folder;
  return compareNames(a.name, b.name) < 0;
}

std::vector<TreeEntry> listFolder(const fs::path& folder, bool showHidden) {
  std::vector<TreeEntry> entries;
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) return entries;
  // A failed step leaves the iterator at end; the entries read so far are still sorted and
  // returned.
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    std::string name = it->path().filename().string();
    if (!showHidden && !name.empty() && name.front() == '.') continue;
    entries.push_back({it->path(), std::move(name), isFolder(*it)});
  }
  std::stable_sort(entries.begin(), entries.end(), sortsBefore);
  // Cut only after sorting: of 1500 entries the first 1000 in tree order stay, so files drop out
  // before folders.
  if (entries.size() > kMaxFolderRows) entries.resize(kMaxFolderRows);
  return entries;
}

std::string relativePath(const fs::path& file, const fs::path& root) {
  std::error_code error;
  fs::path resolvedFile = fs::weakly_canonical(file, error);
  if (error) resolvedFile = file;
  fs::path resolvedRoot = fs::weakly_canonical(root, error);
  if (error) resolvedRoot = root;
  const std::string filePath = resolvedFile.string();
  // A "/" left at the end would go with the prefix: root "/w/" would turn "/w/a.txt" into "a.txt",
  // without its leading "/".
  std::string rootPath = resolvedRoot.string();
  while (rootPath.size() > 1 && rootPath.back() == '/') rootPath.pop_back();
  if (filePath.compare(0, rootPath.size(), rootPath) == 0) return filePath.substr(rootPath.size());
  return filePath;
}

std::optional<fs::path> shownFilePath(const fs::path& root, std::string_view shown) {
  std::error_code error;
  // An answer's link names the file by its full path.
  if (const fs::path full(std::string{shown}); full.is_absolute() && fs::exists(full, error)) {
    // A kept path like "/notes.txt" is absolute too. If such a file exists at the top of the disk,
    // outside the folder, this check fails and the path is read below as one under root.
    const fs::path resolvedRoot = fs::weakly_canonical(root, error);
    const fs::path resolvedFile = fs::weakly_canonical(full, error);
    const auto inside = resolvedFile.lexically_relative(resolvedRoot);
    if (!error && !inside.empty() && *inside.begin() != ".." && *inside.begin() != ".") return resolvedFile;
  }
  while (!shown.empty() && shown.front() == '/') shown.remove_prefix(1);
  const fs::path relative = fs::path(std::string(shown)).lexically_normal();
  if (relative.empty() || relative.is_absolute()) return std::nullopt;
  // After lexically_normal a ".." can stand only at the front: "a/../b" becomes "b", "a/../../b"
  // becomes "../b". Testing the first part is enough.
  if (const auto first = relative.begin(); first != relative.end() && *first == "..") return std::nullopt;
  const fs::path file = root / relative;
  // A link inside the folder may lead anywhere: what it reaches must still
  // be inside the folder.
  const fs::path resolvedRoot = fs::weakly_canonical(root, error);
  if (error) return std::nullopt;
  const fs::path resolvedFile = fs::weakly_canonical(file, error);
  if (error) return std::nullopt;
  const auto inside = resolvedFile.lexically_relative(resolvedRoot);
  // With root "/w" and a link "/w/out" to "/x", "out/a" resolves to "/x/a", which is "../x/a" from
  // "/w": none. A file that is gone still gets its path, and previewKind reports it missing.
  if (inside.empty() || *inside.begin() == "..") return std::nullopt;
  return file;
}

// Only the last extension counts: "A.TAR.GZ" gives "gz". A name like ".env" has no extension and
// gives "".
std::string lowerExtension(const fs::path& file) {
  std::string ext = file.extension().string();
  if (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Goes by the name alone, so a deleted file keeps its symbol. The rows are separate from
// previewKind's sets: "xml" is a text there but gets "doc" here.
std::string fileKindSymbol(const fs::path& file) {
  static const std::vector<std::pair<std::set<std::string>, std::string>> table{
      {{"png", "jpg", "jpeg", "gif", "webp", "bmp", "svg", "avif", "heic"}, "photo"},
      {{"pdf"}, "doc.richtext"},
      {{"xlsx", "xlsm", "csv", "tsv", "xls", "numbers"}, "tablecells"},
      {{"pptx", "ppt", "key"}, "rectangle.on.rectangle"},
      {{"docx", "doc", "md", "markdown", "txt", "rtf", "pages"}, "doc.text"},
      {{"html", "htm", "js", "ts", "css", "py", "swift", "json"}, "chevron.left.forwardslash.chevron.right"},
  };
  const std::string ext = lowerExtension(file);
  for (const auto& [extensions, symbol] : table) {
    if (extensions.contains(ext)) return symbol;
  }
  return "doc";
}

PreviewKind previewKind(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(file, error)) return PreviewKind::missing;
  // Tested before the extension, so a folder named "plan.pdf" is not taken for a PDF.
  if (fs::is_directory(file, error)) return PreviewKind::other;
  const std::string ext = lowerExtension(file);
  if (office::OfficePreview::tableExtensions.contains(ext)) return PreviewKind::sheet;
  if (office::OfficePreview::renderedExtensions.contains(ext)) return PreviewKind::office;
  if (ext == "pdf") return PreviewKind::pdf;
  static const std::set<std::string> images{"png", "jpg", "jpeg", "gif", "webp", "bmp", "svg"};
  if (images.contains(ext)) return PreviewKind::image;
  static const std::set<std::string> texts{"txt",  "md",   "markdown", "json", "js",   "ts",  "css", "html",
                                           "htm",  "py",   "swift",    "xml",  "yaml", "yml", "log", "sh",
                                           "c",    "cc",   "cpp",      "h",    "hpp",  "ini", "toml", "sql",
                                           "java", "go",   "rs",       "rb",   "php",  "tsx", "jsx", "env"};
  if (texts.contains(ext)) return PreviewKind::text;
  return PreviewKind::other;
}

std::string_view rawValue(PreviewKind kind) {
  switch (kind) {
    case PreviewKind::missing: return "missing";
    case PreviewKind::sheet: return "sheet";
    case PreviewKind::office: return "office";
    case PreviewKind::pdf: return "pdf";
    case PreviewKind::image: return "image";
    case PreviewKind::text: return "text";
    case PreviewKind::other: return "other";
  }
  // Reached only by a value outside the enum.
  return "other";
}

}  // namespace corvane::inspector
