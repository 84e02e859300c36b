#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace corvane::agent {

// The process-wide registry of agent runs in progress: how many runs are
// busy on each runtime thread, and which running chat messages accept live
// instructions. One instance per process; every member is guarded by its
// own lock, and no lock is held while anything else is called.
class ActiveRuns {
 public:
  ActiveRuns() = default;
  ActiveRuns(const ActiveRuns&) = delete;
  ActiveRuns& operator=(const ActiveRuns&) = delete;

  // Adds one run to the thread's count.
  void begin(const std::string& thread);
  // Registers the run only when the thread has none in progress; false when
  // another run holds it. The runner uses this form, so two runs never
  // write (and prune) the checkpoints of one thread at the same time.
  bool tryBegin(const std::string& thread);
  // Drops one run from the thread's count; an unknown thread is left alone.
  void end(const std::string& thread);
  std::set<std::string> activeThreadIDs() const;
  bool isActive(const std::string& thread) const;

  // The running messages that accept live instructions.
  void openInstructions(const std::string& message, const std::string& thread);
  void closeInstructions(const std::string& message);
  std::optional<std::string> instructionThread(const std::string& message) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::int64_t> threads_;
  std::map<std::string, std::string> instructionsOpen_;
};

}  // namespace corvane::agent
