// The signed-in window's chat screens: how they are made for the user and
// what they pass on to the window (office files a run finished, notices).
#include "shell/corvane_application.h"

#include "session/auth_client.h"
#include "session/session_assembly.h"
#include "session/session_host.h"
#include "shell/file_selector_off.h"
#include "chatscreen/chat_screen_host.h"
#include "chatsettings/chat_settings_host.h"
#include "sidebar/sidebar_hub.h"
#include "assistants/assistant_editor_hub.h"
#include "assistants/assistants_model.h"
#include "knowledge/knowledge_hub.h"
#include "knowledge/knowledge_install.h"
#include "workflows/workflows_install.h"
#include "lessons/lessons_install.h"
#include "account/account_install.h"
#include "news/companion_links.h"
#include "news/news_install.h"
#include "knowledge/model/content_media.h"
#include "support/support_install.h"
#include "assistants/assistant_backend.h"
#include "chatrun/workflow_run.h"
#include "groups/groups_install.h"
#include "files/files_hub.h"
#include "files/files_install.h"
#include "recording/recording_hub.h"
#include "recording/recording_setup.h"
#include "history/folder_reveal.h"
#include "history/history_install.h"
#include "projects/projects_install.h"
#include "groupchats/group_chats_install.h"
#include "corvane/foundation/backend_callable.h"
#include "voice/live_voice_controller.h"
#include "voice/live_voice_setup.h"
#include "corvane/files/trash.h"
#include "review/review_hub.h"
#include "corvane/core/web_link.h"
#include "rendering/url_opener.h"
#include "ui/web_links.h"
#include <array>
#include <span>
#include <QDBusConnection>
#include <unistd.h>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeySequence>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QTimer>
#include <QUrl>
#include "chatmodel/model_catalog.h"
#include "corvane/agent/environment/managed_policy.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/documents/document_reader.h"
#include "corvane/office/local_export_handlers.h"
#include "corvane/office/local_template_handlers.h"
#include "host/agent_toolbox.h"
#include "host/desktop_agent_host.h"
#include "browser/browser_agent_host.h"
#include "browser/browser_hub.h"
#include "browser/browser_panel_controller.h"
#include "corvane/backend/document_value.h"
#include "rendering/response_rules.h"
#include "corvane/core/data_key_store.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/app_folders.h"
#include "corvane/foundation/app_info.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/native_brand.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "host/runtime_host.h"
#include "legacyimport/window_import.h"
#include "chatmodel/catalog_resources.h"
#include "settings/settings_host.h"
#include "settings/settings_rules.h"
#include "connections/connections_host.h"
#include "shell/app_model.h"
#include "shell/app_updater.h"
#include "shell/appearance_model.h"
#include "shell/bench_report.h"
#include "shell/dbus_notifier.h"
#include "shell/desktop_activity.h"
#include "shell/font_warmup.h"
#include "shell/heap_growth.h"
#include "shell/logind_keep_awake.h"
#include "shell/menu_model.h"
#include "shell/minimum_version_gate.h"
#include "shell/notice_model.h"
#include "shell/onboarding.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "shell/status_notifier_item.h"
#include "shell/workspace_activity.h"
#include "shell/workspace_menus.h"
#include "ui/l10n_bridge.h"
#include "ui/qt_translations.h"
#include "ui/qt_conversions.h"
#include "workspace/basic_runtime_access.h"
#include "workspace/workspace_model.h"
#include "workspace/workspace_user.h"
#include "ui/gui_tasks.h"

