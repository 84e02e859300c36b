#pragma once

#include <string>
#include <vector>

#include "chatscreen/texts.h"

namespace corvane::chatscreen {

// The notes an agent run writes about its work: while it runs, every note
// with the last one still in progress; afterwards one folded line counting
// them, every note checked.
struct WorkLog {
  struct Row {
    std::string id;
    std::string label;
    std::string symbol;  // "ellipsis.circle" or "checkmark.circle"
    friend bool operator==(const Row&, const Row&) = default;
  };
  bool folded = false;
  std::string title;  // the folded line; empty while running
  std::vector<Row> rows;
  friend bool operator==(const WorkLog&, const WorkLog&) = default;
};

struct WorkNote {
  std::string id;
  std::string label;
};

WorkLog workLog(const std::vector<WorkNote>& notes, bool running, const TextLookup& texts);

}  // namespace corvane::chatscreen
