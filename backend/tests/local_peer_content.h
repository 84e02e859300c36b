#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::backend::testing {

// The content the peer process uploads as `generation`: every byte depends
// on the generation, so a file of one generation never passes for another.
inline std::vector<std::uint8_t> peerContent(int generation, std::size_t size) {
  std::vector<std::uint8_t> out(size);
  std::uint32_t state = 2166136261u ^ static_cast<std::uint32_t>(generation);
  for (auto& byte : out) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return out;
}

}  // namespace corvane::backend::testing
