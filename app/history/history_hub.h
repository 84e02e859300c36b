#pragma once

#include <functional>

#include <QObject>

#include "history/history_model.h"

namespace corvane::history {

// Where the history screen finds how to make its model (QML singleton
// "History" of Corvane.History). The application sets the maker with each
// signed-in workspace and clears it at sign-out; each history screen makes
// its own model on first appearance, which goes with the screen.
class HistoryHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)

 public:
  using Maker = std::function<HistoryModel*(QObject* parent)>;

  static HistoryHub& shared();
  bool available() const { return static_cast<bool>(maker_); }
  void setMaker(Maker maker);
  // The last model made (the screen shown), for the window's tests.
  HistoryModel* current() const { return current_.data(); }

  Q_INVOKABLE QObject* makeModel(QObject* parent);

 Q_SIGNALS:
  void availableChanged();

 private:
  Maker maker_;
  QPointer<HistoryModel> current_;
};

}  // namespace corvane::history
