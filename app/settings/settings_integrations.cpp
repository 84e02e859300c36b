// The connections of the signed-in user: the organisation's connectors and
// remote servers, the user's own remote servers, and the operations of the
// connections tab over them (sign-in, switching, saving, deleting).
#include <algorithm>
#include <set>

#include "chatmodel/integration_rules.h"
#include "corvane/backend/document_value.h"
#include "corvane/foundation/local_handlers.h"
#include "settings/settings_model.h"
#include "settings/settings_rules.h"
#include "ui/gui_tasks.h"
#include "workspace/background_work.h"

namespace corvane::settings {

using core::JSONValue;

namespace {

// A null pointer or a value that is no array gives an empty list, and entries that are no strings
// are skipped, so callers need not check the shape of what an account document or a backend answer
// holds.
std::vector<std::string> textList(const JSONValue* list) {
  std::vector<std::string> out;
  if (list == nullptr || !list->isArray()) return out;
  for (const JSONValue& entry : *list->arrayValue())
    if (entry.isString()) out.push_back(*entry.stringValue());
  return out;
}

// Keeps the order and any duplicates. No values give an empty array rather than a missing one, so
// a choice that was cleared is written as cleared.
JSONValue textArray(const std::vector<std::string>& values) {
  JSONValue list = JSONValue::array();
  for (const std::string& value : values) list.mutableArray()->push_back(JSONValue(value));
  return list;
}

// An entry without a "transport" compares unequal here and so counts as remote.
bool isStdio(const JSONValue& entry) { return entry.string("transport") == std::optional<std::string>("stdio"); }

// Strips blanks, tabs and line ends at both ends and leaves inner ones alone: for " a b\n" begin
// is 1 and the last kept character is at 3, so 3 - 1 + 1 = 3 characters, "a b", are returned. Text
// of nothing but these characters gives an empty string.
std::string trimmedText(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1));
}

// The row of a server as its own entry describes it. "enabled" needs a connector as well as the
// entry's switch, so an entry without a "connectorId" shows as off whatever its switch says.
QVariantMap serverRow(const JSONValue& entry) {
  const bool hasConnector = entry.string("connectorId").has_value();
  const std::string description = entry.string("description").value_or("");
  return {{"id", QString::fromStdString(serverEntryID(entry))},
          {"name", QString::fromStdString(entry.string("name").value_or(""))},
          {"description", QString::fromStdString(description)},
          {"url", QString::fromStdString(entry.string("url").value_or(""))},
          {"authType", QString::fromStdString(entry.string("authType").value_or("none"))},
          {"apiKeyHeader", QString::fromStdString(entry.string("apiKeyHeader").value_or(""))},
          {"hasConnector", hasConnector},
          {"enabled", hasConnector && !serverSwitchedOff(entry)}};
}

}  // namespace

// Gives an object even where the account holds nothing usable under this name, so callers can look
// up or set members at once. It is a copy: changing it alters nothing until it is saved.
JSONValue SettingsModel::integrationPreferences() const {
  const JSONValue* prefs = account_.member("mcpIntegrationPreferences");
  return prefs != nullptr && prefs->isObject() ? *prefs : JSONValue::object();
}

std::vector<std::string> SettingsModel::enabledConnectorTypes() const {
  // Held in a local because member() gives a pointer, which must stay valid while textList reads
  // through it.
  const JSONValue prefs = integrationPreferences();
  return textList(prefs.member("enabledConnectors"));
}

std::vector<std::string> SettingsModel::enabledEnvironmentServerIDs() const {
  const JSONValue prefs = integrationPreferences();
  return textList(prefs.member("enabledEnvironmentMcpServerIds"));
}

// The connectors follow the order of the offered types, not that of the catalogue. A type the
// catalogue doesn't describe is dropped, and without a catalogue the list is empty.
std::vector<chatmodel::NativeSettingsCatalog::Connector> SettingsModel::organizationConnectors() const {
  std::vector<chatmodel::NativeSettingsCatalog::Connector> out;
  if (!services_.catalog) return out;
  for (const std::string& type :
       offeredConnectorTypes(backend::documentDataToJSON(context_.session.tenant), services_.catalog, hasMcpAccess_))
    for (const auto& connector : services_.catalog->connectors)
      if (connector.type == type) {
        out.push_back(connector);
        // The first catalogue entry of a type wins, so an offered type adds at most one connector.
        break;
      }
  return out;
}

