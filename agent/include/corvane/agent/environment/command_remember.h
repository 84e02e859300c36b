#pragma once

#include <optional>
#include <string_view>

namespace corvane::agent {

// What the user chose to remember together with an approval: save the
// offered exact or prefix rule, switch the folder to automatic sandboxed
// runs, or trust the project.
enum class CommandRemember {
  exact,         // "exact"
  prefix,        // "prefix"
  sandboxAuto,   // "sandbox_auto"
  trustProject,  // "trust_project"
};

std::string_view rawText(CommandRemember remember) noexcept;
// Exact, case-sensitive; nullopt for any other text.
std::optional<CommandRemember> parseCommandRemember(std::string_view text) noexcept;

}  // namespace corvane::agent
