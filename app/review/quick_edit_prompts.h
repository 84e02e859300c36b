#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::review {

// The prompts of the quick edits: fixed Dutch texts around the answer of
// the shown version, so that the model's answer becomes the next version.
// Only the menu titles follow the interface language.
class QuickEditPrompts {
 public:
  QuickEditPrompts() = delete;

  // One row of an option table: the option as it appears in the prompt,
  // the last segment of its menu title key ("CHAT.TRACKED_CHANGES." + name)
  // and its instruction lines.
  struct Option {
    std::string_view option;
    std::string_view name;
    std::string_view instruction;
  };

  struct AccuracyTool {
    std::string_view tool;
    std::string_view setting;  // the tool setting switched on for the request
    std::optional<std::string_view> key;
    std::string_view name;  // menu title when there is no key
    std::string_view instruction;
  };

  static const std::array<Option, 4> lengthOptions;
  static const std::array<Option, 2> difficultyLevels;
  static const std::array<Option, 5> writingStyles;
  static const std::array<AccuracyTool, 5> accuracyTools;

  // An option that is not in its table leaves its instruction empty.
  static std::string lengthPrompt(std::string_view text, std::string_view option);
  static std::string difficultyPrompt(std::string_view text, std::string_view level);
  static std::string writingStylePrompt(std::string_view text, std::string_view style);
  static std::string verificationPrompt(std::string_view text, std::string_view tool);

  // The tool settings that go with a verification by `tool`: its setting
  // "enabled"; none for an unknown tool.
  static std::map<std::string, std::string> verificationSettings(std::string_view tool);
};

}  // namespace corvane::review
