/*
 * Keeps an editable working copy of the tools policy, made of provider tool states, enabled
 * connectors and server entries, and turns it into lists for the view. A load job fills the copy,
 * setters change it and mark it unsaved, and saving() hands a snapshot of it to the write. The
 * server editor works on a separate entry that joins the list only through handBack(), after a
 * rename or a finished registration. The list getters return nothing until the catalogue is
 * loaded. Setters on the working copy check canEdit(), which is false while loading, saving or
 * registering.
 */
#include "admin/policy/tools_screen_model.h"

#include "chatmodel/catalog_resources.h"

#include <QFile>
#include <QUuid>
#include <QVariantMap>

#include <algorithm>
#include <utility>

#include "admin/model/native_admin_model.h"
#include "admin/policy/ai_policy_operations.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_texts.h"
#include "chatmodel/integration_rules.h"
#include "corvane/foundation/mcp_server_entries.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {

// Reads leniently: a missing or non-array member gives an empty list, and entries that are not
// strings are skipped. The setters write this filtered list back, so such entries vanish with the
// first connector change.
std::vector<std::string> enabledConnectors(const JSONValue& connectors) {
  std::vector<std::string> out;
  if (const auto* list = connectors.member("enabledConnectors"); list && list->isArray())
    for (const auto& entry : *list->arrayValue())
      if (entry.isString()) out.push_back(*entry.stringValue());
  return out;
}

// A tool's name; a tool without a name of its own shows its key.
std::string toolLabel(const AdminTexts& texts, const std::string& tool) {
  // A lookup that returns the key itself is taken to mean that no text exists. A tool "x" is
  // looked up as "TOOLS.NAMES.x", and if exactly that comes back the label is "x".
  const std::string key = "TOOLS.NAMES." + tool;
  std::string label = texts.text(key);
  return label == key ? tool : label;
}

bool isAssistantsOnlyTool(const NativeAdminToolsCatalog& catalog, const std::string& tool) {
  // The list is optional in the catalogue; without it no tool counts as restricted.
  const auto& only = catalog.assistantWorkflowOnlyTools;
  return only && std::find(only->begin(), only->end(), tool) != only->end();
}

// Carries the result of the load job to its completion callback in one piece, so the members are
// replaced together or, on failure, not at all.
struct LoadedTools {
  NativeAiPolicyTarget target;
  NativeAdminToolsCatalog catalog;
};

}  // namespace

ToolsScreenModel::ToolsScreenModel(NativeAdminModel& model, const AdminTexts& texts, QObject* parent)
    : PolicySettingsScreenModel(model, texts, parent) {
  // The call resolves to this class's own load() even though it is virtual, because the base is
  // already constructed and the class is final.
  load();
}

ToolsScreenModel::~ToolsScreenModel() { clearSecret(); }

void ToolsScreenModel::clearSecret() {
  // The characters are overwritten before clear(), which only sets the length to zero and may
  // leave the old text in the buffer.
  std::fill(secret_.begin(), secret_.end(), '\0');
  secret_.clear();
}

// Because canEdit() depends on this, a running registration also blocks changes to the list and
// the opening of another editor, so the entry under registration stays the one being edited.
bool ToolsScreenModel::busy() const { return PolicySettingsScreenModel::busy() || registering_; }

bool ToolsScreenModel::canEdit() const {
  // The flag must be present and true; a target without it compares as nullopt and stays
  // read-only.
  return target_ && target_->data.flag("_nativeCanWriteModels") == std::optional<bool>(true) && !loading_ && !busy();
}

bool ToolsScreenModel::canSave() const {
  // The limit is inclusive: 100 entries can be saved, while a loaded list of 101 stays unsavable
  // until one is deleted.
  if (!canEdit() || !unsaved_.dirty() || !catalog_ || servers_.size() > 100) return false;
  // Entries with the "stdio" transport are exempt. Every other one, including one with no
  // transport at all, must normalize as a remote server, or the whole save is held back.
  for (const auto& server : servers_)
    if (server.string("transport") != std::optional<std::string>("stdio") &&
        !foundation::normalizedRemoteMcpServer(server))
      return false;
  // All providers are checked, not just the one selected, since a save writes the settings of all
  // of them.
  for (const auto& provider : catalog_->providers)
    if (!providerToolSettingsAreValid(provider, settings_, *catalog_)) return false;
  return true;
}

