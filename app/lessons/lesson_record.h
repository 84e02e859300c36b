#pragma once

// A lesson as the builder edits it: the draft of one lesson, its reading
// from and writing into the lesson document of the tenant's "lessen"
// collection, the composition of its tutoring chat's system prompt and
// opening message, and the values the AI edit sends and applies. Pure
// functions of their arguments.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/backend/document_value.h"

namespace corvane::lessons {

inline constexpr std::string_view kLessonCollection = "lessen";

// The editable form of one lesson; a new draft holds these values.
struct LessonDraft {
  bool digital = true;
  bool worksheet = false;
  bool worksheetExplanation = true;
  std::string worksheetWishes;
  bool presentation = false;  // read from the document, never written
  std::string name;
  std::string summary;
  std::string subject;
  std::string level;
  int minutes = 45;
  std::string goal;
  std::string structure;
  std::string completion = "korte-check";  // "geen", "korte-check", "quiz", "eindopdracht"
  int questions = 0;
  bool summaryAtEnd = false;
  bool followUp = false;
  std::string followUpFocus;
  std::vector<std::string> files;
  std::vector<std::string> images;
  std::string sourceText = "automatisch";  // or "volledig_vereist"
  bool imagesTool = false;
  std::string model;
  std::string systemPrompt;
  std::string firstPrompt;

  // Fills every field from a stored lesson document; a value of another
  // type gives the field's default, a missing "model" keeps the current one.
  void load(const backend::DocumentData& document);
  // The questions the lesson really asks: 1 to 20 for a check or quiz, else 0.
  int questionCount() const;
  // Whether the lesson may be saved.
  bool isComplete() const;
  // Changes exactly when a field that feeds the prompt changes.
  std::string signature() const;
  // Replaces both prompts with the composed ones.
  void composeSystemPrompt();

  friend bool operator==(const LessonDraft&, const LessonDraft&) = default;
};

struct LessonPrompts {
  std::string systemPrompt;
  std::string firstPrompt;
  friend bool operator==(const LessonPrompts&, const LessonPrompts&) = default;
};

// The tutoring chat's two texts, composed from the draft's fields out of
// fixed Dutch sentences.
LessonPrompts composeLessonPrompts(const LessonDraft& draft);
// Trimmed, without a trailing run of ".", "!" and "?".
std::string cleanSentence(std::string_view text);

// Who creates a new lesson: the keys only a new record gets.
struct LessonCreator {
  std::string tenant;                    // names the database of the references
  std::optional<std::string> profileId;  // the employee record ("medewerkers/<id>")
  std::optional<std::string> schoolId;
  std::string displayName;
};

// The record the save sends: `base` (the stored document, empty for a new
// lesson) with the builder's keys written over it; the creation keys when
// `creator` is given.
backend::DocumentData lessonRecord(const LessonDraft& draft, const backend::DocumentData& base,
                                   const std::string& recordId, const std::optional<LessonCreator>& creator);

// The database a tenant's references point into.
std::string tenantDatabase(std::string_view tenant);

// (digital, worksheet) of a stored lesson's "lesvorm".
std::pair<bool, bool> lessonForm(const backend::DocumentData& document);
// Whether the lesson's "lesvorm" names a Word template of its worksheet.
bool usesWordTemplate(const backend::DocumentData& document);

// The AI edit: the lesson's current values ("current"), its settings
// ("currentSettings"), and a reply's proposal and settings applied.
backend::DocumentData aiCurrentValues(const LessonDraft& draft);
backend::DocumentData aiCurrentSettings(const LessonDraft& draft);
void applyProposal(LessonDraft& draft, const backend::DocumentData& proposed);
void applySettings(LessonDraft& draft, const backend::DocumentData& settings);

}  // namespace corvane::lessons
