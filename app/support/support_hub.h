#pragma once

#include "support/support_model.h"
#include "ui/model_hub.h"

namespace corvane::support {

// How the support screen makes its model (QML singleton "Support" of
// Corvane.Support).
class SupportHub final : public app::ModelHub {
  Q_OBJECT

 public:
  static SupportHub& shared();
};

}  // namespace corvane::support
