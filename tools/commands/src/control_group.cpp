// The control groups of one sandboxed command: where they can be made,
// their caps, and their removal with whatever is left in them.
#include "corvane/commands/control_group.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "corvane/commands/child_process.h"

namespace corvane::commands {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::stringstream in(text);
  for (std::string piece; std::getline(in, piece, separator);) pieces.push_back(piece);
  return pieces;
}

bool hasWord(const std::string& text, const std::string& word, char separator) {
  for (const auto& piece : split(text, separator)) {
    if (piece == word) return true;
  }
  return false;
}

std::string readFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

struct Mount {
  std::string root;
  std::string point;
};

// The group a path names inside a mount: the mount point joined with the
// path below the mount's own root; none when the path lies outside it.
std::optional<std::string> inside(const Mount& mount, const std::string& path) {
  if (mount.root == "/") return mount.point + (path == "/" ? "" : path);
  if (path == mount.root) return mount.point;
  if (path.compare(0, mount.root.size() + 1, mount.root + "/") == 0) return mount.point + path.substr(mount.root.size());
  return std::nullopt;
}

struct Place {
  std::string base;
  bool unified = false;
};

// The folders below which this process may make a group of its own with
// `controller` ("pids", "memory"), the unified hierarchy's first.
std::vector<Place> candidatePlaces(const std::string& controller) {
  std::optional<Mount> unified;
  std::optional<Mount> older;
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    const auto dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    const auto left = split(line.substr(0, dash), ' ');
    const auto right = split(line.substr(dash + 3), ' ');
    if (left.size() < 5 || right.size() < 3) continue;
    if (right[0] == "cgroup2" && !unified) unified = Mount{left[3], left[4]};
    if (right[0] == "cgroup" && !older && hasWord(right[2], controller, ',')) older = Mount{left[3], left[4]};
  }
  std::vector<Place> places;
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty() && unified) {
      if (const auto own = inside(*unified, path)) {
        // The controller must reach the new group: enabled for the
        // children of our own group, or for those of its parent.
        if (hasWord(readFirstLine(*own + "/cgroup.subtree_control"), controller, ' ')) {
          places.insert(places.begin(), Place{*own, true});
        } else if (const auto slash = own->rfind('/'); slash != std::string::npos && slash > 0) {
          const std::string parent = own->substr(0, slash);
          if (hasWord(readFirstLine(parent + "/cgroup.subtree_control"), controller, ' ')) {
            places.insert(places.begin(), Place{parent, true});
          }
        }
      }
    } else if (older && hasWord(controllers, controller, ',')) {
      if (const auto own = inside(*older, path)) places.push_back(Place{*own, false});
    }
  }
  return places;
}

// A fresh folder below one of `places` where `limit` could be written;
// none where no place allows it.
std::optional<std::pair<std::string, bool>> makeGroup(const std::vector<Place>& places,
                                                      const std::function<bool(const std::string&, bool)>& limit) {
  for (const auto& place : places) {
    std::string folder = place.base + "/velmora-command-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) continue;
    if (limit(folder, place.unified)) return std::pair{folder, place.unified};
    ::rmdir(folder.c_str());
  }
  return std::nullopt;
}

bool writeMemoryLimit(const std::string& folder, bool unified, std::uint64_t bytes) {
  const std::string value = std::to_string(bytes);
  if (unified) {
    if (!writeText(folder + "/memory.max", value)) return false;
    // Swap would let the tree's memory grow past the cap on disk.
    if (::access((folder + "/memory.swap.max").c_str(), F_OK) == 0) writeText(folder + "/memory.swap.max", "0");
    return true;
  }
  if (!writeText(folder + "/memory.limit_in_bytes", value)) return false;
  if (::access((folder + "/memory.memsw.limit_in_bytes").c_str(), F_OK) == 0) {
    writeText(folder + "/memory.memsw.limit_in_bytes", value);
  }
  return true;
}

}  // namespace

std::shared_ptr<ControlGroup> ControlGroup::make(std::uint64_t maxTasks, std::uint64_t maxMemoryBytes) {
  std::shared_ptr<ControlGroup> group(new ControlGroup());
  const auto tasks = makeGroup(candidatePlaces("pids"), [maxTasks](const std::string& folder, bool) {
    return writeText(folder + "/pids.max", std::to_string(maxTasks));
  });
  if (tasks) {
    group->folders_.push_back({tasks->first, tasks->second});
    group->capsTasks_ = true;
    // In the unified hierarchy one folder holds both caps where the memory
    // controller reaches it too.
    if (tasks->second && hasWord(readFirstLine(tasks->first + "/cgroup.controllers"), "memory", ' ') &&
        writeMemoryLimit(tasks->first, true, maxMemoryBytes)) {
      group->countsMemory_ = true;
    }
  }
  if (!group->countsMemory_) {
    const auto memory = makeGroup(candidatePlaces("memory"), [maxMemoryBytes](const std::string& folder, bool unified) {
      return writeMemoryLimit(folder, unified, maxMemoryBytes);
    });
    if (memory) {
      group->folders_.push_back({memory->first, memory->second});
      group->countsMemory_ = true;
    }
  }
  return group->folders_.empty() ? nullptr : group;
}

std::shared_ptr<ControlGroup> ControlGroup::create(std::uint64_t maxTasks, std::uint64_t maxMemoryBytes) {
  // Making a group is not yet joining it (a delegated hierarchy may refuse
  // the move): one trial process finds out, once, with the very step a
  // sandbox launch takes.
  static std::once_flag tried;
  static bool joinable = false;
  std::call_once(tried, [maxTasks, maxMemoryBytes] {
    const auto trial = make(maxTasks, maxMemoryBytes);
    if (!trial) return;
    try {
      std::vector<std::string> arguments{"-c", trial->joinScript()};
      for (const auto& path : trial->procsPaths()) arguments.push_back(path);
      const auto r = ChildProcess::run("/bin/sh", arguments, {}, std::nullopt, std::chrono::seconds(5));
      joinable = !r.timedOut && !r.signaled && r.exitCode == 0;
    } catch (const SpawnError&) {
    }
  });
  return joinable ? make(maxTasks, maxMemoryBytes) : nullptr;
}

std::string ControlGroup::joinScript() const {
  // The paths come as arguments, never as script text.
  std::string script = "for g in \"$0\"";
  for (std::size_t i = 1; i < folders_.size(); ++i) script += " \"$" + std::to_string(i) + "\"";
  return script + "; do echo 0 > \"$g\" || exit 1; done; shift " + std::to_string(folders_.size() - 1) +
         " && exec \"$@\"";
}

std::vector<std::string> ControlGroup::procsPaths() const {
  std::vector<std::string> paths;
  for (const auto& folder : folders_) paths.push_back(folder.path + "/cgroup.procs");
  return paths;
}

ControlGroup::~ControlGroup() {
  using namespace std::chrono_literals;
  // The tree has normally gone with its PID namespace; a process still on
  // its way out (or one the namespace did not hold) is ended here, so the
  // groups can always be removed. Bounded: about two seconds each.
  for (const auto& folder : folders_) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (::rmdir(folder.path.c_str()) == 0 || errno != EBUSY) break;
      if (folder.unified) writeText(folder.path + "/cgroup.kill", "1");
      std::ifstream procs(folder.path + "/cgroup.procs");
      for (long pid = 0; procs >> pid;) {
        if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
      }
      std::this_thread::sleep_for(10ms);
    }
  }
}

}  // namespace corvane::commands
