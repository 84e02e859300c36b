/*
 * Builds the system prompt of a run by choosing one base text and, in tracked-changes mode,
 * appending an instruction to it. runSystemPrompt makes that choice and calls defaultSystemPrompt
 * only when neither a library prompt nor a bound chat's stored prompt applies. defaultSystemPrompt
 * collects prompts from the organisation down to the user and leaves trimming and joining to
 * joinedPromptParts. Localised wording comes through the text callback.
 */
#include "chatrun/system_prompts.h"

#include <algorithm>
#include <cctype>

namespace corvane::chatrun {
namespace {

// A fixed ASCII set, independent of the locale, so trimming cannot cut into a multi-byte UTF-8
// character.
bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && isBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

// Null stands for a missing key as well as a value that is not a string, so callers test the
// pointer before reading it.
const std::string* stringField(const backend::DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  return it == data.end() ? nullptr : it->second.stringValue();
}

// The result completes a text key, so these spellings have to match the keys of the localised
// texts.
std::string brandName(foundation::DesktopBrand brand) {
  switch (brand) {
    case foundation::DesktopBrand::school: return "SCHOOL";
    case foundation::DesktopBrand::corporate: return "CORPORATE";
    case foundation::DesktopBrand::public_: return "PUBLIC";
  }
  return "SCHOOL";
}

// The last path component of a record reference.
std::string recordId(const backend::DocumentValue& value) {
  // The kind is checked before the reference is read. A path such as "users/abc" gives "abc".
  if (value.kind() != backend::DocumentValue::Kind::reference) return {};
  const std::string& path = value.referenceValue()->path;
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string joinedPromptParts(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    const std::string text = trimmed(part);
    // Callers may pass an empty string for a prompt that does not exist; it leaves no extra gap.
    if (text.empty()) continue;
    if (!out.empty()) out += "\n\n";
    out += text;
  }
  return out;
}

std::string defaultSystemPromptText(bool student, foundation::DesktopBrand brand, const PromptText& text) {
  return text(student ? std::string("DEFAULT_SYSTEM_PROMPTS.STUDENT")
                      : "DEFAULT_SYSTEM_PROMPTS.EMPLOYEE_" + brandName(brand));
}

std::string defaultSystemPrompt(const PromptSources& sources, const PromptText& text) {
  const std::string own = sources.ownPrompt.value_or("");
  // A claim that is absent counts as not held. When a user has both student and staff claims, the
  // student role decides the key.
  const bool student = sources.claims.flag("leerling") == true;
  bool staff = false;
  for (const char* claim : {"medewerker", "admin", "badmin", "super"}) {
    if (sources.claims.flag(claim) == true) {
      staff = true;
      break;
    }
  }
  // Returned as stored, without the trimming the joined prompt gets.
  if (!student && !staff) return own;
  const char* roleKey = student ? "leerlingSysteemprompt" : "medewerkerSysteemprompt";
  std::vector<std::string> parts;
  const std::string* organisation = stringField(sources.tenant, roleKey);
  // A blank organisation prompt falls back to the localised default; the school and group prompts
  // have no such fallback and simply drop out.
  parts.push_back(organisation != nullptr && !trimmed(*organisation).empty()
                      ? *organisation
                      : defaultSystemPromptText(student, sources.brand, text));
  const std::string* school = sources.school ? stringField(*sources.school, roleKey) : nullptr;
  parts.push_back(school != nullptr ? *school : std::string());
  const std::string* profileId = sources.profile ? stringField(*sources.profile, "id") : nullptr;
  if (student && profileId != nullptr) {
    for (const auto& group : sources.groups) {
      const auto students = group.find("leerlingen");
      if (students == group.end() || students->second.arrayValue() == nullptr) continue;
      const auto& list = *students->second.arrayValue();
      // Membership compares record ids only, taken from the last part of each reference's path.
      const bool member = std::any_of(list.begin(), list.end(),
                                      [&](const backend::DocumentValue& v) { return recordId(v) == *profileId; });
      if (!member) continue;
      const std::string* prompt = stringField(group, "leerlingSysteemprompt");
      parts.push_back(prompt != nullptr ? *prompt : std::string());
    }
  }
  parts.push_back(own);
  return joinedPromptParts(parts);
}

std::string runSystemPrompt(const PromptSources& sources, const backend::DocumentData& chat,
                            const std::optional<std::string>& libraryPrompt, bool trackedChanges,
                            const PromptText& text) {
  const std::string* stored = stringField(chat, "systeemPrompt");
  bool bound = false;
  // One non-empty id is enough to bind the chat. In an unbound chat the stored prompt is ignored
  // and the default is built afresh.
  for (const char* key : {"rolId", "lesId", "assistentId", "spraakId"}) {
    const std::string* id = stringField(chat, key);
    if (id != nullptr && !id->empty()) {
      bound = true;
      break;
    }
  }
  std::string base;
  // Presence decides, not content: an empty library prompt still wins and gives an empty base.
  if (libraryPrompt) {
    base = *libraryPrompt;
  } else if (bound && stored != nullptr && !stored->empty()) {
    base = *stored;
  } else {
    base = defaultSystemPrompt(sources, text);
  }
  // Appended without a separator, so any gap has to come from the localised text.
  if (trackedChanges) base += text("TOURS.WIJZIGINGEN_BIJHOUDEN.EDIT_MODE_SYSTEM_PROMPT");
  return base;
}

}  // namespace corvane::chatrun
