#pragma once

#include "workspace/text_trimming.h"

#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::chatscreen {

// A composer command: after leading white space, "/plan" or "/goal" (any
// letter case), then nothing or white space and a text.
struct ComposerCommand {
  enum class Kind { plan, goal };
  Kind kind = Kind::plan;
  std::string text;  // trimmed; empty when nothing follows

  static std::optional<ComposerCommand> parse(std::string_view prompt);
  friend bool operator==(const ComposerCommand&, const ComposerCommand&) = default;
};

// The six words that, as a whole reply in any letter case, ask a waiting
// workflow to stop.
bool isWorkflowStopWord(std::string_view reply);
// {"choice": "stop", "text": reply} for a stop word, else {"text": reply}.
core::JSONValue workflowResumeFor(const std::string& reply);

// White space and line breaks trimmed at both ends.
using workspace::trimmedText;

}  // namespace corvane::chatscreen