// The servers the organisation offers: entries it hasn't switched off, that have a connector and
// aren't stdio. Whether the user chose one is a separate matter, kept in the preferences and read
// by organizationServerList.
std::vector<JSONValue> SettingsModel::organizationServers() const {
  std::vector<JSONValue> out;
  if (!hasMcpAccess_) return out;
  const JSONValue tenant = backend::documentDataToJSON(context_.session.tenant);
  if (const JSONValue* list = tenant.member("mcpServers"); list != nullptr && list->isArray())
    for (const JSONValue& entry : *list->arrayValue())
      if (entry.isObject() && !serverSwitchedOff(entry) && entry.string("connectorId") && !isStdio(entry))
        out.push_back(entry);
  return out;
}

// Includes the stdio entries that personalServers leaves out. Code that writes "mcpServers" back
// must start from this list, since the save carries the whole array and an entry left out of it
// would be lost.
std::vector<JSONValue> SettingsModel::accountServers() const {
  std::vector<JSONValue> out;
  if (const JSONValue* list = account_.member("mcpServers"); list != nullptr && list->isArray())
    for (const JSONValue& entry : *list->arrayValue())
      if (entry.isObject()) out.push_back(entry);
  return out;
}

std::vector<JSONValue> SettingsModel::personalServers() const {
  std::vector<JSONValue> out;
  // accountServers returns fresh copies, so moving entries out of them leaves the account document
  // untouched.
  for (JSONValue& entry : accountServers())
    if (!isStdio(entry)) out.push_back(std::move(entry));
  return out;
}

QVariantList SettingsModel::organizationConnectorList() const {
  QVariantList list;
  // The user's choice and the sign-in are held apart: the preferences say what is on,
  // connectedProviders_ says what is signed in. A connector that is on while its provider isn't
  // connected gets "needsReconnect"; one that is off never does.
  const auto enabled = enabledConnectorTypes();
  for (const auto& connector : organizationConnectors()) {
    const bool on = std::find(enabled.begin(), enabled.end(), connector.type) != enabled.end();
    // The connection belongs to the provider, so connectors sharing one show as connected or not
    // together.
    const bool connected = connectedProviders_.count(connector.oauthProvider) > 0;
    list.append(QVariantMap{{"type", QString::fromStdString(connector.type)},
                            {"displayName", QString::fromStdString(connector.displayName)},
                            {"description", QString::fromStdString(connector.description)},
                            {"oauthProvider", QString::fromStdString(connector.oauthProvider)},
                            {"icon", connector.oauthProvider == "Microsoft" ? "building.columns" : "globe"},
                            {"enabled", on},
                            {"connected", connected},
                            {"needsReconnect", on && !connected}});
  }
  return list;
}

QVariantList SettingsModel::organizationServerList() const {
  QVariantList list;
  const auto chosen = enabledEnvironmentServerIDs();
  for (const JSONValue& entry : organizationServers()) {
    QVariantMap row = serverRow(entry);
    // Overwrites what serverRow put there: that value came from the organisation's entry, while
    // the switch in this list shows whether the user chose the server.
    row["enabled"] = std::find(chosen.begin(), chosen.end(), serverEntryID(entry)) != chosen.end();
    list.append(row);
  }
  return list;
}

QVariantList SettingsModel::personalServerList() const {
  QVariantList list;
  for (const JSONValue& entry : personalServers()) list.append(serverRow(entry));
  return list;
}

