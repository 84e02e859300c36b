#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "admin_fixture.h"

namespace corvane::app::admin::testing {

// A reference to a school record of the test tenant.
inline backend::DocumentValue school(const char* id) { return ref(kTenant, std::string("scholen/") + id); }

// A list of references to records of the test tenant.
inline backend::DocumentValue refs(std::initializer_list<std::string> paths) {
  backend::DocumentValue::Array out;
  for (const auto& path : paths) out.push_back(ref(kTenant, path));
  return backend::DocumentValue(std::move(out));
}
inline backend::DocumentValue refs(const std::vector<std::string>& paths) {
  backend::DocumentValue::Array out;
  for (const auto& path : paths) out.push_back(ref(kTenant, path));
  return backend::DocumentValue(std::move(out));
}

}  // namespace corvane::app::admin::testing
