// The pids control group of one sandboxed command: where it can be made,
// its cap, and its removal with whatever is left in it.
#include "corvane/commands/control_group.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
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

// The folders below which this process may make a group of its own, the
// unified hierarchy's first.
std::vector<Place> candidatePlaces() {
  std::optional<Mount> unified;
  std::optional<Mount> pids;
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    const auto dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    const auto left = split(line.substr(0, dash), ' ');
    const auto right = split(line.substr(dash + 3), ' ');
    if (left.size() < 5 || right.size() < 3) continue;
    if (right[0] == "cgroup2" && !unified) unified = Mount{left[3], left[4]};
    if (right[0] == "cgroup" && !pids && hasWord(right[2], "pids", ',')) pids = Mount{left[3], left[4]};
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
        // The pids controller must reach the new group: enabled for the
        // children of our own group, or for those of its parent.
        if (hasWord(readFirstLine(*own + "/cgroup.subtree_control"), "pids", ' ')) {
          places.insert(places.begin(), Place{*own, true});
        } else if (const auto slash = own->rfind('/'); slash != std::string::npos && slash > 0) {
          const std::string parent = own->substr(0, slash);
          if (hasWord(readFirstLine(parent + "/cgroup.subtree_control"), "pids", ' ')) {
            places.insert(places.begin(), Place{parent, true});
          }
        }
      }
    } else if (pids && hasWord(controllers, "pids", ',')) {
      if (const auto own = inside(*pids, path)) places.push_back(Place{*own, false});
    }
  }
  return places;
}

}  // namespace

std::shared_ptr<ControlGroup> ControlGroup::make(std::uint64_t maxTasks) {
  for (const auto& place : candidatePlaces()) {
    std::string folder = place.base + "/velmora-command-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) continue;
    std::shared_ptr<ControlGroup> group(new ControlGroup(folder, place.unified));
    if (writeText(folder + "/pids.max", std::to_string(maxTasks))) return group;
  }
  return nullptr;
}

std::shared_ptr<ControlGroup> ControlGroup::create(std::uint64_t maxTasks) {
  // Making a group is not yet joining it (a delegated hierarchy may refuse
  // the move): one trial process finds out, once, with the very step a
  // sandbox launch takes.
  static std::once_flag tried;
  static bool joinable = false;
  std::call_once(tried, [maxTasks] {
    const auto trial = make(maxTasks);
    if (!trial) return;
    try {
      const auto r = ChildProcess::run("/bin/sh", {"-c", "echo 0 > \"$0\"", trial->procsPath()}, {}, std::nullopt,
                                       std::chrono::seconds(5));
      joinable = !r.timedOut && !r.signaled && r.exitCode == 0;
    } catch (const SpawnError&) {
    }
  });
  return joinable ? make(maxTasks) : nullptr;
}

ControlGroup::~ControlGroup() {
  using namespace std::chrono_literals;
  // The tree has normally gone with its PID namespace; a process still on
  // its way out (or one the namespace did not hold) is ended here, so the
  // group can always be removed. Bounded: about two seconds.
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (::rmdir(path_.c_str()) == 0 || errno != EBUSY) return;
    if (unified_) writeText(path_ + "/cgroup.kill", "1");
    std::ifstream procs(procsPath());
    for (long pid = 0; procs >> pid;) {
      if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace corvane::commands
