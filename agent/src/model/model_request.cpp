/*
 * Converts a request's role to its text and back, so both functions must use the same names. A
 * value outside the enum gives main, while unknown text gives no role.
 */
#include "corvane/agent/model/model_request.h"

namespace corvane::agent {

std::string_view ModelRequest::rawText(Role role) noexcept {
  switch (role) {
    case Role::main: return "main";
    case Role::subagent: return "subagent";
    case Role::auxiliary: return "auxiliary";
  }
  return "main";
}

std::optional<ModelRequest::Role> ModelRequest::parseRole(std::string_view text) noexcept {
  if (text == "main") return Role::main;
  if (text == "subagent") return Role::subagent;
  if (text == "auxiliary") return Role::auxiliary;
  return std::nullopt;
}

}  // namespace corvane::agent
