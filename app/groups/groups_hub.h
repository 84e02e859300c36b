#pragma once

#include "groups/groups_model.h"
#include "ui/model_hub.h"

namespace corvane::groups {

// How the groups screen makes its model (QML singleton "Groups" of
// Corvane.Groups).
class GroupsHub final : public app::ModelHub {
  Q_OBJECT

 public:
  static GroupsHub& shared();
};

}  // namespace corvane::groups
