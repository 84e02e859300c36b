/*
 * Decides how files are named and classified, and gathers the attachments of a prompt into one
 * list without repeats. The name rules work on the last part of a path: its extension selects the
 * symbol and marks images, and an upload prefix is cut off for display. promptAttachments reads
 * the structured entries first, then stored file names, stored image names and image addresses.
 * Each later source adds only what the list so far does not cover, so the order of these passes
 * decides which version of a file is kept.
 */
#include "rendering/prompt_attachment.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "corvane/foundation/file_names.h"

namespace corvane::rendering {

namespace {

// Trailing slashes go first, so "a/b/" gives "b" rather than an empty name. A path without a slash
// is returned whole, and "/" gives an empty string.
std::string lastComponent(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string lowerExtension(std::string_view name) {
  const std::string last = lastComponent(name);
  const auto dot = last.rfind('.');
  // A dot in first place marks a hidden file, not an extension: ".png" gives an empty string,
  // while "Report.PDF" gives "pdf".
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = last.substr(dot + 1);
  // The unsigned char parameter is needed because std::tolower is undefined for negative values,
  // which bytes outside ASCII can have in a plain char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Returns null both for an absent member and for one that is not a string. The result is borrowed,
// so use it only while the entry lives.
const std::string* stringMember(const core::JSONValue& entry, std::string_view key) {
  const core::JSONValue* value = entry.member(key);
  return value && value->isString() ? value->stringValue() : nullptr;
}

// An uploaded file is stored as "<lower-case uuid>_<name>" (or with '-');
// the name is what people recognise. Checked by hand: file names come from
// stored messages and are not ours to bound.
constexpr std::string_view kUploadPrefixShape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";

bool hasUploadPrefix(std::string_view name) {
  // The shape has 36 characters, so a name needs at least 37 for the separator read at index 36 to
  // exist.
  if (name.size() <= kUploadPrefixShape.size()) return false;
  for (std::size_t i = 0; i < kUploadPrefixShape.size(); ++i) {
    const char c = name[i];
    // Dashes must stand where the shape has them, and the other places take only 0-9 and a-f. A
    // prefix with capital letters does not match, so such a name is shown in full.
    const bool fits = kUploadPrefixShape[i] == '-' ? c == '-' : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!fits) return false;
  }
  const char separator = name[kUploadPrefixShape.size()];
  return separator == '_' || separator == '-';
}

}  // namespace

std::string displayFileName(std::string_view path) {
  const std::string component = lastComponent(path);
  // Cuts 37 characters, the 36 of the prefix and the separator, so a prefixed "_plan.pdf" is shown
  // as "plan.pdf".
  if (hasUploadPrefix(component)) return component.substr(kUploadPrefixShape.size() + 1);
  return component;
}

// This list is separate from the "photo" row of fileSymbolName; adding an extension to one does
// not add it to the other.
bool hasImageExtension(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kImages{"jpg", "jpeg", "png", "gif", "bmp", "webp", "heic", "heif", "svg"};
  const std::string ext = lowerExtension(name);
  return std::find(kImages.begin(), kImages.end(), ext) != kImages.end();
}

// Compares without regard to capitals, through lowerExtension. A name with no extension or an
// unlisted one gets "doc".
std::string fileSymbolName(std::string_view name) {
  struct Row {
    std::initializer_list<std::string_view> extensions;
    const char* symbol;
  };
  static const Row kRows[] = {
      {{"pdf"}, "doc.richtext"},
      {{"doc", "docx", "odt", "rtf", "txt", "md"}, "doc.text"},
      {{"xls", "xlsx", "csv", "ods"}, "tablecells"},
      {{"ppt", "pptx", "odp", "key"}, "rectangle.on.rectangle"},
      {{"png", "jpg", "jpeg", "gif", "webp", "heic"}, "photo"},
      {{"mp3", "wav", "m4a", "aac"}, "waveform"},
      {{"mp4", "mov", "webm"}, "film"},
  };
  const std::string ext = lowerExtension(name);
  for (const Row& row : kRows) {
    for (std::string_view candidate : row.extensions) {
      if (candidate == ext) return row.symbol;
    }
  }
  return "doc";
}

std::vector<PromptAttachment> promptAttachments(const chatmodel::ChatMessage& message) {
  std::vector<PromptAttachment> result;
  for (const core::JSONValue& entry : message.attachments) {
    const std::string* fileName = stringMember(entry, "fileName");
    const std::string* label = stringMember(entry, "label");
    // fileName is preferred over label for recognising the file, whereas the shown name below
    // prefers the label.
    const std::string given = fileName ? *fileName : label ? *label : std::string();
    const std::string* storagePath = stringMember(entry, "storagePath");
    if (storagePath == nullptr) storagePath = stringMember(entry, "url");
    const std::optional<std::string> path = storagePath ? std::optional(*storagePath) : std::nullopt;
    const std::string* type = stringMember(entry, "type");
    const bool image = (type && *type == "image") || hasImageExtension(given);
    // An entry with neither name nor path is skipped. Past this line an empty given means that
    // path has a value, which the dereference below relies on.
    if (given.empty() && !path) continue;
    std::string name =
        label && !label->empty() ? *label : displayFileName(given.empty() ? foundation::fileNameFromPath(*path) : given);
    result.push_back({path ? *path : given, std::move(name), path, image});
  }
  // Stored file names carry no folder, so their chip has no path to open;
  // stored image names live in the shared media folder. A name counts as
  // listed only among entries of its own kind.
  const auto appendStoredName = [&result](const std::string& n, bool image) {
    if (n.empty()) return;
    const std::string shown = displayFileName(n);
    // Covered means the same kind, and either a path ending in this name or the same shown name.
    // An image already stored at "flamelink/media/a.png" covers "a.png". Since result grows as
    // names are added, a name repeated within one list is also added once.
    const bool covered = std::any_of(result.begin(), result.end(), [&](const PromptAttachment& a) {
      return a.isImage == image && ((a.storagePath && a.storagePath->ends_with(n)) || a.name == shown);
    });
    if (covered) return;
    if (image) {
      result.push_back({n, shown, "flamelink/media/" + n, true});
    } else {
      result.push_back({n, shown, std::nullopt, false});
    }
  };
  for (const std::string& n : message.fileNames) appendStoredName(n, false);
  for (const std::string& n : message.imageNames) appendStoredName(n, true);
  // Older image links: named after the address, which is their path.
  for (const std::string& address : message.imagePaths) {
    std::string name = foundation::fileNameFromPath(address);
    // An address that yields no file name is left out, as its chip would have nothing to show.
    if (name.empty()) continue;
    const bool covered = std::any_of(result.begin(), result.end(),
                                     [&](const PromptAttachment& a) { return a.isImage && a.name == name; });
    if (!covered) result.push_back({address, std::move(name), address, true});
  }
  return result;
}

}  // namespace corvane::rendering
