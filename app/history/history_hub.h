#pragma once

#include "history/history_model.h"
#include "ui/model_hub.h"

namespace corvane::history {

// How the history screen makes its model (QML singleton "History" of
// Corvane.History).
class HistoryHub final : public app::ModelHub {
  Q_OBJECT

 public:
  static HistoryHub& shared();
  HistoryModel* current() const { return lastMade<HistoryModel>(); }
};

}  // namespace corvane::history