QVariantList SettingsModel::catalogPresetList() const {
  QVariantList list;
  if (!services_.catalog) return list;
  // An absent template field becomes an invalid QVariant, which keeps "not given" apart from an
  // empty text.
  const auto text = [](const std::optional<std::string>& value) {
    return value ? QVariant(QString::fromStdString(*value)) : QVariant();
  };
  for (const auto& preset : services_.catalog->presets) {
    QVariantMap row{{"id", QString::fromStdString(preset.id)},
                    {"name", QString::fromStdString(preset.name)},
                    {"description", QString::fromStdString(preset.description)}};
    // A preset without a template gets no "serverTemplate" key at all, so its presence tells the
    // two kinds of preset apart.
    if (preset.serverTemplate)
      row["serverTemplate"] = QVariantMap{{"name", text(preset.serverTemplate->name)},
                                          {"description", text(preset.serverTemplate->description)},
                                          {"url", text(preset.serverTemplate->url)},
                                          {"authType", text(preset.serverTemplate->authType)}};
    list.append(row);
  }
  return list;
}

// Runs one backend call on the worker and hands its answer to `then` back on this object's thread.
// `then` runs only after a call that succeeded; a failure ends in a notice and the chain stops
// there, so steps that must not follow a failed call belong inside `then`.
void SettingsModel::callThen(std::string name, JSONValue payload, std::function<void(const JSONValue&)> then) {
  beginSaving();
  // The call function is copied into the task, so the worker doesn't read services_ from its own
  // thread. The lambda is mutable so that `then` can be moved on into the queued step rather than
  // copied.
  worker_->post([this, call = services_.call, name = std::move(name), payload = std::move(payload),
                 then = std::move(then)](std::stop_token stop) mutable {
    std::optional<JSONValue> answer;
    std::string failure;
    bool failureIsKey = false;  // a message key, looked up on the GUI thread
    try {
      // A missing call function takes the same way out as a failed call, so the queued step still
      // runs and endSaving still matches the beginSaving above.
      if (!call) throw SettingsError(SettingsErrorCode::authorization);
      answer = call(name, payload, stop);
    } catch (const SettingsError& error) {
      failure = std::string(settingsErrorTextKey(error.code()));
      failureIsKey = true;
    } catch (const std::exception& error) {
      // A failure with a known message key is shown as translated text; for others the exception's
      // own text is shown as it is.
      const auto key = backendFailureTextKey(error);
      failure = key ? std::string(*key) : std::string(error.what());
      failureIsKey = key.has_value();
    }
    app::postQueued(this, [this, answer = std::move(answer), failure, failureIsKey, then = std::move(then)] {
      // Comes before both outcomes, so the saving state is closed after a failure too, and a
      // further call or save started by `then` opens its own.
      endSaving();
      if (!answer) {
        failureIsKey ? showNotice(failure) : setNotice(QString::fromStdString(failure));
        return;
      }
      then(*answer);
    });
  });
}

// Replaces one list and sends the whole preferences object with it, so the other choices kept
// there, such as the servers while connectors are saved, go along unchanged.
void SettingsModel::saveIntegrationPreference(const std::string& key, const std::vector<std::string>& values) {
  JSONValue prefs = integrationPreferences();
  prefs[key] = textArray(values);
  save(JSONValue::object({{"mcpIntegrationPreferences", prefs}}), std::string("SETTINGS.INTEGRATIONS.SAVED"));
}

// Refreshes connectedProviders_ in the background, without the saving state or a notice, since the
// user didn't ask for it.
void SettingsModel::readConnectedProviders() {
  if (!hasMcpAccess_ || !services_.call) return;
  // A set, because several connectors may share a provider and each provider is to be asked about
  // once.
  std::set<std::string> providers;
  for (const auto& connector : organizationConnectors()) providers.insert(connector.oauthProvider);
  if (providers.empty()) return;
  worker_->post([this, call = services_.call, providers](std::stop_token stop) {
    std::vector<std::string> connected;
    try {
      const JSONValue answer = call(
          "getConnectorOAuthTokens",
          JSONValue::object({{"providers", textArray(std::vector<std::string>(providers.begin(), providers.end()))}}),
          stop);
      connected = textList(answer.member("connectedProviders"));
    } catch (const std::exception&) {
      return;  // the connections stay as they were
    }
    app::postQueued(this, [this, connected] {
      // Replaces the whole set rather than adding to it, so a provider missing from the answer now
      // counts as disconnected.
      connectedProviders_ = {connected.begin(), connected.end()};
      Q_EMIT integrationsChanged();
    });
  });
}

