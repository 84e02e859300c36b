#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane::commands {

// The control groups of one sandboxed command, below the application's
// own: one caps how many processes and threads the command's whole tree
// may have at once, one how much memory it may hold, counting its files in
// tmpfs (/tmp, /dev/shm) and its shared mappings with its private memory.
// Only root's and a delegated user's hierarchy allow them; the caller goes
// without where none can be made. A process joins them by running
// `/bin/sh -c joinScript() procsPaths()... program arguments...`, which
// moves the shell into every group and then becomes the program; everything
// it starts stays in them (the sandbox's own view of the hierarchy is
// read-only).
class ControlGroup {
 public:
  // Fresh groups with pids.max = `maxTasks` and a memory limit of
  // `maxMemoryBytes` (swap none where it can be set): in the unified
  // hierarchy when the controller reaches the application's group (or its
  // parent's children), else in the controller's hierarchy of the older
  // layout. Null where neither can be made, or where a trial process could
  // not join them (tried once per process).
  static std::shared_ptr<ControlGroup> create(std::uint64_t maxTasks, std::uint64_t maxMemoryBytes);

  // Ends whatever is still in the groups and removes them.
  ~ControlGroup();
  ControlGroup(const ControlGroup&) = delete;
  ControlGroup& operator=(const ControlGroup&) = delete;

  // The first group's folder.
  const std::string& path() const noexcept { return folders_.front().path; }
  bool capsTasks() const noexcept { return capsTasks_; }
  bool countsMemory() const noexcept { return countsMemory_; }
  // The script described above, and the groups' cgroup.procs files.
  std::string joinScript() const;
  std::vector<std::string> procsPaths() const;

 private:
  struct Folder {
    std::string path;
    bool unified = false;
  };
  ControlGroup() = default;
  static std::shared_ptr<ControlGroup> make(std::uint64_t maxTasks, std::uint64_t maxMemoryBytes);

  std::vector<Folder> folders_;
  bool capsTasks_ = false;
  bool countsMemory_ = false;
};

}  // namespace corvane::commands