void ToolsScreenModel::load() {
  if (!startLoad()) return;
  // The first callback only builds a LoadedTools value and throws on any failure. Members are
  // changed in the second, so a failed load leaves the previous working copy in place.
  jobs_.run(
      this,
      [this](std::stop_token stop) {
        QFile file(QStringLiteral(":/Corvane/AdminPolicy/NativeToolsDefaults.json"));
        if (!file.open(QIODevice::ReadOnly)) throw unavailable("the tools catalogue is missing");
        const QByteArray bytes = file.readAll();
        auto catalog = NativeAdminToolsCatalog::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        if (!catalog) throw unavailable("the tools catalogue cannot be read");
        const auto& users = chatmodel::sharedSettingsCatalog();
        if (!users) throw unavailable("the settings catalogue cannot be read");
        // The connector list is taken from the shared settings catalogue before the result is
        // handed over, so every later check against catalog_->connectors sees that list.
        catalog->useConnectorsOf(*users);
        return LoadedTools{model_.canWriteModels(stop), std::move(*catalog)};
      },
      [this](LoadedTools loaded) {
        // This refers into loaded.target, as do the connector and server pointers below. The
        // target may therefore be moved away only in the last step, after everything has been
        // copied out of it.
        const auto& data = loaded.target.data;
        // Stored settings are completed from the catalogue, so a tenant with no settings yet
        // starts from an empty object filled with defaults.
        settings_ = providerToolSettingsWithDefaults(
            data.member("providerToolSettings") ? *data.member("providerToolSettings") : JSONValue::object(),
            loaded.catalog);
        const auto* connectors = data.member("mcpConnectors");
        // A missing or malformed value becomes an object with an empty list, which gives the
        // setters an object to write into.
        connectors_ = connectors && connectors->isObject()
                          ? *connectors
                          : JSONValue::object({{"enabledConnectors", JSONValue::array()}});
        // Cleared first because load() can run again; otherwise a reload would append the same
        // servers a second time.
        servers_.clear();
        if (const auto* servers = data.member("mcpServers"); servers && servers->isArray())
          for (const auto& entry : *servers->arrayValue())
            if (entry.isObject()) servers_.push_back(entry);
        // Only an empty selection is filled, so a reload keeps the provider the user was looking
        // at. It has to happen before the catalogue is moved out on the next line.
        if (provider_.isEmpty() && !loaded.catalog.providers.empty()) provider_ = toQString(loaded.catalog.providers.front());
        catalog_ = std::move(loaded.catalog);
        loadEnded(std::move(loaded.target));
      },
      [this](std::exception_ptr error) { loadFailed(error); });
}

std::vector<std::string> ToolsScreenModel::availableTypes(const std::vector<std::string>& types) const {
  // Google's connectors only for a tenant with a Google Workspace domain.
  return chatmodel::filterGoogleConnectors(types, target_ ? std::optional<JSONValue>(target_->data) : std::nullopt);
}

QVariantList ToolsScreenModel::suites() const {
  QVariantList out;
  if (!catalog_) return out;
  const auto enabled = enabledConnectors(connectors_);
  for (const auto& suite : catalog_->suites) {
    const auto available = availableTypes(suite.connectorTypes);
    // all_of is true for an empty range, so the emptiness test keeps a suite with no available
    // type from showing as on. With types A and B where B is filtered out, the suite is on as soon
    // as A is enabled.
    const bool on = !available.empty() && std::all_of(available.begin(), available.end(), [&](const std::string& type) {
      return std::find(enabled.begin(), enabled.end(), type) != enabled.end();
    });
    out.push_back(QVariantMap{
        {"id", toQString(suite.id)}, {"name", toQString(suite.name)}, {"enabled", on}, {"available", !available.empty()}});
  }
  return out;
}

QVariantList ToolsScreenModel::connectors() const {
  QVariantList out;
  if (!catalog_) return out;
  const auto enabled = enabledConnectors(connectors_);
  for (const auto& connector : catalog_->connectors) {
    const bool on = std::find(enabled.begin(), enabled.end(), connector.type) != enabled.end();
    // The Microsoft write actions listed under this connector, changeable
    // while it is on.
    QVariantList actions;
    for (const auto& action : catalog_->microsoftWriteActions) {
      const auto owner = catalog_->microsoftActionConnectors.find(action);
      // An action with no owning connector in the map is listed nowhere, and
      // setWriteActionEnabled() refuses it as well.
      if (owner == catalog_->microsoftActionConnectors.end() || owner->second != connector.type) continue;
      actions.push_back(QVariantMap{{"key", toQString(action)},
                                    {"label", toQString(texts_.text("MICROSOFT_WRITE." + action))},
                                    {"enabled", microsoftWriteActionAllowed(connectors_, action)},
                                    {"changeable", on}});
    }
    out.push_back(QVariantMap{{"type", toQString(connector.type)},
                              {"name", toQString(connector.displayName)},
                              {"description", toQString(connector.description)},
                              {"enabled", on},
                              {"available", !availableTypes({connector.type}).empty()},
                              {"actions", actions}});
  }
  return out;
}

