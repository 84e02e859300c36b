#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::chatmodel {

// The text built from a speech recogniser's partial reports: what is
// committed, and the stretch in progress that later reports may revise.
struct DictationTranscript {
  std::string finished;
  std::string current;
  std::optional<double> currentStart;  // seconds on the recogniser's time line

  // finished and current, the empty ones left out, joined by one space.
  std::string text() const;
  // Applies one report; a new stretch commits the one in progress first.
  std::string update(std::string_view report, std::optional<double> start);
  // On a recogniser restart: everything so far becomes finished.
  void fold();

  friend bool operator==(const DictationTranscript&, const DictationTranscript&) = default;
};

// Counts restarts of the recogniser that brought no speech.
struct DictationRestartPolicy {
  int emptyRestarts = 0;
};

}  // namespace corvane::chatmodel
