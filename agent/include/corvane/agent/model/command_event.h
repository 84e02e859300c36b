#pragma once

#include <string>
#include <variant>

#include "corvane/agent/model/desktop_command.h"

namespace corvane::agent {

// An update of a local command: its whole state, or a piece of its output.
struct CommandEvent {
  struct State {
    DesktopCommand command;
    friend bool operator==(const State&, const State&) = default;
  };
  struct Output {
    std::string id;    // the command's id
    std::string text;  // a piece of its output
    friend bool operator==(const Output&, const Output&) = default;
  };

  std::variant<State, Output> value;

  static CommandEvent state(DesktopCommand command) { return {State{std::move(command)}}; }
  static CommandEvent output(std::string id, std::string text) {
    return {Output{std::move(id), std::move(text)}};
  }

  friend bool operator==(const CommandEvent&, const CommandEvent&) = default;
};

}  // namespace corvane::agent
