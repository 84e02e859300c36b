#pragma once

#include <string>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// The record of one local command request and its state. The command tools
// own its fields; the agent model only carries it whole in events, so it is
// kept here as its JSON record, identified by its "id".
class DesktopCommand {
 public:
  // Throws DecodeError unless `record` is an object with a string "id".
  static DesktopCommand fromJSON(core::JSONValue record);

  const std::string& id() const noexcept { return id_; }
  const core::JSONValue& toJSON() const noexcept { return record_; }

  friend bool operator==(const DesktopCommand&, const DesktopCommand&) = default;

 private:
  DesktopCommand(std::string id, core::JSONValue record)
      : id_(std::move(id)), record_(std::move(record)) {}

  std::string id_;
  core::JSONValue record_;
};

}  // namespace corvane::agent
