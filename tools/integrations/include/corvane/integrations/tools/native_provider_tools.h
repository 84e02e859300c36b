#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/model/provider_bridge.h"
#include "corvane/core/json_value.h"

namespace corvane::integrations {

// The provider's own tools (web search, fetching, code execution, URL
// context, maps) that a model call switches on with one entry each. For
// code execution the chat's cloud files are copied to the provider for the
// run through the backend.
class NativeProviderTools {
 public:
  enum class Family { none, anthropic, openAI, google };

  struct Setup {
    std::vector<core::JSONValue> native{};
    std::vector<std::string> temporaryOpenAIFileIDs{};
    std::vector<std::string> temporaryAnthropicFileIDs{};
    // Deletes the OpenAI copies; never fails.
    void cleanup(const agent::ProviderBridge* bridge) const noexcept;
  };

  static Family family(const std::optional<std::string>& provider);
  // Fails with the bridge's error when an upload of provider files fails.
  static Setup setup(const std::optional<std::string>& provider, const core::JSONValue& toolSettings,
                     const std::string& language, const std::vector<std::string>& cloudFileNames,
                     const agent::ProviderBridge* bridge);
  static core::JSONValue uploadProviderFiles(const std::string& provider, const std::vector<std::string>& fileNames,
                                             const agent::ProviderBridge& bridge);
};

}  // namespace corvane::integrations