// Turning a connector on signs in to its provider, confirms the connection and only then saves the
// choice. Turning it off ends the provider's connection only if no other enabled connector uses
// it. A type the organisation doesn't offer is ignored.
void SettingsModel::setConnector(const QString& qtype, bool enabled) {
  const std::string type = qtype.toStdString();
  const auto connectors = organizationConnectors();
  const auto found = std::find_if(connectors.begin(), connectors.end(), [&](const auto& c) { return c.type == type; });
  if (found == connectors.end()) return;
  const auto connector = *found;
  std::vector<std::string> remaining = enabledConnectorTypes();
  // Removed first in both directions: when turning on, the type is then added back exactly once,
  // and when turning off, this is already the list to save.
  std::erase(remaining, type);
  if (enabled) {
    std::vector<std::string> list = remaining;
    list.push_back(type);
    // One sign-in serves all enabled connectors of a provider, so it asks for their scopes
    // together. With A on, needing x and y, and B being turned on, needing y and z, the request
    // names x, y and z; asking for B's alone would leave out x, which A needs.
    std::set<std::string> scopes;
    for (const auto& other : connectors)
      if (other.oauthProvider == connector.oauthProvider &&
          std::find(list.begin(), list.end(), other.type) != list.end())
        scopes.insert(other.requiredScopes.begin(), other.requiredScopes.end());
    JSONValue payload = JSONValue::object(
        {{"provider", connector.oauthProvider}, {"scopes", textArray({scopes.begin(), scopes.end()})}});
    if (connector.oauthProvider == "Microsoft" && context_.tenant.microsoftId)
      payload["microsoftTenantId"] = *context_.tenant.microsoftId;
    authorize(true, std::move(payload), [this, provider = connector.oauthProvider, list](bool ok, const JSONValue&) {
      if (!ok) return;
      // A finished sign-in isn't taken as proof: the backend is asked whether the provider is
      // connected. If it isn't, the notice is shown and the preference stays unsaved, so the
      // connector doesn't turn on without a connection.
      callThen("getConnectorOAuthTokens", JSONValue::object({{"providers", textArray({provider})}}),
               [this, provider, list](const JSONValue& answer) {
                 const auto connected = textList(answer.member("connectedProviders"));
                 if (std::find(connected.begin(), connected.end(), provider) == connected.end()) {
                   showNotice(settingsErrorTextKey(SettingsErrorCode::authorization));
                   return;
                 }
                 // Noted before the save, so the rows show the provider as connected without
                 // another readConnectedProviders.
                 connectedProviders_.insert(provider);
                 Q_EMIT integrationsChanged();
                 saveIntegrationPreference("enabledConnectors", list);
               });
    });
    return;
  }
  // `remaining` no longer holds the type being turned off, so a match here is another connector.
  // With A and B on one provider and both enabled, turning A off finds B and keeps the connection;
  // turning B off afterwards finds none and disconnects.
  const bool providerStays = std::any_of(connectors.begin(), connectors.end(), [&](const auto& other) {
    return other.oauthProvider == connector.oauthProvider &&
           std::find(remaining.begin(), remaining.end(), other.type) != remaining.end();
  });
  if (providerStays) {
    saveIntegrationPreference("enabledConnectors", remaining);
    return;
  }
  // The choice is saved only after the provider was disconnected. If that call fails, callThen
  // shows the notice and the connector stays on.
  callThen("disconnectConnectorOAuth", JSONValue::object({{"provider", connector.oauthProvider}}),
           [this, provider = connector.oauthProvider, remaining](const JSONValue&) {
             connectedProviders_.erase(provider);
             Q_EMIT integrationsChanged();
             saveIntegrationPreference("enabledConnectors", remaining);
           });
}

