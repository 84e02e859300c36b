#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace corvane::agent {

// The identity of one chat turn, carried by every backend call of the turn.
struct ProviderTurn {
  std::string chatId;
  std::string chatberichtId;  // the message record in "chatberichten"
  std::string interactionId;
  std::string locale;    // the tenant key
  std::string env;       // backend environment name
  std::string language;  // interface language code
  bool offline = false;  // nothing may be sent when set

  friend bool operator==(const ProviderTurn&, const ProviderTurn&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::ProviderTurn> {
  std::size_t operator()(const corvane::agent::ProviderTurn& v) const noexcept { return v.hash(); }
};
