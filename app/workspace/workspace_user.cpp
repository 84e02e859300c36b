/*
 * Builds one workspace user from the signed-in context: roles and the two flags come from calls on
 * it, ids and school from its fields, edition and project id from the caller.
 */
#include "workspace/workspace_user.h"

namespace corvane::workspace {

WorkspaceUser workspaceUserFrom(const app::session::SignedInContext& context, foundation::DesktopBrand edition,
                                std::string backendProjectId) {
  WorkspaceUser user;
  user.uid = context.uid;
  user.tenant = context.tenant.tenant;
  user.roles = context.roles();
  user.isDocent = context.isDocent();
  user.managesOwnLessonGroups = context.managesOwnLessonGroups();
  user.schoolId = context.session.schoolID;
  user.edition = edition;
  user.backendProjectId = std::move(backendProjectId);
  return user;
}

}  // namespace corvane::workspace