QVariantList ToolsScreenModel::servers() const {
  QVariantList out;
  for (const auto& server : servers_) {
    const bool local = server.string("transport") == std::optional<std::string>("stdio");
    // Missing fields get display defaults: the record id stands in for the name, "http" for the
    // transport, and an absent enabled flag counts as on. The stored entry itself is not changed.
    out.push_back(QVariantMap{{"id", toQString(foundation::connectorRecordID(server))},
                              {"name", toQString(server.string("name").value_or(foundation::connectorRecordID(server)))},
                              {"transport", toQString(server.string("transport").value_or("http"))},
                              {"enabled", server.flag("enabled").value_or(true)},
                              {"local", local}});
  }
  return out;
}

QStringList ToolsScreenModel::providers() const {
  QStringList out;
  if (catalog_)
    for (const auto& provider : catalog_->providers) out << toQString(provider);
  return out;
}

QStringList ToolsScreenModel::providerLabels() const {
  QStringList out;
  if (catalog_)
    for (const auto& provider : catalog_->providers) out << toQString(texts_.text("TOOLS.PROVIDERS." + provider));
  return out;
}

void ToolsScreenModel::setProvider(const QString& provider) {
  // Before the catalogue is loaded providers() is empty, so every selection is refused. No edit
  // right is needed here, because the selection is only a view choice and does not mark anything
  // unsaved.
  if (!providers().contains(provider) || provider == provider_) return;
  provider_ = provider;
  Q_EMIT changed();
}

QVariantList ToolsScreenModel::tools() const {
  QVariantList out;
  if (!catalog_) return out;
  const std::string provider = provider_.toStdString();
  // Null when the settings hold nothing for this provider; each tool then shows "auto", the same
  // as a tool with no state of its own.
  const auto* states = settings_.member(provider);
  for (const auto& tool : catalog_->toolsOf(provider))
    out.push_back(QVariantMap{{"key", toQString(tool)},
                              {"label", toQString(toolLabel(texts_, tool))},
                              {"assistantsOnly", isAssistantsOnlyTool(*catalog_, tool)},
                              {"state", toQString(states ? states->string(tool).value_or("auto") : std::string("auto"))}});
  return out;
}

QString ToolsScreenModel::assistantsOnlyNote() const {
  if (!catalog_) return {};
  std::string joined;
  for (const auto& tool : catalog_->toolsOf(provider_.toStdString())) {
    if (!isAssistantsOnlyTool(*catalog_, tool)) continue;
    if (!joined.empty()) joined += ", ";
    joined += toolLabel(texts_, tool);
  }
  if (joined.empty()) return {};
  return toQString(texts_.text("TOOLS.ASSISTANT_WORKFLOW_ONLY", {{"tools", joined}}));
}

void ToolsScreenModel::setConnectorEnabled(const QString& type, bool enabled) {
  if (!canEdit() || !catalog_) return;
  const std::string key = type.toStdString();
  if (std::none_of(catalog_->connectors.begin(), catalog_->connectors.end(),
                   [&](const auto& connector) { return connector.type == key; }))
    return;
  // Availability is required only for switching on. A connector that is enabled but no longer
  // available can still be switched off.
  if (enabled && availableTypes({key}).empty()) return;
  auto list = enabledConnectors(connectors_);
  const bool present = std::find(list.begin(), list.end(), key) != list.end();
  if (present == enabled) return;
  // Switching off erases every occurrence of the key, so duplicates in stored data cannot leave
  // the connector on.
  if (enabled) list.push_back(key);
  else std::erase(list, key);
  connectors_["enabledConnectors"] = JSONValue(list);
  unsaved_.change();
  Q_EMIT changed();
}

