#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chatmodel/text_annotation.h"
#include "corvane/core/json_value.h"

namespace corvane::chatrun {

// What the composer hands to the run coordinator for one prompt.
struct ComposerSubmission {
  struct Image {
    std::string name;
    std::string dataURI;
    friend bool operator==(const Image&, const Image&) = default;
  };

  std::string text;
  std::vector<Image> images;
  std::vector<core::JSONValue> attachments;  // attachment record maps
  std::vector<std::string> fileNames;
  std::vector<chatmodel::ChatTextAnnotation> textAnnotations;
  std::vector<std::string> repeatDocuments;
  core::JSONValue toolSettings = core::JSONValue::object();
  std::optional<core::JSONValue> workflowResume;

  static ComposerSubmission plainText(std::string text) {
    ComposerSubmission s;
    s.text = std::move(text);
    return s;
  }

  // The text a job sends to the model: the typed text with its annotations
  // folded in and, for repeat documents, the per-document instruction with
  // the documents' display names.
  std::string modelPrompt() const;
};

// The name of a stored document as the user knows it: its last path
// component without the lower-case UUID prefix stored names carry.
std::string documentDisplayName(const std::string& path);

}  // namespace corvane::chatrun
