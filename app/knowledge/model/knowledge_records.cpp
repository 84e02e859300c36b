/*
 * Turns backend list items into personal notes, checks a note before it is saved, filters and
 * sorts lists of notes, and decides by role and school who sees a published record. The functions
 * keep no state of their own; sorting by name reads the interface language from the shared L10n at
 * each call. Comparisons ignore case by lowercasing both sides through ICU, and queries and list
 * pieces are first trimmed of ASCII white space. Text is UTF-8, while the length limits of a note
 * are counted in UTF-16 units.
 */
#include "knowledge/model/knowledge_records.h"

#include <algorithm>
#include <set>

#include <unicode/unistr.h>

#include "corvane/core/icu_strings.h"
#include "corvane/core/name_collation.h"
#include "corvane/foundation/l10n.h"
#include "knowledge/model/content_item.h"

namespace corvane::knowledge {

using backend::DocumentValue;

namespace {

// ASCII white space only. The bytes of a multi-byte UTF-8 character are all 0x80 or above, so
// trimming cannot cut one in two.
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }


}  // namespace

std::string trimmedBlanks(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(start, end - start));
}

std::string trimmedText(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && isSpace(static_cast<unsigned char>(text[start]))) ++start;
  while (end > start && isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(start, end - start));
}

std::string lowercasedText(std::string_view text) {
  icu::UnicodeString unicode = core::icuString(text);
  unicode.toLower();
  return core::utf8String(unicode);
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
  return lowercasedText(haystack).find(lowercasedText(needle)) != std::string::npos;
}

// Counts from the lead bytes alone, so the text must be valid UTF-8. Continuation bytes (10xxxxxx)
// add nothing, and a lead byte from 0xF0 starts a character that takes a surrogate pair: an "é" of
// two bytes gives 1, an emoji of four bytes gives 2.
std::size_t utf16Units(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

int naturalCompare(std::string_view a, std::string_view b) {
  return core::NameCollation::forLanguage(foundation::L10n::sharedLanguage()).compare(a, b);
}

bool PersonalKnowledgeNote::isSavable() const {
  const std::size_t titleUnits = utf16Units(trimmedText(title));
  const std::size_t contentUnits = utf16Units(trimmedText(content));
  if (titleUnits == 0 || titleUnits > 200) return false;
  if (contentUnits == 0 || contentUnits > 20000) return false;
  if (tags.size() > 20) return false;
  // Tags are measured as they stand, while title and content were trimmed above, so surrounding
  // blanks count towards a tag's 60 units.
  return std::all_of(tags.begin(), tags.end(), [](const std::string& tag) {
    const std::size_t units = utf16Units(tag);
    return units > 0 && units <= 60;
  });
}

std::optional<PersonalKnowledgeNote> PersonalKnowledgeNote::fromRecord(const backend::DocumentData& item) {
  const std::string* id = textField(item, "id");
  const std::string* title = textField(item, "title");
  if (id == nullptr || title == nullptr) return std::nullopt;
  PersonalKnowledgeNote note;
  note.id = *id;
  note.title = *title;
  if (const std::string* content = textField(item, "content")) note.content = *content;
  // Tags are taken all or none: one element that is not text leaves the note with an empty list.
  // The note itself is kept, since only id and title are required.
  if (const auto tags = item.find("tags"); tags != item.end() && tags->second.arrayValue() != nullptr) {
    std::vector<std::string> list;
    bool ok = true;
    for (const DocumentValue& tag : *tags->second.arrayValue()) {
      if (tag.stringValue() == nullptr) {
        ok = false;
        break;
      }
      list.push_back(*tag.stringValue());
    }
    if (ok) note.tags = std::move(list);
  }
  if (const std::string* source = textField(item, "source")) note.source = *source;
  if (const std::string* created = textField(item, "createdAt")) note.createdAt = *created;
  if (const std::string* updated = textField(item, "updatedAt")) note.updatedAt = *updated;
  return note;
}

std::vector<std::string> commaSeparatedList(std::string_view text) {
  std::vector<std::string> result;
  std::set<std::string> seen;
  std::size_t start = 0;
  // The bound includes the size itself, so an empty text, or one ending in a comma, still passes
  // once with an empty piece, which is dropped before the break ends the loop.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    const std::string piece = trimmedText(text.substr(start, end - start));
    if (!piece.empty() && seen.insert(lowercasedText(piece)).second) result.push_back(piece);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return result;
}

bool knowledgeQueryMatches(std::string_view query, const std::vector<std::string>& fields) {
  const std::string trimmed = trimmedText(query);
  if (trimmed.empty()) return true;
  return std::any_of(fields.begin(), fields.end(),
                     [&](const std::string& field) { return containsIgnoringCase(field, trimmed); });
}

std::vector<PersonalKnowledgeNote> filteredKnowledgeNotes(const std::vector<PersonalKnowledgeNote>& notes,
                                                          std::string_view query, std::string_view tag,
                                                          std::string_view sort) {
  std::vector<PersonalKnowledgeNote> kept;
  const std::string lowerTag = lowercasedText(tag);
  const std::string trimmed = trimmedText(query);
  for (const PersonalKnowledgeNote& note : notes) {
    if (!tag.empty()) {
      // Any other tag must equal one of the note's tags as a whole, ignoring case: "plan" keeps a
      // note tagged "Plan" but not one tagged "planning".
      if (tag == untaggedNoteFilter) {
        if (!note.tags.empty()) continue;
      } else if (std::none_of(note.tags.begin(), note.tags.end(),
                              [&](const std::string& t) { return lowercasedText(t) == lowerTag; })) {
        continue;
      }
    }
    if (!trimmed.empty()) {
      bool found = containsIgnoringCase(note.title, trimmed) || containsIgnoringCase(note.content, trimmed);
      for (const std::string& t : note.tags) found = found || containsIgnoringCase(t, trimmed);
      if (!found) continue;
    }
    kept.push_back(note);
  }
  // An unknown sort name falls to the newest update first. Dates are compared as text, which gives
  // the order in time as long as they share one ISO 8601 format and zone; notes with equal dates
  // keep their input order.
  if (sort == "title") {
    core::NameCollation::forLanguage(foundation::L10n::sharedLanguage())
        .sort(kept, [](const PersonalKnowledgeNote& note) -> const std::string& { return note.title; });
  } else if (sort == "created") {
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
  } else {
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
  }
  return kept;
}

// The strongest role decides, whatever its place in the list: an admin who is also a medewerker
// gets "admin".
std::string knowledgeAudienceKey(const std::vector<std::string>& roles) {
  auto has = [&](std::string_view role) { return std::find(roles.begin(), roles.end(), role) != roles.end(); };
  if (has("admin") || has("badmin") || has("super")) return "admin";
  if (has("medewerker")) return "medewerker";
  return "leerling";
}

bool knowledgeSchoolVisible(const std::optional<std::string>& documentSchoolID,
                            const std::optional<std::string>& userSchoolID, const std::vector<std::string>& roles) {
  if (!documentSchoolID) return true;
  if (userSchoolID && *userSchoolID == *documentSchoolID) return true;
  // A plain "admin" is not among these roles, so that role alone does not open another school's
  // record.
  return std::find(roles.begin(), roles.end(), "badmin") != roles.end() ||
         std::find(roles.begin(), roles.end(), "super") != roles.end();
}

}  // namespace corvane::knowledge
