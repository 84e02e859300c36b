/*
 * Registers a factory under "news" that builds a NewsModel from the signed-in user's services
 * whenever one is asked for, and returns a handle that owns the undo of that registration. The
 * factory captures the shared services and so keeps them alive, while the workspace is only
 * watched.
 */
#include "news/news_install.h"

#include "news/news_model.h"

#include <QPointer>

#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/l10n.h"
#include "knowledge/model/content_media.h"
#include "ui/screen_models.h"

namespace corvane::news {

workspace::AreaInstall installNews(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  // The feed makes its own model of the signed-in user each time it
  // appears; the model goes with the screen.
  auto undo = app::ScreenModels::shared().add(
      QStringLiteral("news"),
      [shared, workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](QObject* parent) -> NewsModel* {
        const workspace::SignedInServices& own = *shared;
        // The QPointer reads null once the workspace is destroyed; then no model is made, rather
        // than one holding a dangling pointer.
        if (workspace.isNull()) return nullptr;
        foundation::L10n* l10n = own.l10n;
        NewsModel::Services newsServices;
        newsServices.database = &own.backend->firestoreDatabase();
        newsServices.workspace = workspace.data();
        newsServices.companionOrigin = own.companionOrigin;
        newsServices.text = [l10n](std::string_view key) { return l10n->text(key); };
        // Asked at each call instead of copied now, so a page read later gets the language of that
        // moment.
        newsServices.language = [l10n] { return l10n->language(); };
        newsServices.errorMessage = own.errorMessage;
        // The cards' pictures through the tenant's media cache, which goes
        // with the model.
        knowledge::NativeContentMedia::Services mediaServices;
        mediaServices.backend = &own.backend->backend();
        mediaServices.call = [appBackend = own.backend](const std::string& name, const core::JSONValue& payload,
                                                             std::stop_token stop) {
          return foundation::BackendCallable(appBackend->gateway(), name).call(payload, stop);
        };
        // Owned by the picture callback: each running lookup holds a copy of that callback, so the
        // media object lives until the last copy is gone.
        auto media = std::make_shared<knowledge::NativeContentMedia>(std::move(mediaServices), own.context.tenant.tenant);
        newsServices.pictureAddress = [media](const std::string& mediaID, const knowledge::NativeContentItem& item,
                                              std::stop_token stop) { return media->url(mediaID, item, stop); };
        return new NewsModel(std::move(newsServices), parent);
      });
  return std::make_unique<workspace::AreaHandle>(std::move(undo));
}

}  // namespace corvane::news
