#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace corvane::commands {

// A control group of one sandboxed command, below the application's own,
// that caps how many processes and threads the command's whole tree may
// have at once. Only root's and a delegated user's hierarchy allow one; the
// caller goes without where none can be made. A process joins it by writing
// "0" to procsPath() before it starts the sandbox, and everything it starts
// stays in it (the sandbox's own view of the hierarchy is read-only).
class ControlGroup {
 public:
  // A fresh group with pids.max = `maxTasks`: in the unified hierarchy when
  // the pids controller reaches the application's group (or its parent's
  // children), else in the pids hierarchy of the older layout. Null where
  // neither can be made, or where a trial process could not join one (tried
  // once per process).
  static std::shared_ptr<ControlGroup> create(std::uint64_t maxTasks);

  // Ends whatever is still in the group and removes it.
  ~ControlGroup();
  ControlGroup(const ControlGroup&) = delete;
  ControlGroup& operator=(const ControlGroup&) = delete;

  const std::string& path() const noexcept { return path_; }
  std::string procsPath() const { return path_ + "/cgroup.procs"; }

 private:
  ControlGroup(std::string path, bool unified) : path_(std::move(path)), unified_(unified) {}
  static std::shared_ptr<ControlGroup> make(std::uint64_t maxTasks);

  const std::string path_;
  const bool unified_;
};

}  // namespace corvane::commands
