#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::backend::testing {

// Names a file the peer writes inside an index migration, part way, before
// it waits there to be killed (the kill tests).
inline constexpr const char* kMigrationPauseVariable = "CORVANE_BACKEND_MIGRATION_PAUSE_FILE";
// The data key the peer opens the backend with, as 64 hexadecimal digits;
// unset: none. With the pause file it also waits inside the sealing of
// provider keys, after the first record.
inline constexpr const char* kDataKeyVariable = "CORVANE_BACKEND_TEST_DATA_KEY";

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
