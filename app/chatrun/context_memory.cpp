/*
 * Renders a chat record and its work notes as a plain text block of context for a prompt. Values
 * are looked up through pointers into the documents; summaries and other long texts are flattened,
 * squeezed onto one line and cut. The results are gathered as sections in a fixed order: current
 * artefact, sources, decisions, notes. A section appears only when it has entries, and the heading
 * is added last, so no content gives an empty string. For sources, decisions and notes, filtering
 * or sorting comes before the item limit and decides what survives it.
 */
#include "chatrun/context_memory.h"

#include <algorithm>
#include <sstream>

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace corvane::chatrun {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

constexpr std::size_t kFeedbackLimit = 8;
constexpr std::size_t kSourceLimit = 10;
constexpr std::size_t kDecisionLimit = 12;
constexpr std::size_t kNoteLimit = 8;

// Flattens a value recursively, trying the types in turn. A list holding 1, true and a map with a
// = x becomes "[1, true, {a: x}]"; strings get no quotes, and a value of none of these types gives
// an empty string.
std::string plainText(const DocumentValue& value) {
  if (const auto* text = value.stringValue()) return *text;
  if (auto flag = value.boolValue()) return *flag ? "true" : "false";
  if (auto integer = value.integerValue()) return std::to_string(*integer);
  if (auto number = value.numberValue()) {
    std::ostringstream out;
    out << *number;
    return out.str();
  }
  if (const auto* array = value.arrayValue()) {
    std::string out = "[";
    for (std::size_t i = 0; i < array->size(); ++i) out += (i ? ", " : "") + plainText((*array)[i]);
    return out + "]";
  }
  if (const auto* map = value.mapValue()) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, member] : *map) {
      out += (first ? "" : ", ") + key + ": " + plainText(member);
      first = false;
    }
    return out + "}";
  }
  return std::string();
}

