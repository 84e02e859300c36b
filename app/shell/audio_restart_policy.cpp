/*
 * Decides restarts from a list of past times, pruned on every call.
 */
#include "shell/audio_restart_policy.h"

#include <algorithm>

namespace corvane::app {

bool AudioRestartPolicy::allowRestart(Time now) {
  std::erase_if(recent, [&](Time at) { return std::chrono::duration<double>(now - at) >= window; });
  // A refusal is not recorded, so repeated attempts don't prolong the wait.
  if (static_cast<std::int64_t>(recent.size()) >= limit) return false;
  recent.push_back(now);
  return true;
}

}  // namespace corvane::app
