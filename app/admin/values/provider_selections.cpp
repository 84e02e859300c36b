/*
 * Normalises, edits and checks the provider preferences of a policy. Stored names are first mapped
 * to their current form, then filtered against the known providers, so old, unknown or repeated
 * entries don't reach the normalised order. Selections are built along that order, and a move
 * starts from it as well. The validity check reads the stored policy directly and does not repair
 * it first.
 */
#include "admin/values/json_fields.h"
#include "admin/values/provider_selections.h"

#include <algorithm>
#include <utility>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// The main provider is compared as stored, so both older names are listed here, and "anthropic"
// and "google" are not accepted in this role.
constexpr std::array<std::string_view, 4> kMainProviders{"openai", "european", "mistral", "blackForestLabs"};

std::string canonicalProvider(std::string provider) {
  if (provider == "mistral" || provider == "blackForestLabs") return "european";
  return provider;
}

// The elements of a list whose elements are all of one kind, else none.
const JSONValue::Array* listOf(const JSONValue* value, JSONValue::Kind kind) {
  if (!value || !value->isArray()) return nullptr;
  for (const auto& element : *value->arrayValue())
    if (element.kind() != kind) return nullptr;
  return value->arrayValue();
}

bool selectionsValid(const JSONValue& policy) {
  const JSONValue::Array* selections = listOf(policy.member("providerSelections"), JSONValue::Kind::object);
  // A missing list, or one with an element that is not an object, passes: normalising reads it as
  // empty too.
  if (!selections) return true;
  for (const auto& selection : *selections) {
    if (!oneOf(kPolicyProviders, canonicalProvider(textOrEmpty(selection, "provider")))) return false;
    const JSONValue* quality = selection.member("quality");
    if (!quality || !quality->isString() || !oneOf(kProviderQualities, *quality->stringValue())) return false;
  }
  return true;
}

}  // namespace

// One entry that is not text discards the whole stored order. Appending all known providers
// afterwards guarantees that none is missing. A stored "mistral", "google", "blackForestLabs"
// becomes "european", "google", "openai", "anthropic".
std::vector<std::string> normalizedProviderOrder(const JSONValue& policy) {
  std::vector<std::string> candidates;
  if (const JSONValue::Array* stored = listOf(policy.member("providerOrder"), JSONValue::Kind::string))
    for (const auto& entry : *stored) candidates.push_back(canonicalProvider(*entry.stringValue()));
  for (const auto provider : kPolicyProviders) candidates.emplace_back(provider);
  std::vector<std::string> order;
  for (auto& candidate : candidates) {
    if (!oneOf(kPolicyProviders, candidate)) continue;
    if (std::find(order.begin(), order.end(), candidate) != order.end()) continue;
    order.push_back(std::move(candidate));
  }
  return order;
}

// Stored names are mapped to their current form but `provider` is not, so it must be a current
// name; "mistral" would match nothing and get a fresh selection.
JSONValue selectionForProvider(std::string_view provider, const JSONValue& selections) {
  JSONValue selection = JSONValue::object();
  if (const JSONValue::Array* stored = listOf(&selections, JSONValue::Kind::object)) {
    // Searching from the back lets the last of several entries win, for example when "mistral" and
    // "european" are both stored.
    for (auto it = stored->rbegin(); it != stored->rend(); ++it) {
      if (canonicalProvider(textOrEmpty(*it, "provider")) == provider) {
        selection = *it;
        break;
      }
    }
  }
  // Replaces an older stored name; the entry's other members are kept.
  selection["provider"] = std::string(provider);
  const JSONValue* quality = selection.member("quality");
  if (!quality || !quality->isString() || !oneOf(kProviderQualities, *quality->stringValue()))
    selection["quality"] = "highQuality";
  return selection;
}

JSONValue normalizedProviderSelections(const JSONValue& policy) {
  const JSONValue* stored = policy.member("providerSelections");
  const JSONValue selections = listOf(stored, JSONValue::Kind::object) ? *stored : JSONValue::array();
  JSONValue out = JSONValue::array();
  for (const auto& provider : normalizedProviderOrder(policy)) out.push_back(selectionForProvider(provider, selections));
  return out;
}

JSONValue updateProviderSelection(const JSONValue& selection, std::string_view provider, std::string_view key,
                                  const JSONValue& value) {
  const JSONValue* own = selection.member("provider");
  // The names are compared as stored, so an entry still called "mistral" is left unchanged for
  // "european" until it has been normalised.
  if (!selection.isObject() || !own || !own->isString() || *own->stringValue() != provider) return selection;
  JSONValue updated = selection;
  updated[key] = value;
  if (key == "quality" && !(value.isString() && *value.stringValue() == "combined")) updated["includeTopModel"] = false;
  return updated;
}

JSONValue moveProvider(const JSONValue& policy, std::string_view provider, int step) {
  std::vector<std::string> order = normalizedProviderOrder(policy);
  const auto found = std::find(order.begin(), order.end(), provider);
  if (found == order.end()) return policy;
  const long from = found - order.begin();
  // Signed arithmetic lets a step before the first place show up as negative.
  const long to = from + step;
  if (to < 0 || to >= static_cast<long>(order.size())) return policy;
  // The two places are exchanged and those between stay put: moving "openai" by 2 in the default
  // order gives "google", "anthropic", "openai", "european".
  std::swap(order[static_cast<std::size_t>(from)], order[static_cast<std::size_t>(to)]);
  JSONValue moved = policy.isObject() ? policy : JSONValue::object();
  moved["providerOrder"] = JSONValue(order);
  return moved;
}

bool aiPolicyProvidersValid(const JSONValue& policy) {
  // A missing main provider, or one that is not text, passes.
  if (const JSONValue* main = policy.member("provider"); main && main->isString() &&
                                                          !oneOf(kMainProviders, *main->stringValue()))
    return false;
  if (!selectionsValid(policy)) return false;
  const JSONValue* students = policy.member("students");
  if (students && students->isObject() && !selectionsValid(*students)) return false;
  return true;
}

}  // namespace corvane::app::admin
