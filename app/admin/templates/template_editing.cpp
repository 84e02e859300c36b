/*
 * Reads and rewrites a template's JSON entry for the editor through free functions that hold no
 * state of their own. The audience functions share one path: the mode picks which list of the
 * audience map counts, "personPaths" or "departments", and choices are read from and written to
 * that list alone. Stored values of the wrong type fall back to a default or an empty list instead
 * of failing. The last two functions decide when an AI proposal may be asked for and build the
 * payload of the authoring calls.
 */
#include "admin/templates/template_editing.h"

#include <algorithm>
#include <array>
#include <set>

#include "admin/values/admin_text.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {

constexpr std::array<TemplateVisualType, 9> kVisualTypes{{
    {"brief", "BRANDING.METADATA.LETTER"},
    {"factuur", "BRANDING.METADATA.INVOICE"},
    {"vergadernotulen", "BRANDING.METADATA.MINUTES"},
    {"toets", "BRANDING.METADATA.TEST"},
    {"studiewijzer", "BRANDING.METADATA.STUDY_GUIDE"},
    {"antwoordblad", "BRANDING.METADATA.ANSWER_SHEET"},
    {"rapport", "BRANDING.METADATA.REPORT"},
    {"formulier", "BRANDING.METADATA.FORM"},
    {"overig", "BRANDING.METADATA.OTHER"},
}};

// The result points into `entry`, so it must not be used after the entry's audience is replaced.
const JSONValue* audienceOf(const JSONValue& entry) {
  const JSONValue* audience = entry.isObject() ? entry.member("audience") : nullptr;
  return audience && audience->isObject() ? audience : nullptr;
}

// "departments" is also the list for "school" and for a mode that is not known here.
std::string selectionKey(const std::string& mode) { return mode == "people" ? "personPaths" : "departments"; }

// Items that are not texts are skipped: ["a", 3, "b"] gives a and b. A missing list gives none.
std::vector<std::string> texts(const JSONValue* list) {
  std::vector<std::string> out;
  if (list && list->isArray())
    for (const auto& item : *list->arrayValue())
      if (item.isString()) out.push_back(*item.stringValue());
  return out;
}

std::vector<std::string> selectedIDs(const JSONValue& entry) {
  const JSONValue* audience = audienceOf(entry);
  return audience ? texts(audience->member(selectionKey(templateAudienceMode(entry)))) : std::vector<std::string>{};
}

}  // namespace

std::span<const TemplateVisualType> templateVisualTypes() noexcept { return kVisualTypes; }

JSONValue editorTemplateEntry(const JSONValue& stored) {
  // Only absent keys are filled in below, so a stored "enabled" false stays false.
  JSONValue entry = stored.isObject() ? stored : JSONValue::object();
  if (!entry.member("description")) entry["description"] = "";
  if (!entry.member("enabled")) entry["enabled"] = true;
  if (!entry.member("visualType")) entry["visualType"] = "overig";
  return entry;
}

std::optional<JSONValue> templateWithID(const JSONValue& templates, std::string_view id) {
  if (!templates.isArray()) return std::nullopt;
  for (const auto& entry : *templates.arrayValue())
    if (entry.isObject() && entry.string("id") == id) return entry;
  return std::nullopt;
}

std::string templateAudienceMode(const JSONValue& entry) {
  const JSONValue* audience = audienceOf(entry);
  const auto mode = audience ? audience->string("mode") : std::nullopt;
  return mode.value_or("school");
}

void setTemplateAudienceMode(JSONValue& entry, const std::string& mode) {
  // The whole map is replaced, so choices made under the former mode are gone even when the user
  // switches back.
  entry["audience"] =
      JSONValue::object({{"mode", mode}, {"personPaths", JSONValue::array()}, {"departments", JSONValue::array()}});
}

std::vector<TemplateAudienceItem> templateAudienceItems(const JSONValue& entry, const JSONValue& options,
                                                        const std::string& unavailable) {
  const std::string mode = templateAudienceMode(entry);
  if (mode == "school") return {};
  const bool people = mode == "people";
  std::set<std::string> ids;
  const JSONValue* persons = options.isObject() ? options.member("people") : nullptr;
  if (people) {
    if (persons && persons->isArray())
      for (const auto& person : *persons->arrayValue())
        if (const auto path = person.isObject() ? person.string("path") : std::nullopt) ids.insert(*path);
  } else {
    for (auto& department : texts(options.isObject() ? options.member("departments") : nullptr)) ids.insert(department);
  }
  // Chosen ids join the offered ones, so a choice that is no longer offered keeps a row and can
  // still be dropped. Offered b, c with chosen a, b gives the rows a, b, c.
  for (auto& id : selectedIDs(entry)) ids.insert(id);
  std::vector<TemplateAudienceItem> items;
  for (const auto& id : ids) {
    std::string name = id;
    if (people) {
      name = unavailable;
      if (persons && persons->isArray())
        for (const auto& person : *persons->arrayValue())
          if (person.isObject() && person.string("path") == id) {
            name = person.string("name").value_or(unavailable);
            break;
          }
    }
    items.push_back({id, std::move(name)});
  }
  return items;
}

bool templateAudienceSelected(const JSONValue& entry, const std::string& id) {
  const auto chosen = selectedIDs(entry);
  return std::find(chosen.begin(), chosen.end(), id) != chosen.end();
}

void setTemplateAudienceSelected(JSONValue& entry, const std::string& id, bool on) {
  const std::string mode = templateAudienceMode(entry);
  // The change is made on a copy, which keeps the other keys of the audience map. Without a map,
  // one is started with the current mode.
  JSONValue audience = audienceOf(entry) ? *audienceOf(entry) : JSONValue::object({{"mode", mode}});
  const std::string key = selectionKey(mode);
  std::vector<std::string> chosen = texts(audience.member(key));
  if (on) {
    chosen.push_back(id);
    // unique() only drops equal neighbours, so the sort has to come first: choosing a when a, b
    // are chosen gives a, b, a, then a, a, b, then a, b.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  } else {
    chosen.erase(std::remove(chosen.begin(), chosen.end(), id), chosen.end());
  }
  audience[key] = JSONValue(chosen);
  entry["audience"] = std::move(audience);
}

bool canRequestTemplateProposal(const std::string& request, bool hasID, const JSONValue& value,
                                const JSONValue& original) {
  // The limit applies to the request as typed, outer white space included.
  if (trimmedWhitespace(request).empty() || graphemeCount(request) > kMaxAuthoringRequest) return false;
  return !hasID || value == original;
}

JSONValue templateAuthoringPayload(std::string_view action, const std::string& revision,
                                   const std::optional<std::string>& id, const JSONValue& draft) {
  JSONValue payload = JSONValue::object({{"action", action}});
  if (action != "propose" && !revision.empty()) payload["revision"] = revision;
  if (id) payload["templateId"] = *id;
  // An empty draft is left out, as on the first proposal, when nothing has been applied yet.
  if (draft.isObject() && !draft.objectValue()->empty()) payload["draft"] = draft;
  return payload;
}

}  // namespace corvane::app::admin
