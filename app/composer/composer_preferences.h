#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "composer/composer_rules.h"
#include "corvane/core/json_value.h"

namespace corvane::foundation {
class SettingsStore;
}

namespace corvane::composer {

// The reasoning effort per chat, with the last choice under "__last__", as
// a plain value. Chats are evicted oldest write first: the write order is
// kept beside the dictionary (a dictionary alone has no defined order).
struct ReasoningEfforts {
  static constexpr std::size_t kMaxEntries = 201;  // "__last__" and 200 chats
  static constexpr std::string_view kLastKey = "__last__";

  core::JSONValue entries = core::JSONValue::object();  // chat id → effort or "default"
  core::JSONValue order = core::JSONValue::array();     // chat ids, oldest write first

  // Lenient: anything but an object of texts is an empty store; an order
  // that is not a list of texts is empty.
  static ReasoningEfforts read(const std::optional<core::JSONValue>& entries,
                               const std::optional<core::JSONValue>& order);

  std::optional<std::string> effort(const std::optional<std::string>& chatId) const;
  void set(const std::optional<std::string>& effort, const std::optional<std::string>& chatId);
};

// The composer's settings in the user preferences.
class ComposerPreferences {
 public:
  static constexpr std::string_view kEffortKey = "velmora.desktopReasoningEffort";
  static constexpr std::string_view kEffortOrderKey = "velmora.desktopReasoningEffortOrder";
  static constexpr std::string_view kFollowUpKey = "velmora.desktopFollowUpBehavior";

  explicit ComposerPreferences(foundation::SettingsStore& settings) : settings_(settings) {}

  std::optional<std::string> reasoningEffort(const std::optional<std::string>& chatId) const;
  void setReasoningEffort(const std::optional<std::string>& effort, const std::optional<std::string>& chatId);
  FollowUpBehavior followUpBehavior() const;

 private:
  foundation::SettingsStore& settings_;
};

}  // namespace corvane::composer
