/*
 * Gathers the storage paths an image tool may work from into three lists: the prompt's own images,
 * those attached earlier and those generated earlier. Attachments are judged by imageSourcePath,
 * while generated elements go through the caller's resolver. The two earlier lists are collected
 * whole across the records and only then narrowed by keptImagePaths.
 */
#include "chatrun/image_sources.h"

#include <algorithm>
#include <set>

#include "chatrun/regeneration.h"

namespace corvane::chatrun {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

std::string userFolderPrefix(const std::string& tenant, const std::string& uid) {
  // The closing slash matters to the prefix test: without it, uid "ab" would also match the folder
  // of "abc".
  return "tenantDocs/" + tenant + "/userDocs/" + uid + "/";
}

std::optional<std::string> imageSourcePath(const JSONValue& attachment) {
  if (!attachment.isObject()) return std::nullopt;
  const auto storage = attachment.string("storagePath");
  if (!storage || storage->empty()) return std::nullopt;
  if (attachment.flag("isImage") == true) {
    // An image by its flag alone: the same joining of path and name.
    JSONValue typed = attachment;
    // Set on a copy, so the caller's attachment keeps its own type.
    typed["type"] = "image";
    return attachmentImagePath(typed);
  }
  return attachmentImagePath(attachment);
}

std::vector<std::string> keptImagePaths(const std::vector<std::string>& paths, const std::string& prefix) {
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (const auto& path : paths) {
    // A path can start with the prefix and still climb out of it through "..", so both tests are
    // needed.
    if (!path.starts_with(prefix) || path.find("..") != std::string::npos) continue;
    if (seen.insert(path).second) kept.push_back(path);
  }
  // Runs after duplicates are gone, so repeats don't use up the limit: of 11 distinct paths the
  // first 3 go. With records oldest first, the newest stay.
  if (kept.size() > kImageSourceLimit) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(kImageSourceLimit));
  return kept;
}

integrations::ImageGenerationSources imageSources(const ComposerSubmission& submission,
                                                  const std::vector<DocumentData>& records, const std::string& prefix,
                                                  const ImageReferenceResolver& resolve,
                                                  std::optional<std::string> imageModel) {
  integrations::ImageGenerationSources sources;
  for (const auto& attachment : submission.attachments) {
    if (auto path = imageSourcePath(attachment)) sources.currentBeeldUrls.push_back(std::move(*path));
  }
  sources.beeldModelIdentifier = std::move(imageModel);
  std::vector<std::string> attached;
  std::vector<std::string> generated;
  for (const auto& record : records) {
    if (const auto it = record.find("attachments"); it != record.end() && it->second.arrayValue() != nullptr) {
      for (const auto& attachment : *it->second.arrayValue()) {
        if (auto path = imageSourcePath(attachment.toJSON())) attached.push_back(std::move(*path));
      }
    }
    if (const auto it = record.find("beeldUrls"); it != record.end() && it->second.arrayValue() != nullptr) {
      for (const auto& url : *it->second.arrayValue()) {
        // Taken without an image check; a full web address lacks the folder prefix and drops out
        // in keptImagePaths.
        if (url.stringValue() != nullptr) attached.push_back(*url.stringValue());
      }
    }
    // An empty resolver skips this list, since calling an empty std::function throws.
    if (const auto it = record.find("beelden"); it != record.end() && it->second.arrayValue() != nullptr && resolve) {
      for (const auto& element : *it->second.arrayValue()) {
        if (element.stringValue() == nullptr && element.referenceValue() == nullptr) continue;
        if (auto path = resolve(element)) generated.push_back(std::move(*path));
      }
    }
  }
  sources.previouslyAttachedImages = keptImagePaths(attached, prefix);
  sources.previouslyGeneratedImages = keptImagePaths(generated, prefix);
  return sources;
}

}  // namespace corvane::chatrun
