/*
 * Builds one settings panel for the open chat and swaps it when the chat screens report a change.
 * followChat() does the whole job: it retires the old panel, wraps the chat's store, the
 * workspace, the settings and the coordinator in callbacks, and connects their change signals to
 * the new panel's refresh(). The panel therefore asks for current values instead of being handed
 * new ones. Changed tool modes travel the other way, through a callback that posts a write to the
 * worker queue.
 */
#include "chatsettings/chat_settings_host.h"

#include <exception>

#include "chatscreen/chat_page_model.h"
#include "chatscreen/chat_screen_host.h"
#include "chatsettings/chat_settings_model.h"
#include "corvane/backend/backend.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "settings/settings_model.h"
#include "workspace/background_work.h"
#include "workspace/closed_mode_access.h"
#include "workspace/workspace_model.h"
#include "chatmodel/chat_messages_store.h"
#include "composer/model_picker_model.h"

namespace corvane::chatsettings {

namespace {

// Builds the record for one chat's tool modes: its id, plus one field holding a map from tool to
// mode. For chat "c1" and modes {a: enabled} that is the id "c1" and the map {a: enabled}; with no
// modes the field is still there, as an empty map.
foundation::RecordFields toolSettingsFields(const std::string& chatId, const ToolModes& modes) {
  foundation::FieldValue::Map map;
  for (const auto& [tool, mode] : modes) map.emplace(tool, backend::DocumentValue(mode));
  return {{"id", backend::DocumentValue(chatId)}, {std::string(kToolSettingsField), foundation::FieldValue(map)}};
}

}  // namespace

ChatSettingsHost::ChatSettingsHost(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), worker_(std::make_unique<workspace::WorkerQueue>()) {
  if (services_.screens != nullptr) {
    connect(services_.screens, &chatscreen::ChatScreenHost::chatChanged, this, &ChatSettingsHost::followChat);
  }
  // The signal tells only of later changes, so a chat that is already open is picked up here.
  followChat();
}

// Defined here because the header only forward-declares WorkerQueue, and unique_ptr needs the
// complete type to delete it.
ChatSettingsHost::~ChatSettingsHost() = default;

ChatSettingsModel* ChatSettingsHost::panel() const { return panel_.data(); }

QObject* ChatSettingsHost::panelObject() const { return panel_.data(); }

void ChatSettingsHost::followChat() {
  chatscreen::OpenChat* chat = services_.screens != nullptr ? services_.screens->openChat() : nullptr;
  if (ChatSettingsModel* shown = panel_.data()) {
    // A repeated signal for the same chat keeps the panel, and with it the loaded tool modes and
    // the open prompt.
    if (chat != nullptr && shown->chatId() == chat->chatId()) return;
    // Deletion waits for the event loop, so a call still running in the old panel can finish;
    // panel_ is cleared right away, so nobody gets the old panel from here.
    shown->deleteLater();
  }
  panel_ = nullptr;
  if (chat == nullptr) {
    Q_EMIT panelChanged();
    return;
  }
  const std::string chatId = chat->chatId();
  // The callbacks may be called after the store is gone; the QPointer then makes them return an
  // empty record.
  QPointer<chatmodel::ChatMessagesStore> store(&chat->messages());
  workspace::WorkspaceModel* workspace = services_.workspace;
  settings::SettingsModel* settings = services_.settings;
  // screens cannot be null here, since without it chat is null and the method has returned.
  chatrun::ChatRunCoordinator* coordinator = &services_.screens->coordinator();

  ChatSettingsModel::Services panel;
  panel.chatId = chatId;
  panel.chat = [store] {
    const chatmodel::ChatMessagesStore* live = store.data();
    return live != nullptr ? live->chat() : backend::DocumentData();
  };
  panel.account = services_.context.session.account;
  panel.model = [workspace, chatId]() -> std::optional<chatmodel::DesktopModel> {
    return workspace != nullptr ? workspace->model(chatId) : std::nullopt;
  };
  // Without a settings model the mode is "advanced", which keeps the model choice visible: the
  // panel hides it only for "basic".
  panel.interfaceMode = [settings] { return settings != nullptr ? settings->interfaceMode() : std::string("advanced"); };
  panel.familyModes = [settings](std::string_view provider) {
    return settings != nullptr ? settings->providerFamilyModes(provider) : ToolModes{};
  };
  panel.fileUploadAllowed = [workspace] { return workspace != nullptr && workspace->closedMode()->fileUpload(); };
  panel.deniedTools = [workspace] {
    return workspace != nullptr ? workspace->closedMode()->restrictions().deniedTools : std::set<std::string>{};
  };
  // The page's switch: the open chat keeps the runs' set in step with it
  // and shows the tracked-changes editor while it is on.
  QPointer<chatscreen::ChatPageModel> page(&chat->page());
  // Once the page is gone, the answer comes from the coordinator's set of chats.
  panel.trackedChanges = [page, coordinator, chatId] {
    return page ? page->trackedChanges() : coordinator->trackedChangesChats().contains(chatId);
  };
  panel.setTrackedChanges = [page](bool on) {
    if (page) page->setTrackedChanges(on);
  };
  if (services_.backend != nullptr) {
    // The panel is a child of the chat, not of this host, so it reaches the host through a
    // QPointer that may have become null.
    panel.saveToolSettings = [self = QPointer<ChatSettingsHost>(this), backend = services_.backend,
                              uid = services_.context.uid, tenant = services_.context.tenant.tenant,
                              chatId](const ToolModes& modes) {
      ChatSettingsHost* host = self.data();
      if (host == nullptr || host->worker_ == nullptr) return;
      // The job carries its own copies of the ids and fields, built before posting, and so never
      // touches the host or the panel from the worker thread. Each write holds the chat's full set
      // of modes, so the last one posted decides the result.
      host->worker_->post([backend, uid, tenant, chatId, fields = toolSettingsFields(chatId, modes)](std::stop_token stop) {
        try {
          foundation::FlamelinkStore(*backend, uid, tenant)
              .upsert("chats", chatId, fields, foundation::FlamelinkStore::kStatusPublished, stop);
        } catch (const std::exception&) {
          // Dropped: the panel reads the record again when it next opens.
        }
      });
    };
  }
  if (foundation::L10n* l10n = services_.l10n) {
    panel.text = [l10n](std::string_view key, const foundation::TextParams& params) { return l10n->text(key, params); };
  }
  panel.brand = services_.brand;
  // The chat is the parent, so the panel goes with it and panel_ becomes null by itself.
  auto* made = new ChatSettingsModel(std::move(panel), &chat->composer(), chat->picker(), chat);
  panel_ = made;
  connect(&chat->messages(), &chatmodel::ChatMessagesStore::chatChanged, made, &ChatSettingsModel::refresh);
  if (workspace != nullptr) {
    connect(workspace->closedMode(), &workspace::ClosedModeAccess::restrictionsChanged, made,
            &ChatSettingsModel::refresh);
    connect(workspace, &workspace::WorkspaceModel::localModelsChanged, made, &ChatSettingsModel::refresh);
  }
  if (settings != nullptr) connect(settings, &settings::SettingsModel::accountChanged, made, &ChatSettingsModel::refresh);
  // Sent last, so that listeners find the new panel complete and connected.
  Q_EMIT panelChanged();
}

}  // namespace corvane::chatsettings