// Runs `then` once the server is ready to be switched. It runs at once, before this method
// returns, when turning off, when the server doesn't use oauth or when it has no connector;
// otherwise it runs later, after backend answers, so it must capture by value. After a failed call
// or a refused sign-in it doesn't run, and the switch stays as it was.
void SettingsModel::signInServerThen(const JSONValue& entry, bool enabled, std::function<void()> then) {
  const auto connectorId = entry.string("connectorId");
  if (!enabled || entry.string("authType").value_or("none") != "oauth" || !connectorId) {
    then();
    return;
  }
  callThen("getMcpOAuthConnections", JSONValue::object({{"connectorIds", textArray({*connectorId})}}),
           [this, id = *connectorId, then = std::move(then)](const JSONValue& answer) {
             const auto connected = textList(answer.member("connectedConnectorIds"));
             // A server that is connected already is switched on without sending the user through
             // the sign-in again.
             if (std::find(connected.begin(), connected.end(), id) != connected.end()) {
               then();
               return;
             }
             authorize(false, JSONValue::object({{"connectorId", id}}), [then](bool ok, const JSONValue&) {
               if (ok) then();
             });
           });
}

void SettingsModel::setOrganizationServer(const QString& qid, bool enabled) {
  const std::string id = qid.toStdString();
  for (const JSONValue& entry : organizationServers()) {
    if (serverEntryID(entry) != id) continue;
    signInServerThen(entry, enabled, [this, id, enabled] {
      // Read here and not before the sign-in, so choices saved while the user was signing in
      // aren't overwritten. Erasing before adding keeps the id from appearing twice.
      std::vector<std::string> ids = enabledEnvironmentServerIDs();
      std::erase(ids, id);
      if (enabled) ids.push_back(id);
      saveIntegrationPreference("enabledEnvironmentMcpServerIds", ids);
    });
    return;
  }
}

void SettingsModel::setPersonalServer(const QString& qid, bool enabled) {
  const std::string id = qid.toStdString();
  // Looks among the remote servers only, so the id of a stdio entry changes nothing.
  for (const JSONValue& entry : personalServers()) {
    if (serverEntryID(entry) != id) continue;
    signInServerThen(entry, enabled, [this, id, enabled] {
      JSONValue list = JSONValue::array();
      // Rebuilt from all account servers, not from personalServers, because the saved array
      // replaces the stored one and the stdio entries must survive. Each server is a copy, so its
      // switch can be set before it is moved into the list.
      for (JSONValue server : accountServers()) {
        if (serverEntryID(server) == id) server["enabled"] = enabled;
        list.mutableArray()->push_back(std::move(server));
      }
      save(JSONValue::object({{"mcpServers", list}}), std::string("SETTINGS.INTEGRATIONS.SAVED"));
    });
    return;
  }
}

// Ends the server's connection, if it has a connector, and then removes the entry. It searches all
// account servers, so stdio entries can be deleted too, and an unknown id does nothing.
void SettingsModel::deleteServer(const QString& qid) {
  const std::string id = qid.toStdString();
  std::optional<JSONValue> found;
  for (const JSONValue& entry : accountServers())
    if (serverEntryID(entry) == id) found = entry;
  if (!found) return;
  // Builds the list when it runs, which may be after a backend answer, so it starts from the
  // account as it is then. The parameter is unused and there to fit callThen. If the disconnect
  // fails, this doesn't run and the entry stays.
  const auto remove = [this, id](const JSONValue&) {
    JSONValue list = JSONValue::array();
    for (JSONValue& server : accountServers())
      if (serverEntryID(server) != id) list.mutableArray()->push_back(std::move(server));
    save(JSONValue::object({{"mcpServers", list}}), std::string("SETTINGS.INTEGRATIONS.SAVED"));
  };
  if (const auto connectorId = found->string("connectorId"))
    callThen("disconnectMcpOAuth", JSONValue::object({{"connectorId", *connectorId}}), remove);
  else
    remove(JSONValue::object());
}

