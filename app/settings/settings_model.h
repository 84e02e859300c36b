#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <stop_token>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "chatmodel/desktop_model.h"
#include "chatmodel/settings_catalog.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/drive_links.h"
#include "corvane/foundation/translation_catalogs.h"
#include "session/signed_in_context.h"
#include "settings/settings_rules.h"
#include "settings/sign_in_poll.h"
#include "ui/in_flight.h"

namespace corvane::workspace {
class WorkerQueue;
}

namespace corvane::settings {

// The signed-in user's personal settings: the live user settings document
// ("accounts"/<uid> in the default database), the settings catalogue, the
// tenant's model configuration, tool policy and integration limits, and
// the notice the settings window shows. One per user and tenant (see
// SettingsModels); every screen that reads a personal setting reads it here.
//
// Every write runs on the model's worker thread and lands back on the GUI
// thread: a success merges the written fields into `account` and shows the
// writer's notice; a failure shows "TOOLS.SAVE_ERROR" and leaves `account`
// (and so every screen) on the stored values.
class SettingsModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantMap account READ accountMap NOTIFY accountChanged)
  Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY noticeChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
  Q_PROPERTY(bool hasCatalog READ hasCatalog CONSTANT)
  Q_PROPERTY(QString interfaceMode READ interfaceModeText NOTIFY accountChanged)
  Q_PROPERTY(bool voiceSupport READ voiceSupport NOTIFY accountChanged)
  Q_PROPERTY(QString fileProcessingNotifications READ fileProcessingNotificationsText NOTIFY accountChanged)
  Q_PROPERTY(QStringList disabledDefaultSpraakChatbots READ disabledVoiceChatbotList NOTIFY accountChanged)
  Q_PROPERTY(QString additionalSystemPrompt READ additionalSystemPromptText NOTIFY accountChanged)
  Q_PROPERTY(QString languagePreference READ languagePreferenceText NOTIFY accountChanged)
  Q_PROPERTY(QString favoriteTextProvider READ favoriteTextProviderText NOTIFY accountChanged)
  Q_PROPERTY(QVariantList providerCards READ providerCardList NOTIFY accountChanged)
  Q_PROPERTY(bool integrationsLoaded READ integrationsLoaded NOTIFY integrationsChanged)
  Q_PROPERTY(bool hasMcpAccess READ hasMcpAccess NOTIFY integrationsChanged)
  Q_PROPERTY(QString pendingAuthorization READ pendingAuthorization NOTIFY authorizationChanged)
  // The connections tab's rows: the organisation's connectors and servers
  // and the user's own servers, each as a map the view shows as it comes.
  Q_PROPERTY(QVariantList organizationConnectors READ organizationConnectorList NOTIFY connectionsChanged)
  Q_PROPERTY(QVariantList organizationServers READ organizationServerList NOTIFY connectionsChanged)
  Q_PROPERTY(QVariantList personalServers READ personalServerList NOTIFY connectionsChanged)
  // The catalogue's remote MCP presets the store offers: {"id", "name",
  // "description", "serverTemplate"}.
  Q_PROPERTY(QVariantList catalogPresets READ catalogPresetList CONSTANT)
  Q_PROPERTY(QStringList toolExceptionProviders READ toolExceptionProviderList NOTIFY accountChanged)
  Q_PROPERTY(QVariantList drives READ driveList NOTIFY drivesChanged)
  Q_PROPERTY(bool drivesLoaded READ drivesLoaded NOTIFY drivesChanged)
  Q_PROPERTY(bool showsDrives READ showsDrives CONSTANT)

 public:
  using Models = std::function<std::vector<chatmodel::DesktopModel>(
      std::string_view kind, const std::optional<core::JSONValue>& config, const core::JSONValue& claims)>;

  struct Services {
    backend::Backend* backend = nullptr;
    // The text of a key in the interface language.
    std::function<std::string(std::string_view, const foundation::TextParams&)> text;
    // The interface language, and switching it: `switched` runs once the
    // language is in use (later, after the user's answer, when unsaved
    // edits ask first; never when the user stays).
    std::function<std::string()> language;
    std::function<void(std::string_view code, std::function<void()> switched)> setLanguage;
    // The tenant's configured models of a kind ("llm", "ttim", "ttsm").
    Models models;
    std::optional<chatmodel::NativeSettingsCatalog> catalog;
    // The edition: the school edition's own tools are listed in it only.
    foundation::DesktopBrand brand = foundation::currentDesktopBrand();
    // A backend function: its answer's data, or it throws (worker thread).
    std::function<core::JSONValue(const std::string&, const core::JSONValue&, std::stop_token)> call;
    // Opens an address in the user's browser (GUI thread).
    std::function<void(const std::string&)> openURL;
    // The clock of the sign-in's waits; none: the system's.
    std::function<bool(std::chrono::seconds, std::stop_token)> pause;
    std::function<std::chrono::system_clock::time_point()> now;
  };

  SettingsModel(app::session::SignedInContext context, Services services, QObject* parent = nullptr);
  ~SettingsModel() override;

  const app::session::SignedInContext& context() const { return context_; }
  const core::JSONValue& account() const { return account_; }
  QVariantMap accountMap() const;
  const std::optional<chatmodel::NativeSettingsCatalog>& catalog() const { return services_.catalog; }
  bool hasCatalog() const { return services_.catalog.has_value(); }

  QString notice() const { return notice_; }
  void setNotice(const QString& text);
  Q_INVOKABLE void clearNotice() { setNotice(QString()); }
  // Shows the text of a message key.
  void showNotice(std::string_view key) { setNotice(QString::fromStdString(text(key))); }
  bool saving() const { return saving_.active(); }

  // The two writers. `done` (optional) hears the outcome on the GUI thread.
  using Done = std::function<void(bool)>;
  // Merges top-level fields (plus "id") into the record, making it when
  // missing.
  void save(core::JSONValue fields, std::optional<std::string> message, foundation::TextParams params = {},
            Done done = {});
  // Replaces the named fields (dotted paths allowed) of the existing record.
  void update(core::JSONValue fields, std::string message, Done done = {});

  // Personal preferences.
  Q_INVOKABLE QString answerPreference(const QString& key) const;
  std::string additionalSystemPrompt() const;
  QString additionalSystemPromptText() const { return QString::fromStdString(additionalSystemPrompt()); }
  // Writes the four preferences (with `key` set to `value` when both are
  // given), the additional prompt (the stored one when none is given) and
  // the system prompt composed of both.
  void saveAnswerPreferences(std::optional<std::string> key, std::optional<std::string> value,
                             std::optional<std::string> additionalPrompt, std::string notice,
                             foundation::TextParams params = {}, Done done = {});
  // One preference chosen: the notice names it; `additionalPrompt` (a
  // string: the editor's text, saved or not) is stored with it, none keeps
  // the stored one.
  Q_INVOKABLE void choosePreference(const QString& key, const QString& value,
                                    const QVariant& additionalPrompt = QVariant());
  Q_INVOKABLE void saveAdditionalPrompt(const QString& prompt);
  Q_INVOKABLE void resetAnswerPreferences();
  Q_INVOKABLE void setLanguagePreference(const QString& code);
  std::string interfaceMode() const;
  QString interfaceModeText() const { return QString::fromStdString(interfaceMode()); }
  Q_INVOKABLE void setInterfaceMode(const QString& mode);
  bool voiceSupport() const;
  Q_INVOKABLE void setVoiceSupport(bool on);
  std::string fileProcessingNotifications() const;
  QString fileProcessingNotificationsText() const { return QString::fromStdString(fileProcessingNotifications()); }
  Q_INVOKABLE void setFileProcessingNotifications(const QString& value);
  std::vector<std::string> disabledDefaultSpraakChatbots() const;
  QStringList disabledVoiceChatbotList() const;
  Q_INVOKABLE void setDefaultSpraakChatbot(const QString& code, bool enabled);
  QString languagePreferenceText() const;

  // The chat models the tenant's model configuration offers the user, in
  // the catalogue's order.
  std::vector<chatmodel::DesktopModel> textModels() const;
  // AI providers offered by the tenant's model configuration.
  std::vector<ProviderCard> providerCards() const;
  QVariantList providerCardList() const;
  QString favoriteTextProviderText() const;
  Q_INVOKABLE void selectProvider(const QString& cardId);

  // Tool modes: catalogue defaults, then the tenant's policy, then the
  // user's exceptions; a tool hidden by an earlier layer stays hidden.
  chatmodel::ToolModes baseToolModes(std::string_view family) const;
  chatmodel::ToolModes providerFamilyModes(std::string_view providerOrModel) const;
  std::map<std::string, chatmodel::ToolModes, std::less<>> storedProviderToolSettings() const;
  void setToolMode(std::string_view tool, std::string_view mode, std::string_view family, Done done = {});
  void saveProviderToolSettings(const std::map<std::string, chatmodel::ToolModes, std::less<>>& families,
                                Done done = {});
  Q_INVOKABLE QVariantMap toolModes(const QString& family) const;
  Q_INVOKABLE void chooseToolMode(const QString& tool, const QString& mode, const QString& family);

  // The user's tool exceptions: tools whose mode the user set apart from
  // the organisation's (the base modes of a family).
  struct ToolException {
    std::string tool;
    std::string value;
    std::optional<std::string> environment;  // the base mode, when there is one
  };
  // The families of the provider cards, first appearance first.
  std::vector<std::string> toolProviderFamilies() const;
  QStringList toolExceptionProviderList() const;
  // Known tools only, none hidden, none equal to the base, none of the
  // assistant-and-workflow-only tools; sorted by shown name.
  std::vector<ToolException> toolExceptions(std::string_view family) const;
  // The family's native tools then the universal ones, without the hidden
  // ones and those that already have an exception.
  std::vector<std::string> availableExceptionTools(std::string_view family) const;
  std::string toolDisplayName(std::string_view tool) const;
  // A first exception: "auto" for a tool that is off by default, else off.
  void addToolException(std::string_view tool, std::string_view family, Done done = {});
  // For the view: rows {"tool", "name", "value", "environment"} and
  // {"tool", "name"}, and the label of a mode ("TOOLS.ON" and the like).
  Q_INVOKABLE QVariantList toolExceptionRows(const QString& family) const;
  Q_INVOKABLE QVariantList addableToolRows(const QString& family) const;
  Q_INVOKABLE QString toolStateLabel(const QString& mode) const;
  Q_INVOKABLE void addException(const QString& tool, const QString& family);
  // Drops the tool from the family's exceptions (the family's entry stays).
  Q_INVOKABLE void removeToolException(const QString& tool, const QString& family);
  // Drops the exceptions of every family.
  Q_INVOKABLE void resetToolExceptions();

  // Integrations: whether the tenant's limits (and the person record) let
  // this user use MCP servers and connectors. Read once on the worker.
  bool integrationsLoaded() const { return integrationsLoaded_; }
  bool hasMcpAccess() const { return hasMcpAccess_; }
  Q_INVOKABLE void loadIntegrations();
  // What an agent run connects: the remote MCP server entries and the
  // connector types (both empty without access).
  std::vector<core::JSONValue> agentServers() const;
  std::vector<std::string> agentConnectorTypes() const;

  // The browser sign-in of a connector provider (true) or an MCP server
  // (false), run as a guarded operation: its error shows as the notice, a
  // cancel shows nothing. `done` hears whether it completed and the start
  // answer's "server" map.
  void authorize(bool connector, core::JSONValue payload, std::function<void(bool, core::JSONValue)> done = {});
  // Signs in to a connector provider, then reads which providers hold a
  // sign-in.
  Q_INVOKABLE void connectProvider(const QString& provider, const QStringList& scopes);
  Q_INVOKABLE void cancelAuthorization() { cancelledAuthorization_ = true; setPending(std::nullopt); }
  QString pendingAuthorization() const { return pendingAuthorization_; }
  const std::set<std::string, std::less<>>& connectedProviders() const { return connectedProviders_; }

  // The connections: the organisation's connectors (the catalogue's, as
  // the tenant offers them) and remote servers, the user's own servers
  // (the user's "mcpServers" without local ones), the user's choices in
  // "mcpIntegrationPreferences".
  std::vector<chatmodel::NativeSettingsCatalog::Connector> organizationConnectors() const;
  std::vector<core::JSONValue> organizationServers() const;
  std::vector<core::JSONValue> accountServers() const;
  std::vector<core::JSONValue> personalServers() const;
  std::vector<std::string> enabledConnectorTypes() const;
  std::vector<std::string> enabledEnvironmentServerIDs() const;
  QVariantList organizationConnectorList() const;
  QVariantList organizationServerList() const;
  QVariantList personalServerList() const;
  QVariantList catalogPresetList() const;
  // Switches a connector on (after the provider's sign-in) or off (ending
  // the provider's connection when no other connector of it stays on).
  Q_INVOKABLE void setConnector(const QString& type, bool enabled);
  // Takes an organisation server or a personal server into use or out of
  // use; switching on a server that signs in with OAuth and is not
  // connected yet runs the sign-in first.
  Q_INVOKABLE void setOrganizationServer(const QString& id, bool enabled);
  Q_INVOKABLE void setPersonalServer(const QString& id, bool enabled);
  // Ends the server's sign-in at the backend and drops it from the list.
  Q_INVOKABLE void deleteServer(const QString& id);
  // Registers (or registers anew) a personal remote server from the form
  // {"name", "url", "authType", "secret", "apiKeyHeader", "description",
  // "editing": the edited server's id or empty}; `serverSaved` says
  // whether it was registered (a failed write of the entry afterwards shows
  // its own notice and still counts as saved).
  Q_INVOKABLE void savePersonalServer(const QVariantMap& form);
  // Adds the catalogue's remote preset of that id: signs in to the server
  // the backend makes for it ({"presetId"}) and stores the server map the
  // sign-in answers with. A refused map shows "MCP.STORE.ERROR".
  Q_INVOKABLE void connectPreset(const QString& presetId);

  // The user's external drive links (accounts/<uid>/externe-drive-koppelingen),
  // read once per load, oldest first. Rows: {"id", "title", "detail",
  // "icon", "active", "name"}.
  const std::vector<foundation::DriveLink>& drives() const { return drives_; }
  QVariantList driveList() const;
  bool drivesLoaded() const { return drivesLoaded_; }
  // Students have no drive section.
  bool showsDrives() const;
  // A failed load keeps the list it had and shows its notice; the list
  // counts as loaded either way.
  Q_INVOKABLE void loadDrives();
  // Each writes, shows its notice and reloads, whether it worked or not.
  Q_INVOKABLE void setDriveLinkActive(const QString& id, bool active);
  Q_INVOKABLE void deleteDriveLink(const QString& id);
  // The web companion's settings page, where links are made.
  Q_INVOKABLE void openDriveSettings();

  // Runs `job` on the model's worker thread (backend calls of other
  // settings operations, in the order posted).
  void postWork(std::function<void(std::stop_token)> job);

 signals:
  void accountChanged();
  void noticeChanged();
  void savingChanged();
  void integrationsChanged();
  void authorizationChanged();
  void connectionsChanged();
  void serverSaved(bool ok);
  void drivesChanged();

 private:
  void startListening();
  void apply(core::JSONValue data);
  void write(bool upsert, core::JSONValue fields, std::optional<std::string> message, foundation::TextParams params,
             Done done);
  void finishWrite(bool ok, const core::JSONValue& fields, const std::optional<std::string>& message,
                   const foundation::TextParams& params, const Done& done);
  // Writes and calls in flight: `saving` holds until the last one ends,
  // also when they overlap.
  void beginSaving();
  void endSaving();
  void setPending(const std::optional<std::string>& page);
  std::string text(std::string_view key, const foundation::TextParams& params = {}) const;
  std::optional<core::JSONValue> modelConfig() const;
  core::JSONValue integrationPreferences() const;
  // Which providers of the organisation's connectors hold a connection.
  void readConnectedProviders();
  void saveIntegrationPreference(const std::string& key, const std::vector<std::string>& values);
  // Runs a backend call on the worker; its error shows as the notice.
  void callThen(std::string name, core::JSONValue payload, std::function<void(const core::JSONValue&)> then);
  void signInServerThen(const core::JSONValue& entry, bool enabled, std::function<void()> then);
  // Writes the entry in its stored remote form after the kept entries:
  // the edited one, one of the same connector and a connector-less one of
  // the same name are dropped. An entry without a usable connector (or one
  // switched off or local) is refused with "MCP.STORE.ERROR".
  void storePersonalServer(core::JSONValue entry, const std::string& editedID);
  // Runs a drive write, then shows its notice and reloads the list.
  void changeDriveThen(std::function<void(backend::DocumentDatabase&, std::stop_token)> change, std::string okKey,
                       std::string errorKey);

  app::session::SignedInContext context_;
  Services services_;
  core::JSONValue account_ = core::JSONValue::object();
  QString notice_;
  app::InFlight saving_;
  bool integrationsLoaded_ = false;
  bool integrationsLoading_ = false;
  bool hasMcpAccess_ = false;
  QString pendingAuthorization_;
  std::atomic<bool> cancelledAuthorization_{false};
  std::set<std::string, std::less<>> connectedProviders_;
  std::vector<foundation::DriveLink> drives_;
  bool drivesLoaded_ = false;
  std::unique_ptr<workspace::WorkerQueue> worker_;
  // The browser sign-ins wait here, so the writes do not wait behind them.
  std::unique_ptr<workspace::WorkerQueue> signIns_;
  backend::ListenerRegistration listener_;
};

// The process-wide table of settings models, one per uid and tenant. A
// model, once made, lives as long as the table (the application): signing
// out, switching tenant or the viewed role keeps it and its listener.
class SettingsModels {
 public:
  using Factory = std::function<SettingsModel::Services()>;
  explicit SettingsModels(Factory services) : services_(std::move(services)) {}

  // The model of the context's uid and tenant; made on first use with the
  // first context asked for.
  SettingsModel& shared(const app::session::SignedInContext& context);
  std::size_t size() const { return models_.size(); }

 private:
  Factory services_;
  std::map<std::string, std::unique_ptr<SettingsModel>, std::less<>> models_;
};

}  // namespace corvane::settings
