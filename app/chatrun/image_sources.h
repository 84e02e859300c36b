#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chatrun/composer_submission.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"
#include "corvane/integrations/tools/server_bridged_tools.h"

namespace corvane::chatrun {

// Earlier records of the chat read for a run's image sources, and the most
// paths each earlier list hands on.
inline constexpr std::size_t kImageSourceRecords = 24;
inline constexpr std::size_t kImageSourceLimit = 8;

// "tenantDocs/<tenant>/userDocs/<uid>/": only images below it are offered
// from earlier messages.
std::string userFolderPrefix(const std::string& tenant, const std::string& uid);

// The storage path of an image attachment ("isImage", type "image" or an
// image extension, with a non-empty "storagePath"); none otherwise.
std::optional<std::string> imageSourcePath(const core::JSONValue& attachment);

// `paths` in the user's own folder, without "..", each once (first stays),
// the last eight at most.
std::vector<std::string> keptImagePaths(const std::vector<std::string>& paths, const std::string& prefix);

// Resolves a "beelden" element (a path, or a file record's path or
// reference) to a storage path; none when it cannot.
using ImageReferenceResolver = std::function<std::optional<std::string>(const backend::DocumentValue&)>;

// The images an image tool of the run may work from: those of the prompt
// and those the earlier `records` (oldest first, the answered message left
// out) attached or generated.
integrations::ImageGenerationSources imageSources(const ComposerSubmission& submission,
                                                  const std::vector<backend::DocumentData>& records,
                                                  const std::string& prefix, const ImageReferenceResolver& resolve,
                                                  std::optional<std::string> imageModel = std::nullopt);

}  // namespace corvane::chatrun
