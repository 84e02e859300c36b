/*
 * Keeps one entry per chat in a map and tells observers after a change. A run enters through
 * start, switches between running and waiting through update, and finish either drops it or keeps
 * it as a result until clearFinished or remove. The callbacks run synchronously once the new state
 * is in place, so observers read current entries.
 */
#include "workspace/run_tracker.h"

#include <algorithm>

namespace corvane::workspace {

namespace {

// Sort order for display, which differs from the order of the enumerators.
int rank(RunTracker::State state) {
  switch (state) {
    case RunTracker::State::waiting: return 0;
    case RunTracker::State::running: return 1;
    case RunTracker::State::error: return 2;
    case RunTracker::State::done: return 3;
  }
  return 3;
}

}  // namespace

std::string_view rawValue(RunTracker::State state) noexcept {
  switch (state) {
    case RunTracker::State::running: return "running";
    case RunTracker::State::waiting: return "waiting";
    case RunTracker::State::done: return "done";
    case RunTracker::State::error: return "error";
  }
  return "running";
}

// The clock is held by reference and must outlive the tracker.
RunTracker::RunTracker(const core::Clock& clock, std::function<bool()> applicationActive)
    : clock_(clock), applicationActive_(std::move(applicationActive)) {}

void RunTracker::changed() {
  if (onEntriesChanged) onEntriesChanged();
}

void RunTracker::setVisibleChat(std::optional<std::string> chatId) {
  if (visibleChat_ == chatId) return;
  visibleChat_ = std::move(chatId);
  if (onVisibleChatChanged) onVisibleChatChanged();
}

void RunTracker::start(const std::string& chatId, const std::string& messageId,
                       std::optional<std::string> workingDirectory) {
  // Replaces any earlier entry of the chat, finished or not.
  entries_[chatId] = Entry{messageId, chatId, std::move(workingDirectory), clock_.now(), std::nullopt, State::running};
  changed();
}

void RunTracker::update(const std::string& chatId, bool waiting) {
  const auto it = entries_.find(chatId);
  // A late update must not bring a finished run back to life.
  if (it == entries_.end() || !it->second.active()) return;
  it->second.state = waiting ? State::waiting : State::running;
  changed();
}

void RunTracker::finish(const std::string& chatId, const std::string& messageId, State state) {
  const auto it = entries_.find(chatId);
  // A finish that belongs to an earlier message is ignored, so it cannot end the newer run that
  // replaced it.
  if (it == entries_.end() || it->second.chatberichtId != messageId) return;
  if (visibleChat_ == chatId) {
    if (state == State::waiting) {
      it->second.state = State::waiting;
      it->second.finishedAt.reset();
      changed();
      return;
    }
    // Asked only for the chat on screen; when the application is in the background the result is
    // kept below, as for a hidden chat.
    const bool active = applicationActive_ ? applicationActive_() : true;
    if (active) {
      entries_.erase(it);
      changed();
      return;
    }
  }
  it->second.state = state;
  // A waiting run has not ended, so it carries no finish time.
  if (state == State::waiting) {
    it->second.finishedAt.reset();
  } else {
    it->second.finishedAt = clock_.now();
  }
  changed();
}

void RunTracker::remove(const std::string& chatId) {
  entries_.erase(chatId);
  // Observers hear of it even when the chat had no entry.
  changed();
}

void RunTracker::clearFinished(const std::string& chatId) {
  const auto it = entries_.find(chatId);
  // Running and waiting entries stay.
  if (it == entries_.end() || it->second.active()) return;
  entries_.erase(it);
  changed();
}

int RunTracker::activeCount() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e.second.active(); }));
}

int RunTracker::finishedCount() const {
  // Failed runs count as finished too.
  return static_cast<int>(entries_.size()) - activeCount();
}

std::vector<RunTracker::Entry> RunTracker::sortedEntries() const {
  std::vector<Entry> list;
  for (const auto& [id, entry] : entries_) list.push_back(entry);
  // Equal start times keep the map's order, which is by chat id.
  std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
    if (rank(a.state) != rank(b.state)) return rank(a.state) < rank(b.state);
    return a.startedAt < b.startedAt;
  });
  return list;
}

}  // namespace corvane::workspace
