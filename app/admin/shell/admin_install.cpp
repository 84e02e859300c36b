/*
 * Offers the administration to a signed-in user by giving the shared hub a function that makes the
 * workspace on demand. A language switch registers that function again and discards the workspace
 * already made. The returned handle carries the function that undoes both registrations.
 */
#include "admin/shell/admin_install.h"

#include <QPointer>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/l10n.h"
#include "ui/l10n_bridge.h"

namespace corvane::app::admin {

workspace::AreaInstall installAdministration(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  // Either an administrator role or managing one's own lesson groups is enough; other users get a
  // handle with nothing to undo.
  if (!hasAdminRole(services.context.roles()) && !services.context.managesOwnLessonGroups())
    return std::make_unique<workspace::AreaHandle>(nullptr);
  QObject* window = services.workspace;
  // Captures the shared pointer by value, which keeps the services alive for as long as the hub
  // holds this function.
  const auto make = [shared](QObject* parent) -> AdminWorkspace* {
    const workspace::SignedInServices& own = *shared;
    return new AdminWorkspace({own.context, &own.backend->backend(), &own.backend->gateway(),
                               own.l10n->language(), own.brand},
                              parent);
  };
  AdminHub::shared().setWorkspaceMaker(window, make);
  // The administration takes the interface language when it is made: a
  // switch makes it anew when it is next shown.
  QMetaObject::Connection following;
  if (services.languageChanges != nullptr) {
    following = QObject::connect(services.languageChanges, &L10nBridge::languageChanged, window, [window, make] {
      AdminHub& hub = AdminHub::shared();
      // Fetched before the maker is set again, and held in a QPointer, which turns null if the
      // workspace is deleted meanwhile. The later deleteLater waits for the event loop, so code
      // still running in the old workspace can return first.
      const QPointer<AdminWorkspace> old = hub.madeWorkspace();
      hub.setWorkspaceMaker(window, make);
      if (old) old->deleteLater();
    });
  }
  return std::make_unique<workspace::AreaHandle>([following] {
    // Without a language source the connection is a default one, and disconnecting that does
    // nothing.
    QObject::disconnect(following);
    AdminHub::shared().setWorkspaceMaker(nullptr, {});
  });
}

}  // namespace corvane::app::admin
