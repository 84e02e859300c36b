#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/core/json_value.h"

namespace corvane::integrations {

// The images that generate_images may work from in one run.
struct ImageGenerationSources {
  std::vector<std::string> currentBeeldUrls{};
  std::vector<std::string> referenceImageUrls{};
  std::vector<std::string> inspirationImageUrls{};
  std::vector<std::string> editTargetImageUrls{};
  std::vector<std::string> previouslyGeneratedImages{};
  std::vector<std::string> previouslyAttachedImages{};
  std::optional<std::string> beeldModelIdentifier{};
  friend bool operator==(const ImageGenerationSources&, const ImageGenerationSources&) = default;
};

// Tools whose work the backend does: each call sends one request through
// the run's provider bridge and hands the answer's "text" to the model.
class ServerBridgedTools {
 public:
  using Tool = std::shared_ptr<const agent::AgentTool>;

  // The switched-on catalogue tools, in their fixed order.
  static std::vector<Tool> tools(const core::JSONValue& settings, const ImageGenerationSources& imageSources);
  static Tool appHelpSearchTool();
  static Tool searchDocumentsTool(std::vector<std::string> fileNames);
  static Tool sloSearchTool();
  static Tool imageTool(ImageGenerationSources sources);
  // `name` must be one of bridgedToolNames().
  static Tool bridgedTool(const std::string& name);
  static const std::vector<std::string>& bridgedToolNames();

  // One member of the tool settings; absent is off.
  static bool isEnabled(const core::JSONValue* setting);
  // A non-empty object every member of which is off.
  static bool allDisabled(const core::JSONValue& settings);
  // The call's arguments kept to the schema's properties, defaults filled
  // in; throws ToolFailure for a required argument still missing.
  static core::JSONValue normalizedArguments(const core::JSONValue& arguments, const core::JSONValue& schema);
  // The answer's "text": a string as it is, other values as compact JSON
  // with sorted keys, nothing as the empty text.
  static std::string answerText(const core::JSONValue& answer);

  static constexpr std::string_view noConnectionMessage = "Er is geen verbinding met de server voor AI-verzoeken.";
};

}  // namespace corvane::integrations
