#pragma once

#include <utility>

namespace corvane::chatmodel {

// The setter convention of every model: store the value and report whether
// it changed, so the caller emits its NOTIFY signal only on a real change.
//   if (assignIfChanged(loaded_, value)) emit loadedChanged();
template <class T, class U>
bool assignIfChanged(T& field, U&& value) {
  if (field == value) return false;
  field = std::forward<U>(value);
  return true;
}

}  // namespace corvane::chatmodel
