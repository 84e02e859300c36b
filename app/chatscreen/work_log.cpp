/*
 * Turns the notes of a run into display rows, keeping their order, and adds a counted title once
 * the run has ended.
 */
#include "chatscreen/work_log.h"

namespace corvane::chatscreen {

WorkLog workLog(const std::vector<WorkNote>& notes, bool running, const TextLookup& texts) {
  WorkLog log;
  log.folded = !running;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // Adding to i avoids size() - 1, which would wrap around for an empty list.
    const bool inProgress = running && i + 1 == notes.size();
    log.rows.push_back({notes[i].id, notes[i].label, inProgress ? "ellipsis.circle" : "checkmark.circle"});
  }
  if (!running) {
    log.title = notes.size() == 1 ? textFor(texts, "MESSAGE.WORK_LOG_ONE")
                                  : textFor(texts, "MESSAGE.WORK_LOG", {{"count", std::to_string(notes.size())}});
  }
  return log;
}

}  // namespace corvane::chatscreen
