#pragma once

#include <functional>

#include <QObject>

#include "support/support_model.h"

namespace corvane::support {

// Where the support page finds how to make its model (QML singleton "Support"
// of Corvane.Support). The application sets the maker with each signed-in
// workspace and clears it at sign-out; each support page makes its own
// model on first appearance, which goes with the screen.
class SupportHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)

 public:
  using Maker = std::function<SupportModel*(QObject* parent)>;

  static SupportHub& shared();
  bool available() const { return static_cast<bool>(maker_); }
  void setMaker(Maker maker);

  // A new model for the signed-in user, owned by `parent` (the screen);
  // null while nobody is signed in.
  Q_INVOKABLE QObject* makeModel(QObject* parent);

 Q_SIGNALS:
  void availableChanged();

 private:
  Maker maker_;
};

}  // namespace corvane::support
