#pragma once

#include <filesystem>

#include "corvane/core/error.h"

namespace corvane::agent {

// A move to the trash that failed; the message names the item and the
// system's reason. The item then stays where it was.
class TrashError : public Error {
 public:
  using Error::Error;
};

// The application's services offered to tools (the trash, built-in
// browser, document rendering, source-host state, the chat's attached
// images). The tool context only carries it; the tools that use a further
// service ask for it through the interfaces they define on top of this one.
class AgentHost {
 public:
  virtual ~AgentHost() = default;

  // Moves the file or folder at `url` (an absolute path) to the user's
  // trash. Throws TrashError when that fails, which a host without a trash
  // always does.
  virtual void trashItem(const std::filesystem::path& url) {
    throw TrashError("Cannot move " + url.string() + " to the trash: this host has no trash.");
  }
};

}  // namespace corvane::agent
