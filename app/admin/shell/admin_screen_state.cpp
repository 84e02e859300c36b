#include "admin/shell/admin_screen_state.h"

namespace corvane::app::admin {

AdminScreenState::~AdminScreenState() = default;
AdminFormState::~AdminFormState() = default;
AdminSplitScreenState::~AdminSplitScreenState() = default;

}  // namespace corvane::app::admin
