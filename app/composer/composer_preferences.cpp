/*
 * Keeps the reasoning effort chosen per chat, and the follow-up behaviour, in the settings store.
 * Reading and writing the effort both go through a temporary store value rebuilt from two
 * settings, the entries and their write order; a write changes that value and puts both settings
 * back, so the two keys belong together. Nothing is cached between calls.
 */
#include "composer/composer_preferences.h"

#include <algorithm>
#include <vector>

#include "corvane/foundation/settings_store.h"

namespace corvane::composer {

// Each part is validated separately, so a damaged order leaves the entries usable and the reverse.
// Later methods dereference the object, array and order strings without checks, which relies on
// this filtering.
ReasoningEfforts ReasoningEfforts::read(const std::optional<core::JSONValue>& entries,
                                        const std::optional<core::JSONValue>& order) {
  ReasoningEfforts store;
  if (entries && entries->isObject()) {
    const auto& object = *entries->objectValue();
    const bool allText = std::all_of(object.begin(), object.end(), [](const auto& m) { return m.second.isString(); });
    if (allText) store.entries = *entries;
  }
  if (order && order->isArray()) {
    const auto& list = *order->arrayValue();
    if (std::all_of(list.begin(), list.end(), [](const core::JSONValue& v) { return v.isString(); })) {
      store.order = *order;
    }
  }
  return store;
}

std::optional<std::string> ReasoningEfforts::effort(const std::optional<std::string>& chatId) const {
  const auto& object = *entries.objectValue();
  const core::JSONValue* value = chatId ? object.find(*chatId) : nullptr;
  // The last choice stands in only when the chat has no entry of its own. A chat stored as
  // "default" therefore yields none, even if the last choice was another effort.
  if (!value) value = object.find(kLastKey);
  if (!value || !value->isString() || *value->stringValue() == "default") return std::nullopt;
  return *value->stringValue();
}

void ReasoningEfforts::set(const std::optional<std::string>& effort, const std::optional<std::string>& chatId) {
  const std::string value = effort.value_or("default");
  auto& object = *entries.mutableObject();
  std::vector<std::string> ids;
  for (const auto& id : *order.arrayValue()) {
    const auto& text = *id.stringValue();
    // Drops ids whose entry is gone and repeated ids, keeping the first position of each.
    if (object.contains(text) && text != kLastKey && std::find(ids.begin(), ids.end(), text) == ids.end()) {
      ids.push_back(text);
    }
  }
  if (chatId && *chatId != kLastKey) {
    object.set(*chatId, value);
    // Moves a rewritten chat to the newest end: order a, b becomes b, a after a write to a.
    std::erase(ids, *chatId);
    ids.push_back(*chatId);
  }
  object.set(std::string(kLastKey), value);
  // Chats without a known write time (stored before the order was kept)
  // count as older than every ordered one, in key order.
  std::vector<std::string> oldestFirst;
  for (const auto& [key, ignored] : object) {
    if (key != kLastKey && std::find(ids.begin(), ids.end(), key) == ids.end()) oldestFirst.push_back(key);
  }
  oldestFirst.insert(oldestFirst.end(), ids.begin(), ids.end());
  // The last-choice entry counts towards the size but is never a candidate. With 200 chats stored,
  // one more makes 202 entries, so one chat goes.
  std::size_t next = 0;
  while (object.size() > kMaxEntries && next < oldestFirst.size()) object.erase(oldestFirst[next++]);
  core::JSONValue::Array kept;
  for (const auto& id : ids) {
    if (object.contains(id)) kept.emplace_back(id);
  }
  order = core::JSONValue(std::move(kept));
}

std::optional<std::string> ComposerPreferences::reasoningEffort(const std::optional<std::string>& chatId) const {
  return ReasoningEfforts::read(settings_.get(kEffortKey), settings_.get(kEffortOrderKey)).effort(chatId);
}

void ComposerPreferences::setReasoningEffort(const std::optional<std::string>& effort,
                                             const std::optional<std::string>& chatId) {
  auto store = ReasoningEfforts::read(settings_.get(kEffortKey), settings_.get(kEffortOrderKey));
  store.set(effort, chatId);
  settings_.set(std::string(kEffortKey), store.entries);
  settings_.set(std::string(kEffortOrderKey), store.order);
}

FollowUpBehavior ComposerPreferences::followUpBehavior() const {
  // Any value other than "queue", including a missing one, means steer.
  return settings_.string(kFollowUpKey) == std::optional<std::string>("queue") ? FollowUpBehavior::queue
                                                                                : FollowUpBehavior::steer;
}

}  // namespace corvane::composer
