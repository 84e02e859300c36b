#pragma once

#include "account/account_model.h"
#include "ui/model_hub.h"

namespace corvane::account {

// How the account screen makes its model (QML singleton "Account" of
// Corvane.Account).
class AccountHub final : public app::ModelHub {
  Q_OBJECT

 public:
  static AccountHub& shared();
};

}  // namespace corvane::account