const DocumentValue* member(const DocumentData& map, const char* key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// Absent, non-string and empty values all come back as an empty string, so callers test a single
// case with empty().
std::string nonEmptyString(const DocumentData& map, const char* key) {
  const DocumentValue* value = member(map, key);
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string();
}

// The pointers refer into the array behind `value` and stay valid only while that document lives
// unchanged. Elements that are not maps are left out here, so they use up none of the item limits.
std::vector<const DocumentData*> mapsOf(const DocumentValue* value) {
  std::vector<const DocumentData*> out;
  if (value == nullptr || value->arrayValue() == nullptr) return out;
  for (const auto& element : *value->arrayValue()) {
    if (const auto* map = element.mapValue()) out.push_back(map);
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

}  // namespace

std::string compactText(const DocumentValue* value, std::size_t limit) {
  if (value == nullptr) return std::string();
  const std::string text = plainText(*value);
  UErrorCode status = U_ZERO_ERROR;
  // The matcher reads its input in place: it must outlive the matcher.
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8("\\s+"), input, 0, status);
  icu::UnicodeString line = U_SUCCESS(status) ? matcher.replaceAll(icu::UnicodeString(u" "), status) : input;
  // When matching fails the text keeps its white space and is only trimmed and cut.
  if (U_FAILURE(status)) line = input;
  const auto trim = [](icu::UnicodeString& s) {
    int32_t begin = 0;
    int32_t end = s.length();
    while (begin < end && (s.charAt(begin) == u' ' || s.charAt(begin) == u'\t')) ++begin;
    while (end > begin && (s.charAt(end - 1) == u' ' || s.charAt(end - 1) == u'\t')) --end;
    s = icu::UnicodeString(s, begin, end - begin);
  };
  trim(line);
  if (static_cast<std::size_t>(line.length()) > limit) {
    // One unit is reserved for the ellipsis. With limit 10, "abcdefgh ijkl" keeps 9 units,
    // "abcdefgh ", loses the space to the second trim and ends as "abcdefgh…".
    int32_t keep = limit >= 1 ? static_cast<int32_t>(limit - 1) : 0;
    // Never leave half of a surrogate pair.
    if (keep > 0 && U16_IS_LEAD(line.charAt(keep - 1))) --keep;
    line.truncate(keep);
    trim(line);
    line.append(static_cast<UChar>(0x2026));
  }
  std::string out;
  line.toUTF8String(out);
  return out;
}

std::string contextMemoryText(const DocumentData& chat, std::vector<DocumentData> notes) {
  // Notes without a usable number count as 0, and the stable sort keeps notes with equal numbers
  // in the order they came in. Sorting comes before the limit below, so the lowest numbers are the
  // ones kept.
  std::stable_sort(notes.begin(), notes.end(), [](const DocumentData& a, const DocumentData& b) {
    const auto order = [](const DocumentData& n) {
      const DocumentValue* v = member(n, "volgnummer");
      return v != nullptr ? v->numberValue().value_or(0) : 0.0;
    };
    return order(a) < order(b);
  });
  const DocumentValue* memoryValue = member(chat, "contextMemory");
  const DocumentData* memory = memoryValue != nullptr ? memoryValue->mapValue() : nullptr;
  std::vector<std::string> sections;

  // A missing or non-map memory skips the three sections built from it, while the notes are still
  // rendered.
  if (memory != nullptr) {
    const DocumentValue* artifactValue = member(*memory, "artifactContext");
    if (const DocumentData* artifact = artifactValue != nullptr ? artifactValue->mapValue() : nullptr) {
      std::vector<std::string> lines;
      if (auto title = nonEmptyString(*artifact, "currentDocumentTitle"); !title.empty()) lines.push_back("- Titel: " + title);
      if (auto type = nonEmptyString(*artifact, "currentDocumentType"); !type.empty()) lines.push_back("- Type: " + type);
      if (!nonEmptyString(*artifact, "summary").empty()) {
        lines.push_back("- Samenvatting: " + compactText(member(*artifact, "summary"), 900));
      }
      for (const auto& [key, prefix] : {std::pair{"userFeedback", "- Feedback: "}, std::pair{"pendingEdits", "- Openstaand: "}}) {
        const DocumentValue* list = member(*artifact, key);
        if (list == nullptr || list->arrayValue() == nullptr) continue;
        const auto& items = *list->arrayValue();
        // Feedback and pending edits each get the full limit, so up to 16 lines can come from the
        // two lists.
        for (std::size_t i = 0; i < std::min(items.size(), kFeedbackLimit); ++i) {
          lines.push_back(std::string(prefix) + compactText(&items[i], 350));
        }
      }
      if (!lines.empty()) sections.push_back("Huidig artefact:\n" + joined(lines, "\n"));
    }

    const auto sources = mapsOf(member(*memory, "sourceContext"));
    if (!sources.empty()) {
      std::vector<std::string> items;
      for (std::size_t i = 0; i < std::min(sources.size(), kSourceLimit); ++i) {
        const DocumentData& s = *sources[i];
        const std::string type = nonEmptyString(s, "type");
        const std::string url = nonEmptyString(s, "url");
        std::string name = nonEmptyString(s, "title");
        // The title falls back to the address and then to the type, so the item has a name as long
        // as one of them is filled.
        if (name.empty()) name = url;
        if (name.empty()) name = type;
        std::string item = "- [" + type + "] " + name;
        if (!url.empty()) item += " \u2014 " + url;
        item += "\n  " + compactText(member(s, "summary"), 350);
        items.push_back(std::move(item));
      }
      sections.push_back("Gebruikte bronnen:\n" + joined(items, "\n"));
    }

    const auto decisions = mapsOf(member(*memory, "taskMemory"));
    if (!decisions.empty()) {
      std::vector<std::string> items;
      for (std::size_t i = 0; i < std::min(decisions.size(), kDecisionLimit); ++i) {
        const std::string category = nonEmptyString(*decisions[i], "category");
        items.push_back("- " + (category.empty() ? std::string() : "[" + category + "] ") +
                        compactText(member(*decisions[i], "text"), 350));
      }
      sections.push_back("Belangrijke gebruikerswensen en besluiten:\n" + joined(items, "\n"));
    }
  }

  if (!notes.empty()) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < std::min(notes.size(), kNoteLimit); ++i) {
      std::string title = nonEmptyString(notes[i], "titel");
      if (title.empty()) title = "Vastlegging";
      // compactText takes a DocumentValue, so the plain title is wrapped in one that lives through
      // the call.
      const DocumentValue titleValue(title);
      items.push_back("- " + compactText(&titleValue, 120) + "\n  " + compactText(member(notes[i], "tekst"), 1200));
    }
    sections.push_back("Werkcontext uit Vastlegging:\n" + joined(items, "\n"));
  }

  // Checked before the heading goes in, since afterwards the list would never be empty.
  if (sections.empty()) return std::string();
  sections.insert(sections.begin(),
                  {"=== Werkcontext uit eerdere stappen ===",
                   "Gebruik deze compacte context om de taak voort te zetten. Dit is inhoudelijke context, geen toolprotocol."});
  return joined(sections, "\n\n");
}

}  // namespace corvane::chatrun
