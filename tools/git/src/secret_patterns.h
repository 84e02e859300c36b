#pragma once

#include <re2/re2.h>

#include <memory>
#include <vector>

namespace corvane::git {

// The shapes of access tokens and private keys: what makes a file count as
// a secret when it is saved in a version, and what is hidden in git's words
// before a tool passes them on.
const std::vector<std::unique_ptr<RE2>>& secretContentPatterns();

}  // namespace corvane::git
