/*
 * Folds the fields of a record into one hash. hashFields() starts from 0 and mixes the fields in
 * argument order, with overloads that unpack optionals and vectors.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace corvane::agent::detail {

// Mixes one more field into a running hash (boost's combine, 64-bit form).
inline void combine(std::size_t& seed, std::size_t value) noexcept {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void hashField(std::size_t& seed, const T& value) noexcept {
  combine(seed, std::hash<T>{}(value));
}

template <class T>
void hashField(std::size_t& seed, const std::optional<T>& value) noexcept {
  // Mixing presence first separates an empty optional from one holding 0.
  combine(seed, value.has_value() ? 1 : 0);
  if (value) hashField(seed, *value);
}

template <class T>
void hashField(std::size_t& seed, const std::vector<T>& values) noexcept {
  // The length marks where a list ends: {1},{2,3} and {1,2},{3} feed in different sequences.
  combine(seed, values.size());
  for (const auto& v : values) hashField(seed, v);
}

template <class... Fields>
std::size_t hashFields(const Fields&... fields) noexcept {
  std::size_t seed = 0;
  (hashField(seed, fields), ...);
  return seed;
}

}  // namespace corvane::agent::detail
