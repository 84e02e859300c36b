#include "news/news_install.h"

#include "news/news_model.h"

#include <QPointer>

#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/l10n.h"
#include "knowledge/model/content_media.h"
#include "ui/screen_models.h"

namespace corvane::news {

workspace::AreaInstall installNews(const workspace::SignedInServices& services) {
  // The feed makes its own model of the signed-in user each time it
  // appears; the model goes with the screen.
  auto undo = app::ScreenModels::shared().add(
      QStringLiteral("news"),
      [services, workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](QObject* parent) -> NewsModel* {
        if (workspace.isNull()) return nullptr;
        foundation::L10n* l10n = services.l10n;
        NewsModel::Services newsServices;
        newsServices.database = &services.backend->firestoreDatabase();
        newsServices.workspace = workspace.data();
        newsServices.companionOrigin = services.companionOrigin;
        newsServices.text = [l10n](std::string_view key) { return l10n->text(key); };
        newsServices.language = [l10n] { return l10n->language(); };
        newsServices.errorMessage = services.errorMessage;
        // The cards' pictures through the tenant's media cache, which goes
        // with the model.
        knowledge::NativeContentMedia::Services mediaServices;
        mediaServices.backend = &services.backend->backend();
        mediaServices.call = [appBackend = services.backend](const std::string& name, const core::JSONValue& payload,
                                                             std::stop_token stop) {
          return foundation::BackendCallable(appBackend->gateway(), name).call(payload, stop);
        };
        auto media = std::make_shared<knowledge::NativeContentMedia>(std::move(mediaServices), services.context.tenant.tenant);
        newsServices.pictureAddress = [media](const std::string& mediaID, const knowledge::NativeContentItem& item,
                                              std::stop_token stop) { return media->url(mediaID, item, stop); };
        return new NewsModel(std::move(newsServices), parent);
      });
  return std::make_unique<workspace::AreaHandle>(std::move(undo));
}

}  // namespace corvane::news
