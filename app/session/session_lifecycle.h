#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace corvane::app::session {

// The bookkeeping of the current session record: which record runs, since
// when the application is away, and when it was last checkpointed.
struct SessionLifecycle {
  using Time = std::chrono::system_clock::time_point;
  static constexpr std::chrono::seconds kAwayLimit{300};

  struct Entry {
    std::string id;  // upper-case UUID; the record's document id
    Time start;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  std::optional<Entry> entry;
  std::optional<Time> hiddenAt;
  std::optional<Time> lastCheckpoint;

  // Whole seconds from the entry's start (halves away from zero), never
  // negative; 0 without an entry.
  std::int64_t elapsedSeconds(Time at) const;
  // Sets hiddenAt and returns it when running and not yet hidden.
  std::optional<Time> markHidden(Time at);
  // Clears hiddenAt; after 300 s or more away starts a new entry (id from
  // `newID`) and returns it.
  std::optional<Entry> markVisible(Time at, const std::function<std::string()>& newID);
};

}  // namespace corvane::app::session
