#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// An image made during a run.
struct GeneratedImage {
  std::string base64{};  // standard Base64 of the image bytes
  std::string mimeType{};
  std::string fileName{};

  core::JSONValue toJSON() const;
  // Strict: throws DecodeError.
  static GeneratedImage fromJSON(const core::JSONValue& value);

  friend bool operator==(const GeneratedImage&, const GeneratedImage&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::GeneratedImage> {
  std::size_t operator()(const corvane::agent::GeneratedImage& v) const noexcept { return v.hash(); }
};
