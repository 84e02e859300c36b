/*
 * Decides what each edition shows: roles, library tabs, admin panels, label keys and catalogue
 * entries. The school edition mostly gets its input back unchanged, while the other editions have
 * school items left out or renamed. normalizeCatalog() does the most work: it picks the language
 * lists for the edition and uses filterEntries() to drop tools that belong to another one.
 */
#include "corvane/foundation/brand_policy.h"

#include <algorithm>
#include <array>

namespace corvane::foundation {
namespace {

using core::JSONValue;

constexpr std::array<std::string_view, 5> kRoleKeys{"leerling", "medewerker", "admin", "badmin", "super"};
constexpr std::array<std::string_view, 5> kSchoolOnlyKeys{"leerling", "leerlingen", "groepen", "lesgroepen",
                                                          "students"};
constexpr std::array<std::string_view, 7> kHiddenPanels{"students", "groups",  "logincodes", "duo-import",
                                                        "school-integrations", "policy", "alerts"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Keeps entries whose `idKey` is text and that belong to this edition.
JSONValue filterEntries(const JSONValue& list, const char* idKey, const JSONValue::Object& tools,
                        std::string_view edition) {
  JSONValue kept = JSONValue::array();
  // Anything that is not a list gives an empty list, so the result can be stored without a further
  // check.
  const auto* entries = list.arrayValue();
  if (entries == nullptr) return kept;
  for (const auto& entry : *entries) {
    const auto* id = entry.member(idKey);
    if (id == nullptr || !id->isString()) continue;
    const auto* owner = tools.find(*id->stringValue());
    // An entry without a listed owner is kept. With owners a: "public" and b: "corporate", the
    // edition "corporate" keeps b and an unlisted c, and drops a. Reading the owner as text relies
    // on normalizeCatalog() having checked the whole map.
    if (tools.empty() || owner == nullptr || *owner->stringValue() == edition) kept.push_back(entry);
  }
  return kept;
}

bool isLanguageObject(const JSONValue* value) {
  const auto* object = value != nullptr ? value->objectValue() : nullptr;
  if (object == nullptr) return false;
  // An empty object passes too, so an empty edition-specific object is chosen over the general
  // "languages".
  return std::all_of(object->begin(), object->end(), [](const auto& member) { return member.second.isArray(); });
}

}  // namespace

BrandPolicy BrandPolicy::current() {
  // Built on the first call and shared afterwards, so the brand is looked up once.
  static const BrandPolicy policy{NativeBrand::current()};
  return policy;
}

std::string_view BrandPolicy::employeeRoleKey() const noexcept {
  return isSchool() ? "EMPLOYEE_SCHOOL" : "EMPLOYEE_CORPORATE";
}

std::vector<std::string> BrandPolicy::roleKeys() const {
  std::vector<std::string> keys;
  for (const auto key : kRoleKeys) {
    // "leerling" exists in the school edition alone. The others keep their order from kRoleKeys.
    if (isSchool() || key != "leerling") keys.emplace_back(key);
  }
  return keys;
}

std::vector<std::string> BrandPolicy::roles(const JSONValue& flags, bool includeStudent) const {
  std::vector<std::string> held;
  for (auto& key : roleKeys()) {
    const auto* flag = flags.member(key);
    const bool set = flag != nullptr && flag->boolValue() == true;
    // includeStudent adds "leerling" without its flag, but has no effect outside the school
    // edition, where roleKeys() does not offer it. Moving the key is fine because the loop runs
    // over a temporary list.
    if (set || (key == "leerling" && includeStudent)) held.push_back(std::move(key));
  }
  return held;
}

std::string_view BrandPolicy::libraryTab(const std::optional<std::string>& kind) const {
  if (!kind) return "assistants";
  if (*kind == "workflows") return "workflows";
  // Outside the school edition "lessen" ends at the same tab as an unknown kind.
  if (*kind == "lessen") return isSchool() ? "lessons" : "assistants";
  return "assistants";
}

bool BrandPolicy::showsAdminPanel(std::string_view panel) const { return isSchool() || !contains(kHiddenPanels, panel); }

std::string BrandPolicy::adminLabelKey(std::string_view key) const {
  if (isNotSchool()) {
    if (key == "PANELS.SCHOLEN") return "PANELS.VESTIGINGEN";
    if (key == "ADMIN.VAKKEN.TITLE") return "PANELS.ONDERWERPEN";
  }
  return std::string(key);
}

std::vector<std::string> BrandPolicy::withoutSchoolOnlyKeys(const std::vector<std::string>& keys) const {
  if (isSchool()) return keys;
  std::vector<std::string> kept;
  for (const auto& key : keys) {
    if (!contains(kSchoolOnlyKeys, key)) kept.push_back(key);
  }
  return kept;
}

JSONValue BrandPolicy::normalizeCatalog(const JSONValue& catalog) const {
  if (isSchool()) return catalog;
  const std::string edition(brand.key());
  // Starts from a copy, so members not handled below survive. A catalogue that is not an object is
  // replaced by an empty one, which the edits below need.
  JSONValue result = catalog.isObject() ? catalog : JSONValue::object();

  JSONValue::Object tools;
  if (const auto* map = catalog.member("environmentTools"); map != nullptr && map->isObject()) {
    const auto& members = *map->objectValue();
    // One owner that is not text discards the whole map. With no owners known, filterEntries()
    // keeps each entry that has a text id.
    if (std::all_of(members.begin(), members.end(), [](const auto& m) { return m.second.isString(); })) tools = members;
  }

  // For the edition key "public" this looks for "publicLanguages" first and then falls back to
  // "languages".
  const JSONValue* chosen = catalog.member(edition + "Languages");
  if (!isLanguageObject(chosen)) chosen = catalog.member("languages");
  JSONValue languages = JSONValue::object();
  if (isLanguageObject(chosen)) {
    for (const auto& [name, list] : *chosen->objectValue()) {
      languages.mutableObject()->set(name, filterEntries(list, "id", tools, edition));
    }
  }
  auto& object = *result.mutableObject();
  // Set even when no language list was found, so "languages" is an object in the result. The
  // edition-specific lists can be erased because chosen points into catalog, not into this copy.
  object.set("languages", std::move(languages));
  object.erase("corporateLanguages");
  object.erase("publicLanguages");

  const JSONValue* realtime = catalog.member("realtime");
  if (realtime == nullptr || !realtime->isObject()) return result;
  JSONValue narrowed = *realtime;
  const JSONValue* list = realtime->member("tools");
  // A missing tool list becomes an empty one. These entries are identified by "name", where the
  // language lists use "id".
  narrowed.mutableObject()->set("tools", filterEntries(list != nullptr ? *list : JSONValue(), "name", tools, edition));
  object.set("realtime", std::move(narrowed));
  return result;
}

}  // namespace corvane::foundation
