#pragma once

// What every loader of a system library refuses, checked the same way for
// each: a library that is not there, another library under the name, a path
// instead of a name, no name. Each loader's test lists its own names and the
// words its message must carry.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "corvane/core/shared_library.h"

namespace corvane::testing {

struct BadLibrary {
  const char* label;
  std::function<void(const std::string&)> load;  // the loader under test
  const char* name;
  const char* says;  // part of the error's message
};

// The loader throws LibraryUnavailable naming the library and saying why.
inline void expectRefused(const BadLibrary& bad) {
  try {
    bad.load(bad.name);
    ADD_FAILURE() << "loaded " << bad.name;
  } catch (const core::LibraryUnavailable& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(bad.name), std::string::npos) << message;
    EXPECT_NE(message.find(bad.says), std::string::npos) << message;
  }
}

inline std::string badLibraryLabel(const ::testing::TestParamInfo<BadLibrary>& named) { return named.param.label; }

}  // namespace corvane::testing