void ToolsScreenModel::setSuiteEnabled(const QString& id, bool enabled) {
  if (!canEdit() || !catalog_) return;
  const auto suite = std::find_if(catalog_->suites.begin(), catalog_->suites.end(),
                                  [&](const auto& s) { return s.id == id.toStdString(); });
  if (suite == catalog_->suites.end()) return;
  const auto available = availableTypes(suite->connectorTypes);
  if (available.empty()) return;
  // Only the available types are passed on, so a suite switch does not turn on a connector that
  // the tenant cannot use.
  connectors_["enabledConnectors"] = JSONValue(withSuiteConnectors(enabledConnectors(connectors_), available, enabled));
  unsaved_.change();
  Q_EMIT changed();
}

void ToolsScreenModel::setWriteActionEnabled(const QString& action, bool enabled) {
  if (!canEdit() || !catalog_) return;
  const std::string key = action.toStdString();
  const auto owner = catalog_->microsoftActionConnectors.find(key);
  if (owner == catalog_->microsoftActionConnectors.end() ||
      std::find(catalog_->microsoftWriteActions.begin(), catalog_->microsoftWriteActions.end(), key) ==
          catalog_->microsoftWriteActions.end())
    return;
  // Only while its connector is on.
  const auto enabledList = enabledConnectors(connectors_);
  // The same condition drives "changeable" in connectors(); it is checked again here because the
  // method can be invoked directly.
  if (std::find(enabledList.begin(), enabledList.end(), owner->second) == enabledList.end()) return;
  connectors_ = withMicrosoftWriteAction(connectors_, key, enabled);
  unsaved_.change();
  Q_EMIT changed();
}

void ToolsScreenModel::setServerEnabled(const QString& id, bool enabled) {
  if (!canEdit()) return;
  // The loop does not stop at the first match, so entries sharing an id change together. An absent
  // flag counts as on: switching such an entry off writes false, while switching it on leaves it
  // untouched.
  for (auto& server : servers_)
    if (toQString(foundation::connectorRecordID(server)) == id && server.flag("enabled").value_or(true) != enabled) {
      server["enabled"] = enabled;
      unsaved_.change();
    }
  Q_EMIT changed();
}

void ToolsScreenModel::askRemoveServer(const QString& id) {
  if (!canEdit()) return;
  deleting_ = id.toStdString();
  Q_EMIT changed();
}

void ToolsScreenModel::confirmRemoveServer() {
  if (!deleting_) return;
  // The id is taken out and the question closed in one step, before canEdit() is asked. If editing
  // has become impossible meanwhile, the question still disappears and nothing is deleted.
  const std::string id = *std::exchange(deleting_, std::nullopt);
  if (canEdit()) {
    std::erase_if(servers_, [&](const JSONValue& server) { return foundation::connectorRecordID(server) == id; });
    unsaved_.change();
  }
  Q_EMIT changed();
}

void ToolsScreenModel::cancelRemoveServer() {
  deleting_.reset();
  Q_EMIT changed();
}

void ToolsScreenModel::setToolState(const QString& tool, const QString& state) {
  if (!canEdit() || !catalog_) return;
  // The change is computed on a copy and compared with the current settings, so picking the state
  // a tool already has does not mark the screen unsaved.
  const JSONValue next =
      settingProviderToolState(settings_, provider_.toStdString(), tool.toStdString(), state.toStdString(), *catalog_);
  if (next == settings_) return;
  settings_ = next;
  unsaved_.change();
  Q_EMIT changed();
}

void ToolsScreenModel::askReset() {
  if (!canEdit()) return;
  resetAsked_ = true;
  Q_EMIT changed();
}

void ToolsScreenModel::confirmReset() {
  resetAsked_ = false;
  // Editing may have been switched off since the question was asked, so it is checked again. The
  // catalogue and the selected provider are kept.
  if (canEdit() && catalog_) {
    settings_ = catalog_->defaultSettings();
    connectors_ = JSONValue::object({{"enabledConnectors", JSONValue::array()}});
    servers_.clear();
    unsaved_.change();
  }
  Q_EMIT changed();
}

void ToolsScreenModel::cancelReset() {
  resetAsked_ = false;
  Q_EMIT changed();
}

// One entry is about to be added, so 99 existing ones are the most allowed; the result is 100,
// which canSave() still accepts.
bool ToolsScreenModel::canAddServer() const { return canEdit() && servers_.size() <= 99; }