namespace corvane::app {

void CorvaneApplication::showOfficeFiles(chatscreen::ChatScreenHost& screens, workspace::WorkspaceModel& workspace) {
  // A document a run's office tool finished with opens in its chat's files
  // panel: shown at once in the open chat; for another chat it becomes the
  // chat's shown file, there when the chat is opened.
  connect(&screens.coordinator(), &chatrun::ChatRunCoordinator::officeFileShown, &screens,
          [screens = &screens, workspace = &workspace](const QString& chatId, const QString& path) {
            if (chatscreen::OpenChat* chat = screens->openChat();
                chat != nullptr && chat->chatId() == chatId.toStdString()) {
              chat->openWorkspaceFile(path);
            } else {
              workspace->setShownFile(chatId.toStdString(), path.toStdString());
              workspace->setInspectorState({workspace::InspectorPanel::files, true}, chatId.toStdString());
            }
          });
}

void CorvaneApplication::followIntegrations(settings::SettingsModel& model, QObject& owner) {
  // The runs' connectors and remote servers follow the user's settings
  // while these chat screens live; the access is read once if need be.
  const auto apply = [this, model = &model] {
    connectorIds_->set(model->agentConnectorTypes());
    remoteMCPServers_->set(model->agentServers());
  };
  connect(&model, &settings::SettingsModel::accountChanged, &owner, apply);
  connect(&model, &settings::SettingsModel::integrationsChanged, &owner, apply);
  apply();
  if (!model.integrationsLoaded()) model.loadIntegrations();
}

void CorvaneApplication::routeNotices(chatscreen::ChatScreenHost& screens, workspace::WorkspaceModel& workspace) {
  // The chat screen's errors and notices and the workspace's notice all
  // show in the window's notice banner.
  const auto show = [this](const QString& text) {
    shownNotice_ = text;
    notice_->show(text);
  };
  connect(&screens, &chatscreen::ChatScreenHost::lastErrorChanged, this, [show, screens = &screens] {
    if (!screens->lastError().isEmpty()) show(screens->lastError());
  });
  connect(&screens, &chatscreen::ChatScreenHost::noticeChanged, this, [show, screens = &screens] {
    if (!screens->notice().isEmpty()) show(screens->notice());
  });
  // The workspace's notice shows whenever it is set, an empty text too.
  connect(&workspace, &workspace::WorkspaceModel::noticeChanged, this, [show, workspace = &workspace] {
    if (workspace->notice()) show(workspace->noticeText());
  });
  // Once the banner has closed, the text it showed is cleared where it came
  // from, so the same text can be shown again.
  connect(notice_.get(), &NoticeModel::changed, &screens,
          [this, screens = &screens, workspace = QPointer<workspace::WorkspaceModel>(&workspace)] {
            if (notice_->shown() || !shownNotice_) return;
            const QString closed = *std::exchange(shownNotice_, std::nullopt);
            chatrun::ChatRunCoordinator& coordinator = screens->coordinator();
            if (!closed.isEmpty() && screens->lastError() == closed) coordinator.setLastError(std::nullopt);
            if (!closed.isEmpty() && screens->notice() == closed) coordinator.setNotice(std::nullopt);
            workspace::WorkspaceModel* const shownIn = workspace.data();
            if (shownIn != nullptr && shownIn->notice().has_value() && shownIn->noticeText() == closed) {
              shownIn->setNotice(std::nullopt);
            }
          });
}

std::unique_ptr<chatscreen::ChatScreenHost> CorvaneApplication::makeChatScreens(
    const session::SignedInContext& context) {
  chatscreen::ChatScreenHost::Services services;
  chatrun::ChatRunCoordinator::Services& run = services.run;
  run.backend = &backend_->backend();
  run.functions = &backend_->gateway();
  run.store = &runtime_->store();
  run.runner = &runtime_->runner();
  run.approvals = &runtime_->approvals();
  // The process's command manager: every window's commands and approval cards.
  run.commands = &runtime_->commands();
  run.commandObservers = &runtime_->commandObservers();
  run.commandPolicy = [this, mode = runtime_->managedCommands()] {
    return workspace_ ? workspace_->commandPolicy() : agent::CommandAdminPolicy().applyingDeviceMode(mode);
  };
  // The library items of chats started from an assistant, lesson or workflow.
  run.assistantChats = &chatrun::AssistantChats::shared();
  // The runtime host owns the client and outlives every window.
  run.ollama = std::shared_ptr<agent::OllamaClient>(std::shared_ptr<void>(), &runtime_->ollama());
  // The window's built-in browser panel, which the browser tools use; its
  // web view is made on first use. It goes with the chat screens.
  auto* browser = new browser_ui::BrowserPanelController(engine_.data());
  run.host = std::make_shared<browser_ui::BrowserAgentHost>(std::make_shared<DesktopAgentHost>(), browser->agentPort());
  // Each turn's tools from the window's tool box (the coordinator keeps it
  // alive with this function).
  // The tool box with the local MCP servers of the runtime host, then the
  // remote MCP servers and the connector tools of the signed-in user; the
  // Microsoft capability answers are shared by the whole process.
  struct WindowTools {
    AgentToolbox toolbox;
  };
  auto tools = std::make_shared<WindowTools>();
  installStandardBuilders(tools->toolbox, StandardToolSources{runtime_->localMCP(), &runtime_->commands()});
  // The application's client outlives every window and its runs.
  const auto http = std::shared_ptr<core::HttpClient>(std::shared_ptr<void>(), http_.get());
  RemoteToolSource remote;
  remote.entries = [entries = remoteMCPServers_] { return entries->get(); };
  remote.call = callableThrough(backend_->gateway());
  remote.options.client = http;
  installRemoteMCPBuilder(tools->toolbox, std::move(remote));
  ConnectorToolSource connectors;
  connectors.uid = context.uid;
  connectors.connectors = [ids = connectorIds_] { return ids->get(); };
  connectors.call = callableThrough(backend_->gateway());
  connectors.cache = &integrations::MicrosoftCapabilityCache::shared();
  connectors.http = http;
  installConnectorBuilder(tools->toolbox, std::move(connectors));
  run.tools = [tools](agent::ToolContext& turn, const ToolSelection& selection) {
    return tools->toolbox.tools(&turn, selection);
  };
  run.context = context.foundationContext();
  run.schoolId = context.session.schoolID.value_or("");
  run.staffId = chatrun::workflowStaffId(context.roles(), context.session.profile);
  run.friendlyError = [](const std::exception& error) { return assistants::friendlyErrorMessage(error); };
  run.managedPolicy = agent::ManagedPolicy::shared();
  foundation::L10n* l10n = l10n_.get();
  run.text = [l10n](std::string_view key, const foundation::TextParams& params) { return l10n->text(key, params); };
  run.language = [l10n] { return l10n->language(); };
  run.prompts.claims = context.claims;
  run.prompts.tenant = context.session.tenant;
  run.prompts.school = context.session.school;
  run.prompts.profile = context.session.profile;
  run.prompts.groups = context.session.groups;
  run.prompts.brand = foundation::currentDesktopBrand();
  // The user's own prompt and the tool modes of each provider family as the
  // user's settings hold them when a run starts.
  settings::SettingsModel* userSettings = &settingsModels_->shared(context);
  run.ownPrompt = [userSettings]() -> std::optional<std::string> {
    return userSettings->account().string(settings::keys::kSystemPrompt);
  };
  run.familyToolModes = [userSettings](const std::string& provider) {
    return userSettings->providerFamilyModes(provider);
  };
  // The models the signed-in user may use, in the catalogue's order (a quiz
  // of a chat on a local model is answered by the first).
  run.cloudModels = [userSettings] { return userSettings->textModels(); };
  services.l10n = l10n;
  services.texts = [l10n](std::string_view key) { return l10n->text(key); };
  if (context.session.permissions) {
    const core::JSONValue permissions = backend::documentDataToJSON(*context.session.permissions);
    services.canDeleteOwnMessages = rendering::canDeleteOwnChatMessages(&permissions);
  }
  foundation::SettingsStore* settings = settings_.get();
  services.preferences = settings;
  services.reasoningOptions = [](const chatmodel::DesktopModel& model) {
    return chatmodel::ModelCatalog::shared().reasoningOptions(model);
  };
  // The embedded backend answers the cloud models with a local one.
  services.cloudModelsAnsweredLocally =
      backend_ != nullptr && dynamic_cast<backend::LocalBackend*>(&backend_->backend()) != nullptr;
  services.readInspectorWidth = [settings]() -> std::optional<double> {
    const auto value = settings->get("native.inspectorWidth");
    return value ? value->numberValue() : std::nullopt;
  };
  services.writeInspectorWidth = [settings](double width) {
    try {
      settings->set("native.inspectorWidth", core::JSONValue(width));
    } catch (const std::exception&) {
      // The width is a convenience; an unwritable settings file loses it.
    }
  };
  services.makeMicrophone = options_.makeMicrophone;
  // The inspector's file actions go through the app's one opener.
  services.openFile = [this](const std::string& path) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    if (options_.openURL) {
      options_.openURL(url.toString(QUrl::FullyEncoded).toStdString());
      return;
    }
    QDesktopServices::openUrl(url);
  };
  // The search button names the shortcut the menus bind for the palette.
  MenuFocus signedIn;
  signedIn.hasWorkspace = true;
  for (const ShortcutBinding& binding : shortcutTable(signedIn)) {
    if (binding.command == "toggleCommandPalette") {
      services.paletteShortcut =
          QKeySequence(QString::fromStdString(binding.shortcut)).toString(QKeySequence::NativeText).toStdString();
    }
  }
  // The answers and the composer's controls follow the user's interface mode.
  settings::SettingsModel* modeSettings = &settingsModels_->shared(context);
  services.interfaceMode = [modeSettings] { return modeSettings->interfaceMode(); };
  services.speechSupport = [modeSettings] { return modeSettings->voiceSupport(); };
  auto screens = std::make_unique<chatscreen::ChatScreenHost>(std::move(services));
  browser->setParent(screens.get());
  QObject::connect(modeSettings, &settings::SettingsModel::accountChanged, screens.get(),
                   &chatscreen::ChatScreenHost::interfaceModeChanged);
  return screens;
}

}  // namespace corvane::app
