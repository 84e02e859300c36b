#pragma once

// The assistant or role being edited, as a value: its fields with the
// defaults of a new one, the reading of a stored record into it, what each
// step still misses before it may be saved, and the stored record a save
// writes. Plain C++ (no Qt); the editor model (assistant_editor_model.h)
// holds one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistants/library_items.h"
#include "assistants/tool_catalogue.h"
#include "corvane/backend/document_value.h"

namespace corvane::assistants {

// The voice models of a voice assistant; "gemini-live" has voices and
// language codes of its own.
inline constexpr std::string_view kGeminiLive = "gemini-live";

// The steps of the editor, in form order.
enum class DraftStep { purpose, instructions, aiEdit, options, model, permissions, ownership, tools, closing };
std::string_view draftStepRawValue(DraftStep step) noexcept;

// What a step misses: the step and the field ("name", "summary",
// "systemPrompt", "model").
struct DraftProblem {
  DraftStep step;
  std::string field;
  friend bool operator==(const DraftProblem&, const DraftProblem&) = default;
};

struct AssistantDraft {
  std::string name;
  std::string summary;
  bool voice = false;
  std::string systemPrompt;
  std::string firstPrompt;
  std::string model;
  std::vector<std::string> files;
  std::vector<std::string> images;
  bool canViewFiles = true;
  bool canViewImages = true;
  bool canAddFiles = false;
  bool canAddImages = false;
  std::string sourceText = "automatisch";
  tools::ToolSettings tools = tools::defaultSettings();
  std::string ownership = "personal";
  std::string visibility = "openbaar";
  std::string voiceModel = "gpt-live-1";
  std::string language = "nl";
  std::string voiceName = "cedar";
  std::string geminiVoice = "Puck";
  std::string geminiLanguage = "nl-NL";

  // Overwrites the fields from a stored record; a missing field, or one of
  // another type, takes its fallback. `model` keeps its value when the
  // record names none.
  void load(const backend::DocumentData& record);

  // What keeps the draft from being saved, in the order of the checks:
  // the name (spaces and tabs trimmed), the instructions, the description
  // (not for a voice assistant) and the model (not for a voice assistant).
  std::vector<DraftProblem> problems() const;
  bool isComplete() const { return problems().empty(); }

  friend bool operator==(const AssistantDraft&, const AssistantDraft&) = default;
};

// The user and record a save writes for.
struct DraftSaveContext {
  std::optional<AssistantItem> item;  // none: a new record
  bool role = false;
  std::string newId;  // the id of a new record (a lower-case UUID)
  std::string displayName;
  std::string tenant;
  std::optional<std::string> profileId;  // the user's staff record
  std::optional<std::string> schoolID;   // the user's current school
  bool studentOnly = false;
};

// The stored record of a save: the loaded record with every key the editor
// writes over it, so keys the editor does not know stay.
backend::DocumentData draftDocument(const AssistantDraft& draft, const DraftSaveContext& context);

// Text trimmed of spaces and tabs (line breaks stay), and of all white space.
std::string trimmedBlanks(std::string_view text);
std::string trimmedWhiteSpace(std::string_view text);

}  // namespace corvane::assistants
