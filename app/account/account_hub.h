#pragma once

#include <functional>

#include <QObject>

#include "account/account_model.h"

namespace corvane::account {

// Where the account screen finds how to make its model (QML singleton
// "Account" of Corvane.Account). The application sets the maker with each
// signed-in workspace and clears it at sign-out; each account screen makes
// its own model, which goes with the screen.
class AccountHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)

 public:
  using Maker = std::function<AccountModel*(QObject* parent)>;

  static AccountHub& shared();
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

}  // namespace corvane::account