// Checks the form, registers the server on the worker, stores its secret if one was typed, signs
// in for oauth and finally hands the entry to storePersonalServer. The form waits for serverSaved,
// so a new way out of this method must lead to that signal as well.
void SettingsModel::savePersonalServer(const QVariantMap& form) {
  const auto field = [&](const char* key) { return form.value(QString::fromLatin1(key)).toString().toStdString(); };
  const auto fail = [this](SettingsErrorCode code) {
    showNotice(settingsErrorTextKey(code));
    Q_EMIT serverSaved(false);
  };
  if (!hasMcpAccess_) return fail(SettingsErrorCode::access);
  const std::string name = trimmedText(field("name"));
  // A server's address: https, or plain http to this computer itself.
  const auto url = chatmodel::secureRemoteURL(field("url"));
  const std::string authType = field("authType");
  if (name.empty() || !url ||
      (authType != "none" && authType != "oauth" && authType != "bearer" && authType != "api-key"))
    return fail(SettingsErrorCode::invalidServer);
  const std::string editedID = field("editing");
  // Stays empty for a new server and also when the edited id is no longer in the account; the form
  // is then treated as a new server, with no earlier secret to rely on.
  std::optional<JSONValue> edited;
  if (!editedID.empty())
    for (const JSONValue& entry : accountServers())
      if (serverEntryID(entry) == editedID) edited = entry;
  const std::string secret = trimmedText(field("secret"));
  // A blank secret means "unchanged" only if the edited server has a connector and keeps its
  // sign-in type. Bearer saved again as bearer with a blank field passes; bearer changed to
  // api-key with a blank field is refused with the secret error below.
  const bool keepsSecret = edited && edited->string("connectorId") &&
                           edited->string("authType").value_or("none") == authType && secret.empty();
  const bool needsSecret = authType == "bearer" || authType == "api-key";
  if (needsSecret && secret.empty() && !keepsSecret) return fail(SettingsErrorCode::secret);
  std::string header = trimmedText(field("apiKeyHeader"));
  // The default is filled in whatever the sign-in type, but the header is sent only for api-key.
  if (header.empty()) header = "X-API-Key";
  const std::string description = trimmedText(field("description"));

  const JSONValue tenantRecord = backend::documentDataToJSON(context_.session.tenant);
  // An edited server keeps its tool list and scopes, which the form has no fields for; a new one
  // starts with all tools ("*") and no scopes.
  JSONValue registration = JSONValue::object(
      {{"tenantId", tenantRecord.string("id").value_or(context_.tenant.tenant)},
       {"name", name},
       {"baseUrl", url->url},
       {"authType", authType},
       {"allowedTools", edited && edited->member("enabledTools") ? *edited->member("enabledTools")
                                                                  : JSONValue::array({"*"})},
       {"requiredScopes", edited && edited->member("requiredScopes") ? *edited->member("requiredScopes")
                                                                      : JSONValue::array()},
       {"allowedRoles", JSONValue::array({"owner"})}});
  if (authType == "api-key") registration["apiKeyHeader"] = header;

  beginSaving();
  worker_->post([this, call = services_.call, registration = std::move(registration), authType, secret, header, name,
                 description, editedID](std::stop_token stop) {
    // Doubles as the sign of success for the queued step: set means the registration and any
    // secret went through.
    std::optional<std::string> connectorId;
    std::string failure;
    bool failureIsKey = false;
    try {
      if (!call) throw SettingsError(SettingsErrorCode::invalidServer);
      const JSONValue answer = call("registerPersonalMcpHttpConnector", registration, stop);
      connectorId = answer.string("connectorId");
      // An answer without an id, or with a status other than "active", counts as an invalid
      // server, so no entry is stored for it.
      if (!connectorId || answer.string("status") != std::optional<std::string>("active"))
        throw SettingsError(SettingsErrorCode::invalidServer);
      // A blank secret reaches this point only as an unchanged one, so nothing is sent that would
      // replace it with an empty text.
      if ((authType == "bearer" || authType == "api-key") && !secret.empty()) {
        JSONValue payload =
            JSONValue::object({{"connectorId", *connectorId}, {"authType", authType}, {"secret", secret}});
        if (authType == "api-key") payload["headerName"] = header;
        (void)call("saveMcpStaticSecret", payload, stop);
      }
    } catch (const SettingsError& error) {
      // The failure may come from saving the secret, after the registration had already given an
      // id. Without the reset the queued step would take the server as complete.
      connectorId.reset();
      failure = std::string(settingsErrorTextKey(error.code()));
      failureIsKey = true;
    } catch (const std::exception& error) {
      connectorId.reset();
      const auto key = backendFailureTextKey(error);
      failure = key ? std::string(*key) : std::string(error.what());
      failureIsKey = key.has_value();
    }
    app::postQueued(this, [this, connectorId, failure, failureIsKey, authType, name, description, editedID,
                           url = registration.string("baseUrl").value_or("")] {
      endSaving();
      if (!connectorId) {
        failureIsKey ? showNotice(failure) : setNotice(QString::fromStdString(failure));
        Q_EMIT serverSaved(false);
        return;
      }
      // The connector's id serves as the entry's id too, so later look-ups by either find it. The
      // address is the checked one that was registered, not the typed text, and an empty
      // description falls back to the name.
      JSONValue entry = JSONValue::object(
          {{"id", *connectorId},
           {"connectorId", *connectorId},
           {"name", name},
           {"description", description.empty() ? name : description},
           {"url", url},
           {"transport", "http"},
           {"authType", authType},
           {"environments", JSONValue::object({{"school", true}, {"corporate", true}, {"public", true}})},
           {"enabled", true}});
      // Other sign-in types are complete once the secret is stored. An oauth server is added to
      // the account only after its sign-in succeeded; a refused one reports serverSaved(false) and
      // leaves the list as it was.
      if (authType != "oauth") {
        storePersonalServer(std::move(entry), editedID);
        return;
      }
      authorize(false, JSONValue::object({{"connectorId", *connectorId}}),
                [this, entry, editedID](bool ok, const JSONValue&) {
                  if (!ok) {
                    Q_EMIT serverSaved(false);
                    return;
                  }
                  storePersonalServer(entry, editedID);
                });
    });
  });
}