bool ToolsScreenModel::remoteUrlRequired() const {
  // Applies the same test as canSave(), so the hint shows exactly when a remote entry is what
  // holds the save back.
  return std::any_of(servers_.begin(), servers_.end(), [](const JSONValue& server) {
    return server.string("transport") != std::optional<std::string>("stdio") &&
           !foundation::normalizedRemoteMcpServer(server);
  });
}

QVariantList ToolsScreenModel::presets() const {
  QVariantList out;
  if (catalog_)
    for (const auto& preset : catalog_->presets)
      out.push_back(QVariantMap{{"id", toQString(preset.id)}, {"name", toQString(preset.name)}});
  return out;
}

void ToolsScreenModel::openEditor(std::string id, JSONValue entry) {
  // Wiped first so that a secret typed for one server is never sent with another.
  clearSecret();
  // The fields must be derived before the entry is moved into editData_. The entry is the editor's
  // own copy, so the list stays as it was until handBack().
  fields_ = mcpEditorFields(entry);
  editId_ = std::move(id);
  editData_ = std::move(entry);
  addInvalid_ = false;
  model_.setError(std::nullopt);
  model_.setNotice(std::nullopt);
  Q_EMIT changed();
}

void ToolsScreenModel::openAddServer() {
  if (!canAddServer()) return;
  // A fresh id matches no row in the list, which makes handBack() append the new entry instead of
  // replacing one.
  openEditor(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(), JSONValue::object());
}

void ToolsScreenModel::openPreset(const QString& id) {
  if (!canAddServer() || !catalog_) return;
  const std::string key = id.toStdString();
  for (const auto& preset : catalog_->presets)
    if (preset.id == key) {
      openEditor(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(), presetMcpServer(preset));
      return;
    }
}

void ToolsScreenModel::openEditServer(const QString& id) {
  if (!canEdit()) return;
  const std::string key = id.toStdString();
  // Only remote entries open; a "stdio" row is ignored. The list element is copied into the
  // by-value parameter, so editing does not touch it.
  for (const auto& server : servers_)
    if (foundation::connectorRecordID(server) == key &&
        server.string("transport") != std::optional<std::string>("stdio")) {
      openEditor(key, server);
      return;
    }
}

void ToolsScreenModel::closeEditor() {
  // Emits no signal; callers do that once their own changes are complete. The registering flag is
  // left alone, since a job may still be running when the screen is left.
  clearSecret();
  editId_.reset();
  editData_ = JSONValue::object();
  fields_ = McpEditorFields{};
  addInvalid_ = false;
}

void ToolsScreenModel::cancelAddServer() {
  // A running registration needs the open editor to place its result, so cancelling is ignored
  // until it has ended.
  if (registering_) return;
  closeEditor();
  Q_EMIT changed();
}

void ToolsScreenModel::setSecret(const QString& secret) {
  const bool before = !secret_.empty();
  secret_ = secret.toStdString();
  // Other properties depend only on whether a secret exists, not on its text. Typing three
  // characters into the empty field therefore signals once, on the first.
  if (before != !secret_.empty()) Q_EMIT changed();
}

McpEditorFields ToolsScreenModel::typedFields() const {
  // The editor rules receive a copy that says whether a secret was typed, never the secret itself.
  McpEditorFields fields = fields_;
  fields.secretTyped = !secret_.empty();
  return fields;
}

// Shared by all text setters through a pointer to member. Setting an equal value is silent, which
// keeps a two-way binding from signalling in circles.
void ToolsScreenModel::setServerField(std::string McpEditorFields::*field, const QString& text) {
  const std::string value = text.toStdString();
  if (value == fields_.*field) return;
  fields_.*field = value;
  Q_EMIT changed();
}

void ToolsScreenModel::setServerName(const QString& name) { setServerField(&McpEditorFields::name, name); }

void ToolsScreenModel::setServerUrl(const QString& url) { setServerField(&McpEditorFields::endpoint, url); }

void ToolsScreenModel::setServerAuth(const QString& auth) { setServerField(&McpEditorFields::auth, auth); }

void ToolsScreenModel::setServerHeader(const QString& header) { setServerField(&McpEditorFields::header, header); }

void ToolsScreenModel::setServerScopes(const QString& scopes) { setServerField(&McpEditorFields::scopes, scopes); }

bool ToolsScreenModel::canSaveServer() const {
  return editId_ && !busy() && mcpEditorCanSave(editData_, typedFields());
}

