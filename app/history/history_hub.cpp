/*
 * Holds the one HistoryHub, made on the first shared() call.
 */
#include "history/history_hub.h"

namespace corvane::history {

HistoryHub& HistoryHub::shared() {
  static HistoryHub hub;
  return hub;
}

}  // namespace corvane::history
