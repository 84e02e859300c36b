/*
 * Keeps the current entry and the moment it was hidden, with every time passed in by the caller.
 */
#include "session/session_lifecycle.h"

#include <cmath>

namespace corvane::app::session {

std::int64_t SessionLifecycle::elapsedSeconds(Time at) const {
  if (!entry) return 0;
  const double seconds = std::chrono::duration<double>(at - entry->start).count();
  const auto rounded = static_cast<std::int64_t>(std::round(seconds));
  // A time before the start counts as zero.
  return rounded < 0 ? 0 : rounded;
}

std::optional<SessionLifecycle::Time> SessionLifecycle::markHidden(Time at) {
  // A repeated hide keeps the first moment, so the absence is measured from there.
  if (!entry || hiddenAt) return std::nullopt;
  hiddenAt = at;
  return at;
}

std::optional<SessionLifecycle::Entry> SessionLifecycle::markVisible(Time at, const std::function<std::string()>& newID) {
  if (!entry || !hiddenAt) return std::nullopt;
  const Time away = *hiddenAt;
  hiddenAt.reset();
  // An absence of exactly kAwayLimit already starts a new entry.
  if (at - away < kAwayLimit) return std::nullopt;
  entry = Entry{newID(), at};
  lastCheckpoint = at;
  return entry;
}

}  // namespace corvane::app::session
