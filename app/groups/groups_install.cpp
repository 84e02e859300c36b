/*
 * Registers a factory under the key "groups" that builds a GroupsModel from the signed-in user's
 * services when a screen asks for one. Installing just stores the factory; the services are looked
 * up and wrapped at the moment a model is made. The returned handle holds the undo of that
 * registration.
 */
#include "groups/groups_install.h"

#include "groups/groups_model.h"

#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/l10n.h"
#include "ui/screen_models.h"

namespace corvane::groups {

workspace::AreaInstall installGroups(const workspace::SharedSignedInServices& shared) {
  // The groups screen makes its own model of the signed-in user each time
  // it appears; the model goes with the screen.
  auto undo = app::ScreenModels::shared().add(QStringLiteral("groups"), [shared](QObject* parent) -> GroupsModel* {
    const workspace::SignedInServices& own = *shared;
    foundation::AppBackend* appBackend = own.backend;
    foundation::L10n* l10n = own.l10n;
    GroupsServices groupServices;
    groupServices.backend = &appBackend->backend();
    // These wrappers hold plain pointers to the app backend and the texts, so both must outlive
    // the models made here.
    groupServices.call = [appBackend](const std::string& name, const core::JSONValue& payload, double timeout,
                                      std::stop_token stop) {
      return foundation::BackendCallable(appBackend->gateway(), name, timeout).call(payload, stop);
    };
    groupServices.text = [l10n](std::string_view key, const foundation::TextParams& params) {
      return l10n->text(key, params);
    };
    groupServices.language = [l10n] { return l10n->language(); };
    groupServices.edition = own.brand;
    groupServices.preferences = own.settings;
    return new GroupsModel(own.context, std::move(groupServices), parent);
  });
  return std::make_unique<workspace::AreaHandle>(std::move(undo));
}

}  // namespace corvane::groups
