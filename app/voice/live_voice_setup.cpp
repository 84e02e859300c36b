// The agent's headers before any Qt header, whose "emit" keyword they use as a name.
#include "corvane/agent/runner/agent_run_request.h"

#include "chatscreen/chat_screen_host.h"
#include "voice/live_voice_setup.h"

#include <QPointer>

#include "composer/composer_model.h"
#include "composer/composer_texts.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/native_brand.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "session/auth_client.h"
#include "voice/gemini_direct_channel.h"
#include "voice/live_voice_controller.h"
#include "voice/protocol/gemini_direct.h"
#include "voice/voice_audio_module.h"
#include "workspace/workspace_model.h"

namespace corvane::voice {
namespace {

// Loading and saving the panel's geometry share this key, so changing it leaves geometry kept
// earlier unread.
constexpr const char* kPanelGeometryKey = "voice.panelGeometry";

}  // namespace

// The language is read from the settings on every call, so a newly chosen one counts from the next
// text on, without a new session.
QString voiceSessionText(const foundation::SettingsStore* settings, const std::string& key) {
  // Null settings and a missing choice both end as no value and so as "nl"; a stored empty string
  // is a value and is passed on as it is.
  const std::string language = (settings != nullptr ? settings->string("native.language") : std::nullopt).value_or("nl");
  return QString::fromStdString(foundation::TranslationCatalogs::shared().text(key, language));
}

// Fills the services of the sessions first, then those of the window, then makes the controller
// and attaches its buttons. The callbacks keep plain pointers to the backend, its auth, the
// settings and the texts, so these must outlive every call through the controller and its
// sessions. Only the workspace is held through a guarded pointer.
LiveVoiceController* installLiveVoice(const app::session::SignedInContext& context, const LiveVoiceSetup& setup) {
  // These three are used below without further checks. Settings and screens may be null: each use
  // of them is guarded.
  if (setup.backend == nullptr || setup.workspace == nullptr || setup.l10n == nullptr) return nullptr;
  foundation::AppBackend* backend = setup.backend;
  foundation::L10n* l10n = setup.l10n;
  auto voice = std::make_shared<NativeVoiceServices>();
  // The callable is made anew for each call, so the gateway is asked for at that moment and not
  // kept from installation.
  voice->call = [backend](const std::string& name, const core::JSONValue& payload, std::stop_token stop) {
    return foundation::BackendCallable(backend->gateway(), name).call(payload, stop);
  };
  voice->callWithTimeout = [backend](const std::string& name, const core::JSONValue& payload, double timeout,
                                     std::stop_token stop) {
    return foundation::BackendCallable(backend->gateway(), name, timeout).call(payload, stop);
  };
  voice->backend = &backend->backend();
  voice->uid = context.uid;
  voice->tenant = context.tenant.tenant;
  voice->edition = std::string(foundation::NativeBrand::current().key());
  // The same user under the same sign-in tenant; without the kept sign-in
  // nothing can tell, and nothing is sent.
  if (setup.settings != nullptr)
    voice->ownerSignedIn = app::session::ownerSignedInCheck(backend->backend().auth(), *setup.settings,
                                                            {context.uid, context.tenant.tenantId});
  else
    voice->ownerSignedIn = [] { return false; };
  voice->relayOrigin = QStringLiteral("https://") + QString::fromStdString(foundation::NativeBrand::current().companionHosts()[0]);
  // A Gemini session without a usable relay talks to the live service
  // itself, at its fixed address, with the user's own credential. The
  // embedded backend's tokens mean nothing to the service and do not go
  // there.
  backend::Auth* const auth = &backend->backend().auth();
  // An address given in the setup switches the direct route on even with a "local" backend;
  // without one, that kind leaves geminiDirect unset.
  if (setup.geminiLiveAddress || backend->backend().kind() != "local") {
    const QUrl liveAddress = setup.geminiLiveAddress.value_or(QUrl(QString::fromLatin1(direct::kLiveServiceAddress)));
    // The token is read when an endpoint is asked for, so a renewed sign-in token is picked up;
    // the address is fixed at installation.
    voice->geminiDirect = [auth, liveAddress] { return userDirectEndpoint(liveAddress, auth->idToken().token); };
  }
  voice->audio = desktopVoiceAudio();
  voice->deadlines = bootTimeDeadlines();
  // Usage estimates that did not reach the backend wait in the user's
  // preferences, under a key of their own user and tenant.
  voice->tenantId = context.tenant.tenantId.empty() ? std::string("default") : context.tenant.tenantId;
  // Without settings both preference functions stay unset.
  if (foundation::SettingsStore* settings = setup.settings) {
    voice->loadPreference = [settings](const std::string& key) { return settings->get(key); };
    voice->storePreference = [settings](const std::string& key, const core::JSONValue& value) { settings->set(key, value); };
  }
  // The session's messages speak the chosen language ("native.language"),
  // Dutch when none was chosen.
  foundation::SettingsStore* const chosen = setup.settings;
  voice->text = [chosen](const std::string& key) { return voiceSessionText(chosen, key); };

  LiveVoiceController::Services services;
  services.voice = voice;
  // Becomes null when the workspace is destroyed. The callbacks below then report not offline and
  // no title, and opening a chat or focusing the composer does nothing.
  QPointer<workspace::WorkspaceModel> workspace(setup.workspace);
  services.offline = [workspace] {
    const workspace::WorkspaceModel* w = workspace.data();
    return w != nullptr && w->offlineMode();
  };
  services.chatTitle = [workspace](const std::string& id) -> std::optional<std::string> {
    const workspace::WorkspaceModel* w = workspace.data();
    return w != nullptr ? w->chatTitle(id) : std::nullopt;
  };
  services.openChat = [workspace](const std::string& id) {
    if (workspace::WorkspaceModel* w = workspace.data()) w->openChat(QString::fromStdString(id));
  };
  services.focusComposer = [workspace] {
    if (workspace::WorkspaceModel* w = workspace.data()) w->requestComposerFocus();
  };
  services.language = [l10n] { return l10n->language(); };
  // The panel follows the window's own language object, while the session's messages above follow
  // the stored setting.
  services.text = [l10n](const std::string& key) { return QString::fromStdString(l10n->text(key)); };
  if (context.session.schoolID) services.schoolId = *context.session.schoolID;
  services.catalogue = voiceCatalogue();
  // Worked out once from the tenant record and roles at sign-in; a later change to either does not
  // reach this controller.
  services.providers = voiceProviders(backend::documentDataToJSON(context.session.tenant), context.identity.roles);
  services.disabledLanguages = setup.disabledLanguages;
  if (foundation::SettingsStore* settings = setup.settings) {
    services.loadPanelGeometry = [settings]() -> std::optional<QRect> {
      const auto kept = settings->get(kPanelGeometryKey);
      // A value that is no object counts as no kept geometry. Missing numbers become 0: with only
      // x 40 and y 30 the result is a rectangle at (40, 30) of size 0 by 0, which is not rejected
      // here.
      if (!kept || !kept->isObject()) return std::nullopt;
      return QRect(static_cast<int>(kept->integer("x").value_or(0)), static_cast<int>(kept->integer("y").value_or(0)),
                   static_cast<int>(kept->integer("width").value_or(0)),
                   static_cast<int>(kept->integer("height").value_or(0)));
    };
    services.savePanelGeometry = [settings](const QRect& r) {
      // The field names must match those read above. Position and size go in as the QRect
      // constructor takes them, so a rectangle comes back unchanged.
      settings->set(kPanelGeometryKey, core::JSONValue::object({{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}}));
    };
  }
  services.engine = setup.engine;
  // The workspace is the parent and deletes the controller. The services are moved from here and
  // must not be used afterwards.
  auto* controller = new LiveVoiceController(std::move(services), setup.workspace);
  // The texts need the controller as their parent, so they are made after it and handed over by a
  // setter, before the first button is made.
  auto* texts = new composer::ComposerTexts(*l10n, controller);
  controller->setComposerTexts(texts);
  LiveVoiceHub::shared().setController(controller);

  if (chatscreen::ChatScreenHost* screens = setup.screens) {
    // The start composer belongs to no chat yet, hence no chat id.
    controller->buttonFor(screens->startComposer(), std::nullopt);
    // With the controller as context, Qt drops the connection when it is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(screens, &chatscreen::ChatScreenHost::chatChanged, controller, [controller, screens] {
      chatscreen::OpenChat* chat = screens->openChat();
      // The signal can come with no chat open, or for a composer that already has its voice
      // button; the second test prevents another one.
      if (chat == nullptr || chat->composer().liveVoice() != nullptr) return;
      controller->buttonFor(chat->composer(), chat->chatId());
    });
    // A chat already open before the connection was made gets its button here.
    if (chatscreen::OpenChat* chat = screens->openChat()) controller->buttonFor(chat->composer(), chat->chatId());
  }
  // The window's voice menu command follows whether voice can start or runs.
  QObject::connect(controller, &LiveVoiceController::changed, setup.workspace,
                   [workspace] {
                     if (workspace::WorkspaceModel* w = workspace.data()) Q_EMIT w->menuStateChanged();
                   });
  // The workspace owns the result, so the caller must not delete it.
  return controller;
}

}  // namespace corvane::voice
