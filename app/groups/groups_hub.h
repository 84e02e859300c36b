#pragma once

#include <functional>

#include <QObject>

#include "groups/groups_model.h"

namespace corvane::groups {

// Where the groups screen finds how to make its model (QML singleton
// "Groups" of Corvane.Groups). The application sets the maker with each
// signed-in workspace and clears it at sign-out; each groups screen makes
// its own model, which goes with the screen.
class GroupsHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)

 public:
  using Maker = std::function<GroupsModel*(QObject* parent)>;

  static GroupsHub& shared();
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

}  // namespace corvane::groups
