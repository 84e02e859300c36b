/*
 * Converts the remember choice to and from its stored text; parsing compares against rawText(), so
 * each spelling is written once.
 */
#include "corvane/agent/environment/command_remember.h"

namespace corvane::agent {

std::string_view rawText(CommandRemember remember) noexcept {
  switch (remember) {
    case CommandRemember::exact: return "exact";
    case CommandRemember::prefix: return "prefix";
    case CommandRemember::sandboxAuto: return "sandbox_auto";
    case CommandRemember::trustProject: return "trust_project";
  }
  return "exact";
}

std::optional<CommandRemember> parseCommandRemember(std::string_view text) noexcept {
  // A new enumerator has to join this list as well as the switch, or its text would parse to
  // nothing.
  for (auto value : {CommandRemember::exact, CommandRemember::prefix, CommandRemember::sandboxAuto,
                     CommandRemember::trustProject}) {
    if (rawText(value) == text) return value;
  }
  return std::nullopt;
}

}  // namespace corvane::agent
