/*
 * Finds the way around an Office package: which part refers to which, and which entries are
 * pictures. The relationships function derives the path of a part's relationship file, reads it
 * and uses resolveTarget to turn each target into a path from the archive's root. Such a path can
 * be looked up in the archive directly. Separately, mediaEntries lists pictures by folder and
 * extension, and parsePart loads a part that the document cannot do without. Accordingly, a broken
 * relationship file gives an empty map, while parsePart throws.
 */
#include "corvane/documents/office_package.h"

#include "text_util.h"

namespace corvane::documents::OfficePackage {

// The entries are lower case without a dot, so callers must lower-case an extension before looking
// it up.
const std::set<std::string, std::less<>>& imageFileExtensions() {
  static const std::set<std::string, std::less<>> set{"png", "jpg", "jpeg", "gif", "tif", "tiff", "bmp", "webp"};
  return set;
}

// Resolves a relative target against the folder of the part that names it: "../media/a.png" from
// "ppt/slides" gives "ppt/media/a.png". A leading slash means the archive's root, so the source
// folder is then ignored. Empty and "." pieces disappear.
std::string resolveTarget(std::string_view target, std::string_view sourceFolder) {
  std::vector<std::string_view> parts;
  const auto split = [](std::string_view s, auto&& each) {
    std::size_t start = 0;
    while (start <= s.size()) {
      const std::size_t slash = s.find('/', start);
      const std::size_t end = slash == std::string_view::npos ? s.size() : slash;
      if (end > start) each(s.substr(start, end - start));
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
  };
  if (target.empty() || target.front() != '/') split(sourceFolder, [&](std::string_view p) { parts.push_back(p); });
  split(target, [&](std::string_view p) {
    if (p == ".") return;
    if (p == "..") {
      // A ".." above the root is ignored, so the result never begins with one.
      if (!parts.empty()) parts.pop_back();
      return;
    }
    parts.push_back(p);
  });
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back('/');
    out += parts[i];
  }
  return out;
}

// Maps relationship ids to archive paths for one part. For "word/document.xml" the file read is
// "word/_rels/document.xml.rels". A part without such a file has no relationships, which is no
// error.
std::map<std::string, std::string> relationships(const ZipArchive& archive, std::string_view partPath) {
  const std::size_t slash = partPath.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : partPath.substr(0, slash);
  const std::string_view file = slash == std::string_view::npos ? partPath : partPath.substr(slash + 1);
  std::string relsPath;
  if (!folder.empty()) relsPath = std::string(folder) + "/";
  relsPath += "_rels/" + std::string(file) + ".rels";
  std::map<std::string, std::string> out;
  const auto* entry = archive.entry(relsPath);
  if (entry == nullptr) return out;
  try {
    const auto bytes = archive.data(*entry);
    const auto doc = xmlDocumentFromData(bytes);
    if (doc.root() == nullptr) return out;
    for (const auto* rel : doc.root()->childElements("Relationship")) {
      const auto id = rel->attribute("Id");
      const auto target = rel->attribute("Target");
      if (!id || !target) continue;
      // External targets are addresses outside the package and must not be resolved as archive
      // paths.
      if (const auto mode = rel->attribute("TargetMode"); mode && text::toLowerASCII(*mode) == "external") continue;
      out[*id] = resolveTarget(*target, folder);
    }
  } catch (const Error&) {
    // A broken relationship part costs pictures or slides, not the document.
    return {};
  }
  return out;
}

// The path is for finding the entry again and the name, without folders, is for showing. Files
// without an extension or with one not in the set are left out.
std::vector<MediaEntry> mediaEntries(const ZipArchive& archive, std::string_view prefix) {
  const std::string folder = std::string(prefix) + "/media/";
  std::vector<MediaEntry> out;
  for (const auto& e : archive.entries()) {
    if (!text::startsWith(e.path, folder)) continue;
    const std::size_t slash = e.path.rfind('/');
    const std::string name = e.path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    if (imageFileExtensions().count(text::toLowerASCII(name.substr(dot + 1))) == 0) continue;
    out.push_back({e.path, name});
  }
  return out;
}

XmlDocument parsePart(const ZipArchive& archive, const ZipArchive::Entry& entry, ExtractionBudget* budget,
                      const XmlStream* stream) {
  auto doc = xmlDocumentFromData(archive.data(entry), budget, stream);
  // A missing root is accepted only when the parse was cut short, so callers must still check the
  // root of a truncated document before using it.
  if (doc.root() == nullptr && !doc.truncated()) throw ZipFailure(ZipFailureKind::corrupt, "XML zonder hoofdelement");
  return doc;
}

}  // namespace corvane::documents::OfficePackage