void ToolsScreenModel::handBack(JSONValue entry) {
  // Requires an open editor, since editId_ is read unchecked. The id is copied because
  // closeEditor() resets it.
  const std::string id = *editId_;
  auto found = std::find_if(servers_.begin(), servers_.end(),
                            [&](const JSONValue& server) { return foundation::connectorRecordID(server) == id; });
  if (found != servers_.end()) *found = std::move(entry);
  else servers_.push_back(std::move(entry));
  unsaved_.change();
  closeEditor();
}

void ToolsScreenModel::saveServer() {
  if (!editId_) return;
  const McpEditorFields fields = typedFields();
  // A change that keeps the existing registration is handled locally without a job or a secret. If
  // no renamed entry comes back, control falls through to a full registration.
  if (mcpEditorKeepsRegistration(editData_, fields)) {
    if (auto renamed = renamedMcpServer(editData_, fields.name)) {
      handBack(std::move(*renamed));
      Q_EMIT changed();
      return;
    }
  }
  const std::string type = fields.auth;
  const std::string trimmedName = QString::fromStdString(fields.name).trimmed().toStdString();
  const std::string address = QString::fromStdString(fields.endpoint).trimmed().toStdString();
  const bool needsSecret = type == "bearer" || type == "api-key";
  // Repeats the conditions instead of relying on canSaveServer(), as the method can be invoked
  // directly. Name and address are judged after trimming, so a name of only spaces is refused, and
  // an auth type outside the four known ones is too.
  if (busy() || trimmedName.empty() || !isAcceptableMcpAddress(address) ||
      (type != "none" && type != "oauth" && !needsSecret) || (needsSecret && secret_.empty())) {
    addInvalid_ = true;
    Q_EMIT changed();
    return;
  }
  std::vector<std::string> scopeList = alertKeywords(fields.scopes);
  const std::string connectorId = mcpEditorConnectorId(editData_, *editId_);
  // Only the "bearer" and "api-key" types send their secret. It leaves this
  // object with the job; a failed registration keeps it in the field for
  // another try, a successful one clears it.
  std::string secret = needsSecret ? secret_ : std::string();
  // Shared by both callbacks: the job writes the registered entry into it and the completion reads
  // it. It stays empty if the job ends before registration returns.
  auto entry = std::make_shared<std::optional<JSONValue>>();
  const bool started = startFramed(
      jobs_, this, model_,
      [entry, connectorId, trimmedName, address, type, scopeList, header = fields.header,
       secret = std::move(secret)](NativeAdminModel& model, std::stop_token stop) mutable {
        // The destructor runs on a normal return and when the registration throws, so the job's
        // copy is overwritten either way. The lambda is mutable because this changes a captured
        // value.
        struct Wipe {
          std::string& text;
          ~Wipe() { std::fill(text.begin(), text.end(), '\0'); }
        } wipe{secret};
        *entry = registerRemoteMcpServer(model, connectorId, trimmedName, address, type, scopeList,
                                         QString::fromStdString(header).trimmed().toStdString(), secret, stop);
      },
      [this, entry](bool completed) {
        registering_ = false;
        // The editor can have been closed by leaving() while the job ran; its result then has no
        // place to go and is dropped. On failure the typed fields stay for another try.
        if (!completed || !*entry || !editId_) {
          addInvalid_ = true;
          Q_EMIT changed();
          return;
        }
        // The argument is built from editData_ before handBack() runs, which matters because
        // handBack() ends by resetting editData_ and wiping the secret.
        handBack(registeredMcpServer(std::move(**entry), editData_));
        Q_EMIT changed();
      });
  if (!started) {
    addInvalid_ = true;
    Q_EMIT changed();
    return;
  }
  // Set only for a job that was accepted. The completion must run after this line, as it sets the
  // flag back to false; an earlier call would leave busy() true for good.
  registering_ = true;
  Q_EMIT changed();
}

std::function<void(NativeAdminModel&, std::stop_token)> ToolsScreenModel::saving() const {
  // Everything is captured by value, so the write works on the state at the moment of saving,
  // whatever happens to the members later. A loaded target is required, which canSave() ensures
  // through canEdit().
  return [target = *target_, settings = settings_, connectors = connectors_, servers = servers_](
             NativeAdminModel& model, std::stop_token stop) {
    saveToolsSettings(model, target, settings, connectors, servers, stop);
  };
}

}  // namespace corvane::app::admin
