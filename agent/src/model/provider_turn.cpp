/*
 * Folds seven fields of a turn into one hash; mixing in the running seed makes the order of the
 * fields matter.
 */
#include "corvane/agent/model/provider_turn.h"

namespace corvane::agent {

std::size_t ProviderTurn::hash() const noexcept {
  std::size_t seed = 0;
  auto mix = [&seed](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  std::hash<std::string> text;
  mix(text(chatId));
  mix(text(chatberichtId));
  mix(text(interactionId));
  mix(text(locale));
  mix(text(env));
  mix(text(language));
  mix(std::hash<bool>{}(offline));
  return seed;
}

}  // namespace corvane::agent
