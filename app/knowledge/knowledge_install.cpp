/*
 * Assembles the services the knowledge model works with from those of the signed-in workspace,
 * mostly as small lambdas over the backend, the texts and the workspace, and then hands the
 * finished model to the hub. The lambdas capture plain pointers, so what these point to must live
 * at least as long as the model that calls them.
 */
#include "knowledge/knowledge_install.h"

#include "assistants/assistants_model.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/native_brand.h"
#include "corvane/foundation/settings_store.h"
#include "knowledge/knowledge_hub.h"
#include "news/companion_links.h"
#include "rendering/url_opener.h"
#include "session/auth_client.h"
#include "ui/web_links.h"

namespace corvane::knowledge {

workspace::AreaInstall installKnowledge(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  const auto& context = services.context;
  foundation::AppBackend* appBackend = services.backend;
  foundation::L10n* l10n = services.l10n;
  KnowledgeModel::Services knowledgeServices;
  knowledgeServices.backend = &appBackend->backend();
  knowledgeServices.ownerSignedIn = app::session::ownerSignedInCheck(appBackend->backend().auth(), *services.settings,
                                                                     {context.uid, context.tenant.tenantId});
  knowledgeServices.functions = &appBackend->gateway();
  // The gateway is fetched at each call, and the caller's timeout and stop token pass through
  // unchanged.
  knowledgeServices.call = [appBackend](const std::string& name, const core::JSONValue& payload,
                                        std::optional<double> timeout, std::stop_token stop) {
    return foundation::BackendCallable(appBackend->gateway(), name, timeout).call(payload, stop);
  };
  knowledgeServices.texts = [l10n](std::string_view key, const foundation::TextParams& params) {
    return l10n->text(key, params);
  };
  knowledgeServices.language = [l10n] { return l10n->language(); };
  knowledgeServices.brand = services.brand;
  // The addresses come with the knowledge records (an entry's link, a news
  // item's, the page a viewer shows) behind a title or an Open button: the
  // browser takes one only once the question has shown it in full.
  knowledgeServices.openURL = [](const std::string& url) {
    (void)app::WebLinks::shared().ask(QString::fromStdString(url), nullptr);
  };
  workspace::WorkspaceModel* workspace = services.workspace;
  knowledgeServices.offline = [workspace] { return workspace->offlineMode(); };
  // The destination is set before the command, which is a default-constructed one.
  knowledgeServices.startChat = [workspace] {
    workspace->setDestination(workspace::Destination::of(workspace::Destination::Kind::start));
    workspace->setPendingCommand(workspace::WorkspaceCommand{});
  };
  // The assistants' model is looked up when the entry is opened, not here. With none set, or one
  // of another type, qobject_cast gives null and nothing starts.
  knowledgeServices.startAssistant = [](const std::string& assistantID) {
    if (auto* library = qobject_cast<assistants::AssistantsModel*>(assistants::AssistantsHub::shared().model()))
      library->start(QString::fromStdString(assistantID));
  };
  knowledgeServices.webOrigin = "https://" + foundation::NativeBrand::current().companionHosts()[0];
  knowledgeServices.openCompanion = [workspace, origin = services.companionOrigin](const std::string& path) {
    news::openCompanionLink(path, *workspace, rendering::UrlOpener::system(), origin);
  };
  // The workspace is the model's QObject parent and deletes it. The hub keeps a QPointer alone, so
  // setting another model there frees nothing.
  KnowledgeHub::shared().setModel(new KnowledgeModel(context, std::move(knowledgeServices), workspace));
  return std::make_unique<workspace::AreaHandle>(nullptr);
}

}  // namespace corvane::knowledge
