#pragma once

#include <string>

#include "corvane/foundation/desktop_brand.h"
#include "session/signed_in_context.h"
#include "workspace/workspace_services.h"

namespace corvane::workspace {

// The workspace's view of the signed-in user: ids, tenant key, effective
// roles (under the current role view), the teacher flag and the school.
// The caller adds what the settings and the model catalogue know (interface
// mode, favourite model, cloud models).
WorkspaceUser workspaceUserFrom(const app::session::SignedInContext& context, foundation::DesktopBrand edition,
                                std::string backendProjectId);

}  // namespace corvane::workspace
