#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/desktop_goal.h"
#include "corvane/agent/runner/runtime_catalog.h"

namespace corvane::agent::runner {

// What the prompt uses of a local project.
struct PromptProject {
  std::string name{};
  std::string instructions{};
};

// Everything the desktop system prompt depends on besides the catalogue and
// the calendar.
struct DesktopPromptInput {
  std::string systemPrompt{};
  std::string additionalSystemPrompt{};
  std::string language = "nl";
  std::optional<std::string> workspacePath{};
  bool commandsEnabled = false;
  bool officePython = false;
  bool localModel = false;
  bool offline = false;
  bool planMode = false;
  std::vector<std::string> fileNames{};
  std::optional<PromptProject> project{};
  std::map<std::string, std::filesystem::path> projectMounts{};  // virtual name -> host folder
  std::optional<DesktopGoal> goal{};
  std::optional<std::string> localDocumentsPrompt{};
  std::optional<std::string> offlineAttachmentsPrompt{};
  bool dynamicTools = false;
  std::chrono::system_clock::time_point now{};
};

// Builds the full and the short system prompt of a local run. Pure apart
// from the calendar: weekday, day, month and year come from `timeZone` (an
// IANA id; empty means the machine's zone), the ISO date from UTC.
// Texts inserted into tagged sections (project name and instructions,
// folder and file names, mount names, goal texts) are neutralised so they
// cannot open or close a tag of the prompt.
struct DesktopPrompt {
  static std::string system(const DesktopPromptInput& input, std::string_view timeZone = {},
                            const RuntimeCatalog& catalog = RuntimeCatalog::shared());
  static std::string compact(const DesktopPromptInput& input, std::string_view timeZone = {},
                             const RuntimeCatalog& catalog = RuntimeCatalog::shared());

  // Section builders.
  static std::string withGuidelines(std::string_view customText, std::string_view language,
                                    std::chrono::system_clock::time_point now,
                                    std::string_view timeZone, const RuntimeCatalog& catalog);
  static std::string attachedFiles(const std::vector<std::string>& fileNames);
  static std::string filesystem(const DesktopPromptInput& input, const RuntimeCatalog& catalog);
  static std::string projectSection(const PromptProject& project, std::string_view workspacePath,
                                    const std::map<std::string, std::filesystem::path>& mounts);

  // "nl", "en", "de", "fr" as given, anything else "en".
  static std::string_view catalogLanguage(std::string_view language);
  // yyyy-MM-dd in UTC.
  static std::string isoDate(std::chrono::system_clock::time_point now);
  // A "<" that would start a tag of the prompt's own sections (open or
  // close) becomes "‹", so inserted text stays inside its section.
  static std::string neutralizedTags(std::string_view text);
};

}  // namespace corvane::agent::runner
