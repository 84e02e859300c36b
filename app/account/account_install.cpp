/*
 * Registers a maker for the "account" screen and returns a handle that holds the undo of that
 * registration. On each run the maker reads the signed-in services and fills a new service table,
 * so the model reaches the backend, texts and application actions through functions instead of
 * knowing their sources.
 */
#include "account/account_install.h"

#include "account/account_model.h"

#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "session/auth_client.h"
#include "ui/screen_models.h"

namespace corvane::account {

workspace::AreaInstall installAccount(const workspace::SharedSignedInServices& shared) {
  // The screen makes its own model of the signed-in user each time it
  // appears; the model goes with the screen.
  auto undo = app::ScreenModels::shared().add(QStringLiteral("account"), [shared](QObject* parent) -> AccountModel* {
    // The maker keeps its own copy of shared, but the closures below take the bare backend and
    // l10n pointers. Both objects must therefore outlive the models made here.
    const workspace::SignedInServices& own = *shared;
    const auto& user = own.context;
    foundation::AppBackend* appBackend = own.backend;
    foundation::L10n* l10n = own.l10n;
    AccountModel::Services accountServices;
    accountServices.auth = &appBackend->backend().auth();
    // The check is tied to this user's uid and tenant id, not to whoever is signed in later.
    accountServices.ownerSignedIn = app::session::ownerSignedInCheck(appBackend->backend().auth(), *own.settings,
                                                                     {user.uid, user.tenant.tenantId});
    accountServices.database = [appBackend](const std::string& name) -> backend::DocumentDatabase& {
      // The default key takes the overload without a name; other names are passed on.
      return name == foundation::kDefaultDatabaseKey ? appBackend->firestoreDatabase() : appBackend->firestoreDatabase(name);
    };
    accountServices.call = [appBackend](const std::string& name, const core::JSONValue& payload, double timeout,
                                        std::stop_token stop) {
      // A callable is made per call because the timeout differs between calls.
      return foundation::BackendCallable(appBackend->gateway(), name, timeout).call(payload, stop);
    };
    accountServices.text = [l10n](std::string_view key, const foundation::TextParams& params) {
      return l10n->text(key, params);
    };
    accountServices.language = [l10n] { return l10n->language(); };
    accountServices.openURL = own.openAddress;
    accountServices.signOut = own.signOut;
    accountServices.webOrigin = own.companionOrigin;
    accountServices.edition = own.brand;
    return new AccountModel(user, std::move(accountServices), parent);
  });
  return std::make_unique<workspace::AreaHandle>(std::move(undo));
}

}  // namespace corvane::account
