#include "assistants/assistants_install.h"

#include <QPointer>

#include "assistants/assistant_editor_hub.h"
#include "assistants/assistants_model.h"
#include "corvane/core/downloaded_copy.h"
#include "corvane/foundation/app_backend.h"
#include "session/auth_client.h"
#include "workspace/area_keep.h"

namespace corvane::assistants {

namespace {

// The library the application keeps across the user's windows. Should the
// application let go of it while a window still shows it, the views lose
// it first.
struct KeptAssistantLibraries {
  AssistantsModels models;
  ~KeptAssistantLibraries() {
    AssistantsModel* kept = models.current();
    if (kept != nullptr && AssistantsHub::shared().model() == kept) AssistantsHub::shared().setModel(nullptr);
  }
};

}  // namespace

workspace::AreaInstall installAssistants(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  const app::session::SignedInContext& context = services.context;
  // The assistants screen and the cards of chats of library items.
  AssistantsModel::Services library{&services.backend->backend(), &services.backend->gateway(), services.workspace,
                                    nullptr};
  library.ownerSignedIn = app::session::ownerSignedInCheck(services.backend->backend().auth(), *services.settings,
                                                           {context.uid, context.tenant.tenantId});
  library.brand = services.brand;
  library.preferences = services.settings;
  library.openURL = services.openAddress;
  // A run's output file as the server sent it: never handed on as a
  // program or launcher (the one rule of downloaded copies).
  library.openFile = [tryOpen = services.tryOpen](const std::string& path) {
    return tryOpen && core::prepareDownloadedCopyToOpen(path) && tryOpen(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  // A voice assistant starts in the window's live voice panel.
  library.startVoiceAssistant = services.startVoiceAssistant;
  // One library per user and tenant: the same user's next window finds
  // it with its lists; another user's sign-in replaces it.
  const std::shared_ptr<KeptAssistantLibraries> kept = services.keep->obtain<KeptAssistantLibraries>();
  AssistantsHub::shared().setModel(&kept->models.shared(context, services.workspace, [&context, &library] {
    return std::make_unique<AssistantsModel>(context, library);
  }));
  // The assistant editor, the library's detail window and the file library
  // sheet every editor shares, for the signed-in user.
  AssistantEditorHub::Services editors;
  editors.backend = &services.backend->backend();
  editors.gateway = &services.backend->gateway();
  editors.context = context;
  editors.brand = services.brand;
  editors.models = services.textModels;
  editors.favouriteModel = services.favouriteModel;
  editors.openChat = [workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](const QString& chatId) {
    if (workspace::WorkspaceModel* shown = workspace.data()) shown->openChat(chatId);
  };
  editors.offline = [workspace = QPointer<workspace::WorkspaceModel>(services.workspace)] {
    const workspace::WorkspaceModel* shown = workspace.data();
    return shown != nullptr && shown->offlineMode();
  };
  AssistantEditorHub::shared().setServices(std::move(editors));
  return std::make_unique<workspace::AreaHandle>([libraries = std::weak_ptr<KeptAssistantLibraries>(kept)] {
    AssistantEditorHub::shared().setServices(std::nullopt);
    // The library stays for the same user's return; no view reaches it.
    AssistantsHub::shared().setModel(nullptr);
    if (const std::shared_ptr<KeptAssistantLibraries> held = libraries.lock()) held->models.detach();
  });
}

}  // namespace corvane::assistants
