/*
 * Defines the destructors of the four screen state bases out of line, each with default behaviour.
 */
#include "admin/shell/admin_screen_state.h"

namespace corvane::app::admin {

AdminScreenState::~AdminScreenState() = default;
AdminFormState::~AdminFormState() = default;
AdminSplitScreenState::~AdminSplitScreenState() = default;
AdminListEditorState::~AdminListEditorState() = default;

}  // namespace corvane::app::admin
