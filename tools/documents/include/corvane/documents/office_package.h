#pragma once

// Relationships between the parts of an Office Open XML package, and the
// pictures of its media folder.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/documents/xml.h"
#include "corvane/documents/zip_archive.h"

namespace corvane::documents::OfficePackage {

struct MediaEntry {
  std::string path;
  std::string name;
};

// Relationship id to package path of the part's internal targets; empty when
// the relationship part is missing or broken.
std::map<std::string, std::string> relationships(const ZipArchive& archive, std::string_view partPath);
std::string resolveTarget(std::string_view target, std::string_view sourceFolder);
std::vector<MediaEntry> mediaEntries(const ZipArchive& archive, std::string_view prefix);
const std::set<std::string, std::less<>>& imageFileExtensions();

// Reads and parses a part; a part without root element fails as damage,
// unless the element budget ran out before it began (then it is truncated).
XmlDocument parsePart(const ZipArchive& archive, const ZipArchive::Entry& entry, ExtractionBudget* budget = nullptr,
                      const XmlStream* stream = nullptr);

}  // namespace corvane::documents::OfficePackage
