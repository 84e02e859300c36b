/*
 * Turns the services of a signed-in window into a RecordingSetup, has the transcription model
 * built from it as a child of the workspace, and publishes that model through RecordingHub. Texts,
 * languages and the chosen model are passed as closures, so they are looked up when needed and
 * follow later changes. The model is also tied to the application's quit signal before it is
 * published.
 */
#include "recording/recording_install.h"

#include <QCoreApplication>
#include <QPointer>

#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/settings_store.h"
#include "recording/recording_hub.h"
#include "recording/recording_setup.h"
#include "recording/transcription_model.h"
#include "session/auth_client.h"

namespace corvane::recording_app {

workspace::AreaInstall installRecording(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  const auto& context = services.context;
  foundation::L10n* l10n = services.l10n;
  RecordingSetup setup;
  setup.backend = &services.backend->backend();
  setup.gateway = &services.backend->gateway();
  setup.context = context.foundationContext();
  setup.ownerSignedIn = app::session::ownerSignedInCheck(services.backend->backend().auth(), *services.settings,
                                                         {context.uid, context.tenant.tenantId});
  // A session without a school gives an empty identifier.
  setup.schoolId = context.session.schoolID.value_or("");
  setup.edition = services.brand;
  setup.projectId = services.localKeys.projectId;
  // The closure keeps a bare pointer, so the L10n object has to outlive the model.
  setup.texts = [l10n](std::string_view key, const foundation::TextParams& params) { return l10n->text(key, params); };
  setup.languagePreference = [accountSetting = services.accountSetting] { return accountSetting("languagePreference"); };
  setup.interfaceLanguage = [l10n] { return l10n->language(); };
  // Guarded, because the closure can be called when the workspace is already going away. No
  // workspace or no model gives an empty identifier.
  setup.chosenModel = [workspace = QPointer<workspace::WorkspaceModel>(services.workspace)] {
    const auto chosen = workspace ? workspace->model(std::nullopt) : std::nullopt;
    return chosen ? chosen->identifier : std::string();
  };
  setup.dataFolder = services.localKeys.dataFolder;
  setup.secrets = services.localKeys.secrets;
  setup.keyService = services.localKeys.keyService;
  setup.allowFileKeystore = services.localKeys.allowFileKeystore;
  setup.holdAwake = services.holdAwake;
  setup.releaseAwake = services.releaseAwake;
  auto* transcription = makeTranscriptionModel(std::move(setup), services.workspace);
  // The model is the receiver, so the connection ends with it and a quit after a sign-out reaches
  // no deleted object.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, transcription, &TranscriptionModel::handleTermination);
  RecordingHub::shared().setModel(transcription);
  // The handle carries nothing to clean up: the model was given the workspace as its parent.
  return std::make_unique<workspace::AreaHandle>(nullptr);
}

}  // namespace corvane::recording_app
