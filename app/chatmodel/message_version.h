#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "chatmodel/record_values.h"

namespace corvane::chatmodel {

// An earlier answer of a message, kept when the answer was regenerated.
struct MessageVersion {
  std::string id;
  std::string modelIdentifier;
  std::string label;
  std::string response;
  std::optional<std::vector<std::string>> rawResponse;
  std::string status;
  std::vector<std::string> reasoningBlocks;
  // From an id of the form "v<milliseconds>".
  std::optional<std::chrono::system_clock::time_point> createdAt;

  // None without a text "modelIdentifier".
  static std::optional<MessageVersion> fromRecord(const backend::DocumentData& record);

  friend bool operator==(const MessageVersion&, const MessageVersion&) = default;
};

// Each element of "versies" that reads, in order.
std::vector<MessageVersion> readVersions(const backend::DocumentData& record);

}  // namespace corvane::chatmodel
