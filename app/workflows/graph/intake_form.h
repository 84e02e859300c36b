#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::workflows {

// The intake form of a start step while its designer is open: one working
// copy of the survey object (the form the form engine runs), edited in
// place. The question list is the first page's "elements"; every key the
// list does not know, at any level, and every further page stays exactly
// as it was. Texts that may be localized objects ({"nl": ..., "default":
// ...}) are read and written in `language`. A plain value; it stores
// nothing itself.
class IntakeForm {
 public:
  // The question types the designer offers, in picker order.
  static constexpr std::array<std::string_view, 6> kTypes = {"text",     "comment", "radiogroup",
                                                              "checkbox", "dropdown", "boolean"};

  // The form to edit, or none for a new one; a form without a first page
  // object gets one ("page1", no questions), its other keys kept.
  explicit IntakeForm(std::optional<core::JSONObject> form = std::nullopt, std::string language = "nl");

  const core::JSONObject& survey() const noexcept { return survey_; }
  const std::string& language() const noexcept { return language_; }

  // The question list; empty when the first page has no array of objects.
  core::JSONValue::Array elements() const;
  std::size_t count() const { return elements().size(); }
  // Writes a changed list into the first page (made when missing).
  void setElements(core::JSONValue::Array list);

  // "title", "name" or "type" of one question; a position outside the list
  // reads as empty and writes nothing.
  std::string text(std::size_t at, std::string_view key) const;
  void setText(std::string_view value, std::size_t at, std::string_view key);
  bool isRequired(std::size_t at) const;
  void setRequired(bool on, std::size_t at);
  // Whether the question's type takes choices.
  bool showsChoices(std::size_t at) const;
  // The choices' labels joined with ", ".
  std::string choicesText(std::size_t at) const;
  // Rewrites "choices" from a comma-separated text, matching pieces with
  // the old entries by position so a relabelled choice keeps its value.
  void setChoices(std::string_view text, std::size_t at);
  // The same against the choices as they were when the user began typing
  // in the field, so a choice typed letter by letter is not matched with
  // the value its first letter made a keystroke earlier.
  void setChoices(std::string_view text, std::size_t at, const core::JSONValue::Array& before);
  core::JSONValue::Array choices(std::size_t at) const;
  std::string choiceLabel(const core::JSONValue& choice) const;
  // The catalogue key of one of the offered types; empty for another type,
  // which shows as itself.
  static std::string_view typeLabelKey(std::string_view type);

  // Appends a new text question with the next free name.
  void addQuestion();
  std::string uniqueName() const;
  std::set<std::string> takenNames() const;
  // Swaps a question with its neighbour `by` places away, when there is one.
  void move(std::size_t at, int by);
  void remove(std::size_t at);

  // The working copy as indented JSON text with sorted keys.
  std::string jsonText() const;
  // Replaces the working copy with the object the text holds; on a parse
  // failure or a top level that is not an object nothing changes and the
  // description of the failure comes back.
  std::optional<std::string> applyJson(std::string_view text);

 private:
  core::JSONValue* question(std::size_t at);
  const core::JSONValue* question(std::size_t at) const;

  core::JSONObject survey_;
  std::string language_;
};

}  // namespace corvane::workflows