void SettingsModel::connectPreset(const QString& presetId) {
  // Here the sign-in's answer is itself the server entry to store. The empty edited id means no
  // entry is replaced by id, only by the connector and name rules of storePersonalServer.
  authorize(false, JSONValue::object({{"presetId", presetId.toStdString()}}),
            [this](bool ok, const JSONValue& server) {
              if (ok) storePersonalServer(server, {});
            });
}

// Brings the entry into the stored form, drops the entries it replaces and saves the list. An
// entry without a connector id, or one the conversion refuses, ends in a notice and
// serverSaved(false).
void SettingsModel::storePersonalServer(JSONValue entry, const std::string& editedID) {
  // The stored remote form is the one the organisation's servers are read
  // in; a fresh set of seen ids, so only the entry itself can refuse.
  std::set<std::string, std::less<>> seen;
  // An empty id is treated like a missing one. Past the check below the id is known to be present,
  // which the later uses of connectorId rely on.
  const auto connectorId = entry.string("connectorId");
  auto normalized = connectorId && !connectorId->empty() ? chatmodel::organizationConnectorEntry(entry, seen)
                                                         : std::nullopt;
  if (!normalized) {
    showNotice(settingsErrorTextKey(SettingsErrorCode::invalidServer));
    Q_EMIT serverSaved(false);
    return;
  }
  // A server this machine gave its connector is reached by the app itself:
  // no registry elsewhere keeps its address.
  if (connectorId->starts_with(foundation::kLocalConnectorPrefix))
    if (const JSONValue* address = entry.member("url"); address != nullptr && address->stringValue() != nullptr)
      (*normalized)["url"] = *address;
  const std::string name = lowered(trimmedText(entry.string("name").value_or("")));
  JSONValue list = JSONValue::array();
  // Drops the entry being edited, entries with the same connector, and entries without a connector
  // whose name matches. When "docs" is added, a stored " docs " without a connector is replaced,
  // while one of that name with a different connector stays.
  for (JSONValue& server : accountServers()) {
    const std::string id = serverEntryID(server);
    if (!editedID.empty() && id == editedID) continue;
    if (server.string("connectorId") == connectorId) continue;
    if (!server.string("connectorId") && lowered(trimmedText(server.string("name").value_or(""))) == name) continue;
    list.mutableArray()->push_back(std::move(server));
  }
  // Added last, so an edited server moves to the end of the list.
  list.mutableArray()->push_back(std::move(*normalized));
  // The server is registered either way: a failed write shows the writer's
  // own notice and the form is done.
  save(JSONValue::object({{"mcpServers", list}}), std::string("SETTINGS.INTEGRATIONS.SAVED"), {},
       [this](bool) { Q_EMIT serverSaved(true); });
}

}  // namespace corvane::settings
