#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"

namespace corvane::knowledge {

// One personal note of the signed-in user; an empty id is a note not saved
// yet.
struct PersonalKnowledgeNote {
  std::string id;
  std::string title;
  std::string content;  // Markdown
  std::vector<std::string> tags;
  std::string source = "manual";
  std::string createdAt;  // ISO 8601 text as the backend gives it
  std::string updatedAt;

  // A title of 1 to 200 and a content of 1 to 20000 UTF-16 units after
  // trimming, at most 20 tags of 1 to 60 units each.
  bool isSavable() const;

  // A backend list item; none without a text "id" and "title".
  static std::optional<PersonalKnowledgeNote> fromRecord(const backend::DocumentData& item);

  friend bool operator==(const PersonalKnowledgeNote&, const PersonalKnowledgeNote&) = default;
};

// The tag filter that keeps only notes without tags (a single NUL).
inline const std::string untaggedNoteFilter = std::string(1, '\0');

// Splits at ",", trims, drops empty and repeated (ignoring case) pieces.
std::vector<std::string> commaSeparatedList(std::string_view text);
// An empty (trimmed) query matches everything; otherwise one field must
// contain it, ignoring case.
bool knowledgeQueryMatches(std::string_view query, const std::vector<std::string>& fields);
// The tag filter, then the query, then a stable sort by "title"
// (naturalCompare), "created" or else "updated" (newest first, as text).
std::vector<PersonalKnowledgeNote> filteredKnowledgeNotes(const std::vector<PersonalKnowledgeNote>& notes,
                                                          std::string_view query, std::string_view tag,
                                                          std::string_view sort);

// "admin", "medewerker" or "leerling": the audience flag of a published
// e-learning record for these roles.
std::string knowledgeAudienceKey(const std::vector<std::string>& roles);
bool knowledgeSchoolVisible(const std::optional<std::string>& documentSchoolID,
                            const std::optional<std::string>& userSchoolID, const std::vector<std::string>& roles);

// Text helpers the knowledge lists share.
std::string trimmedText(std::string_view text);
// Blanks and tabs only: line breaks stay.
std::string trimmedBlanks(std::string_view text);
std::string lowercasedText(std::string_view text);
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);
std::size_t utf16Units(std::string_view text);
// The file browser's order of names in the interface language
// (core::NameCollation): case ignored, digit runs by their value.
int naturalCompare(std::string_view a, std::string_view b);

}  // namespace corvane::knowledge
