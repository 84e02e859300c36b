/*
 * Holds one signed-in user's account record as JSON in account_ and answers the settings pages
 * from it, so reads need no round trip. A change goes through write() to a job on worker_, and the
 * result comes back through postQueued to finishWrite(), which merges the saved fields, sets the
 * notice and ends the saving state. A database listener replaces the whole record when a confirmed
 * snapshot arrives. Sign-ins run on a second queue, signIns_, so a long wait for the user does not
 * occupy the queue that does the saves. Jobs work on captured copies and leave changes to the
 * model's members to the posted callbacks.
 */
#include "settings/settings_model.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>

#include <QPointer>

#include "corvane/backend/document_value.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/record_fields.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"
#include "workspace/background_work.h"

namespace corvane::settings {

using core::JSONValue;

namespace {

// A text key, not the message: finishWrite() looks it up through text(), which shows the key
// itself when there is no text service.
constexpr std::string_view kSaveError = "TOOLS.SAVE_ERROR";

// Converts value by value from JSON to the store's field type. Anything that is not a JSON object
// yields an empty record instead of an error.
foundation::RecordFields recordFields(const JSONValue& fields) {
  foundation::RecordFields out;
  if (const auto* members = fields.objectValue())
    for (const auto& [key, value] : *members) out[key] = foundation::FieldValue(backend::DocumentValue::fromJSON(value));
  return out;
}

// A missing record becomes an empty object rather than a null value, so later key lookups and
// assignments have an object to work on.
JSONValue recordJSON(const std::optional<backend::DocumentData>& data) {
  return data ? backend::documentDataToJSON(*data) : JSONValue::object();
}

// The label falls back to the identifier, so a model without a label still has something to show.
QVariantMap modelEntry(const chatmodel::DesktopModel& model) {
  return {{"identifier", QString::fromStdString(model.identifier)},
          {"label", QString::fromStdString(model.label.empty() ? model.identifier : model.label)},
          {"provider", QString::fromStdString(model.provider)},
          {"raw", app::toVariant(model.raw)}};
}

QVariantList modelList(const std::vector<chatmodel::DesktopModel>& models) {
  QVariantList out;
  for (const auto& model : models) out.push_back(modelEntry(model));
  return out;
}

}  // namespace

// account_ is built from context_, because the parameter has been moved from by then; context_
// must therefore stay declared before account_ in the class, since members are initialised in
// declaration order. Starting from the session's record lets the getters answer before a first
// snapshot arrives.
SettingsModel::SettingsModel(app::session::SignedInContext context, Services services, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      services_(std::move(services)),
      account_(recordJSON(context_.session.account)),
      worker_(std::make_unique<workspace::WorkerQueue>()),
      signIns_(std::make_unique<workspace::WorkerQueue>()) {
  // The connection lists are computed from both the account record and the integration access, so
  // a change in either must announce them again.
  connect(this, &SettingsModel::accountChanged, this, &SettingsModel::connectionsChanged);
  connect(this, &SettingsModel::integrationsChanged, this, &SettingsModel::connectionsChanged);
  startListening();
}

SettingsModel::~SettingsModel() {
  // The listener first (its callback posts to this object), then the jobs.
  listener_.remove();
  // Jobs in both queues capture this. Resetting the queues here, and not leaving them to member
  // destruction, means they go while the other members still exist.
  signIns_.reset();
  worker_.reset();
}

void SettingsModel::startListening() {
  if (services_.backend == nullptr) return;
  try {
    // The returned registration is kept in listener_ so that the destructor can remove it.
    listener_ = services_.backend->database().listenDocument(
        backend::DocumentPath::fromSegments({std::string(keys::kAccounts), context_.uid}),
        [this](const backend::DocumentSnapshot& snapshot) {
          if (!snapshot.exists()) return;  // a missing record keeps what we hold
          // A snapshot with writes not yet confirmed is this model's own
          // change echoed back; the confirmed one follows.
          if (snapshot.metadata.hasPendingWrites) return;
          // The snapshot is converted inside the callback and only the finished JSON is handed
          // over; account_ itself is replaced in the queued call.
          app::postQueued(this, [this, data = backend::documentDataToJSON(*snapshot.data)]() mutable {
            apply(std::move(data));
          });
        });
  } catch (const std::exception&) {
    // Without a listener the model keeps the session's record and its own
    // writes.
  }
}

// Replaces the record instead of merging, so a key removed from the stored document disappears
// here too. finishWrite(), by contrast, only adds or overwrites the keys it saved.
void SettingsModel::apply(JSONValue data) {
  account_ = std::move(data);
  Q_EMIT accountChanged();
}

QVariantMap SettingsModel::accountMap() const { return app::toVariant(account_).toMap(); }

// Setting the text already held emits nothing: two saves in a row with the same message signal
// once, unless the notice changed in between.
void SettingsModel::setNotice(const QString& text) {
  if (text == notice_) return;
  notice_ = text;
  Q_EMIT noticeChanged();
}

// Must be paired with one endSaving(). write() and authorize() keep that pairing on failure too,
// because their result callbacks run whether or not the job threw.
void SettingsModel::beginSaving() {
  if (saving_.begin()) Q_EMIT savingChanged();
}

void SettingsModel::endSaving() {
  if (saving_.end()) Q_EMIT savingChanged();
}

// Without a text service the key itself is returned and the params are not used.
std::string SettingsModel::text(std::string_view key, const foundation::TextParams& params) const {
  return services_.text ? services_.text(key, params) : std::string(key);
}

void SettingsModel::postWork(std::function<void(std::stop_token)> job) { worker_->post(std::move(job)); }

// Writes with the store's upsert. Leaving message empty makes a successful save silent; a failed
// one still shows the common error.
void SettingsModel::save(JSONValue fields, std::optional<std::string> message, foundation::TextParams params,
                         Done done) {
  write(true, std::move(fields), std::move(message), std::move(params), std::move(done));
}

// Unlike save(), this uses the store's update, adds no id to the record and always has a success
// message.
void SettingsModel::update(JSONValue fields, std::string message, Done done) {
  write(false, std::move(fields), std::move(message), {}, std::move(done));
}

// Common path of save() and update(). Without a backend it fails synchronously, so done may run
// before this call returns; otherwise done runs later from the posted result.
void SettingsModel::write(bool upsert, JSONValue fields, std::optional<std::string> message,
                          foundation::TextParams params, Done done) {
  beginSaving();
  if (services_.backend == nullptr) {
    finishWrite(false, fields, message, params, done);
    return;
  }
  // The id goes only into the copy sent to the store. fields stays as the caller gave it, and that
  // is what finishWrite() merges: saving {"a": 1} sends a and id, but account_ only gains a.
  JSONValue written = fields;
  if (upsert) written["id"] = context_.uid;
  // The job takes its own copies of what it needs from context_ and services_. The lambda is
  // mutable so that the captured values can be moved on into the result callback.
  worker_->post([this, backend = services_.backend, uid = context_.uid, upsert, written = std::move(written),
                 fields = std::move(fields), message = std::move(message), params = std::move(params),
                 done = std::move(done)](std::stop_token stop) mutable {
    bool ok = false;
    try {
      // Account records are written under the store's default tenant, whatever tenant the user
      // belongs to; loadIntegrations() opens the store on the user's own tenant instead.
      foundation::FlamelinkStore store(*backend, uid, std::string(foundation::FlamelinkStore::kDefaultTenant));
      const auto record = recordFields(written);
      if (upsert) {
        store.upsert(keys::kAccounts, uid, record, foundation::FlamelinkStore::kStatusPublished, stop);
      } else {
        store.update(keys::kAccounts, uid, record, foundation::FlamelinkStore::kStatusPublished, stop);
      }
      // Reached only when the store call returned without throwing, so ok cannot be true for a
      // failed write.
      ok = true;
    } catch (const std::exception&) {
      // Reported as the common save error; the stored values stay shown.
    }
    // Posted after success and failure alike, since finishWrite() is what ends the saving state
    // begun in write().
    app::postQueued(this, [this, ok, fields = std::move(fields), message = std::move(message),
                           params = std::move(params), done = std::move(done)] {
      finishWrite(ok, fields, message, params, done);
    });
  });
}

// The order matters to callers: the record is merged and the notice set, then saving ends, and
// done comes last, so done already sees the new values and may start another save. On failure
// account_ is left untouched.
void SettingsModel::finishWrite(bool ok, const JSONValue& fields, const std::optional<std::string>& message,
                                const foundation::TextParams& params, const Done& done) {
  if (ok) {
    if (const auto* members = fields.objectValue()) {
      if (!account_.isObject()) account_ = JSONValue::object();
      // The merge is one level deep. With {"a": 1, "b": {"x": 1, "y": 2}} held, saving {"b": {"x":
      // 3}} leaves {"a": 1, "b": {"x": 3}}; y is gone. Nested values must therefore be passed
      // complete.
      for (const auto& [key, value] : *members) account_[key] = value;
      Q_EMIT accountChanged();
    }
    // The key is turned into text only now, so the notice is in the language in use when the save
    // finishes.
    if (message) setNotice(QString::fromStdString(text(*message, params)));
  } else {
    setNotice(QString::fromStdString(text(kSaveError)));
  }
  endSaving();
  if (done) done(ok);
}

// Personal preferences.

QString SettingsModel::answerPreference(const QString& key) const {
  // The settings:: prefix is needed because this member hides the free function of the same name.
  return QString::fromStdString(settings::answerPreference(account_, key.toStdString()));
}

std::string SettingsModel::additionalSystemPrompt() const {
  return account_.string(keys::kAdditionalPrompt).value_or(std::string());
}

// Saves the full set of preferences even when one changes, because the composed system prompt
// depends on them together and has to be stored in step with them. A key without a value, or a
// value without a key, changes no preference. No additionalPrompt keeps the stored text, while an
// empty string replaces it.
void SettingsModel::saveAnswerPreferences(std::optional<std::string> key, std::optional<std::string> value,
                                          std::optional<std::string> additionalPrompt, std::string notice,
                                          foundation::TextParams params, Done done) {
  std::map<std::string, std::string> preferences;
  for (const std::string& k : answerPreferenceKeys()) preferences[k] = settings::answerPreference(account_, k);
  if (key && value) preferences[*key] = *value;
  const std::string extra = additionalPrompt.value_or(additionalSystemPrompt());
  JSONValue fields = JSONValue::object();
  for (const auto& [k, v] : preferences) fields[k] = v;
  fields[keys::kAdditionalPrompt] = extra;
  fields[keys::kSystemPrompt] = composedSystemPrompt(preferences, extra);
  save(std::move(fields), std::move(notice), std::move(params), std::move(done));
}

// Only a QVariant holding a QString counts as a new additional prompt. Any other type, including
// an invalid variant, leaves the stored text in place.
void SettingsModel::choosePreference(const QString& key, const QString& value, const QVariant& additionalPrompt) {
  const std::string labelKey = answerPreferenceLabelKey(key.toStdString());
  // The notice names the preference by its translated label, or by the label key when there is no
  // text service.
  foundation::TextParams params{{"preference", services_.text ? services_.text(labelKey, {}) : labelKey}};
  std::optional<std::string> prompt;
  if (additionalPrompt.typeId() == QMetaType::QString) prompt = additionalPrompt.toString().toStdString();
  saveAnswerPreferences(key.toStdString(), value.toStdString(), std::move(prompt),
                        value.toStdString() == keys::kStandard
                            ? "SETTINGS.SNACKBAR_MESSAGES.PROFILE_PREFERENCE_RESET"
                            : "SETTINGS.SNACKBAR_MESSAGES.PROFILE_PREFERENCE_UPDATED",
                        std::move(params));
}

// With no key or value the preferences are saved again as they stand, and the composed system
// prompt is rebuilt around the new text.
void SettingsModel::saveAdditionalPrompt(const QString& prompt) {
  saveAnswerPreferences(std::nullopt, std::nullopt, prompt.toStdString(),
                        "SETTINGS.SNACKBAR_MESSAGES.SYSTEM_PROMPT_UPDATED");
}

// Puts the answer preferences back to the standard value but keeps the user's additional prompt,
// so the composed prompt is rebuilt from the standard values plus that text.
void SettingsModel::resetAnswerPreferences() {
  JSONValue fields = JSONValue::object();
  std::map<std::string, std::string> preferences;
  for (const std::string& k : answerPreferenceKeys()) {
    preferences[k] = std::string(keys::kStandard);
    fields[k] = std::string(keys::kStandard);
  }
  const std::string extra = additionalSystemPrompt();
  fields[keys::kAdditionalPrompt] = extra;
  fields[keys::kSystemPrompt] = composedSystemPrompt(preferences, extra);
  save(std::move(fields), std::string("SETTINGS.SNACKBAR_MESSAGES.PROFILE_PREFERENCE_RESET"));
}

void SettingsModel::setLanguagePreference(const QString& code) {
  const std::string language = code.toStdString();
  const std::string current = services_.language ? services_.language() : std::string();
  // Both the interface and the stored value must match before the call is skipped. If the
  // interface is already in "nl" but the account holds no language, the choice is still saved.
  if (current == language && account_.string(keys::kLanguage) == std::optional<std::string>(language)) return;
  // Stored once the interface is in it, so the notice is in the new
  // language; a user who stays with unsaved edits keeps both as they were.
  auto store = [self = QPointer<SettingsModel>(this), language] {
    if (self)
      self->save(JSONValue::object({{std::string(keys::kLanguage), language}}),
                 std::string("SETTINGS.SNACKBAR_MESSAGES.LANGUAGE_PREFERENCE_CHANGED"));
  };
  // With a language service, saving is left to the moment it calls store. Without one there is no
  // switch to wait for, so the choice is stored at once.
  if (services_.setLanguage) services_.setLanguage(language, std::move(store));
  else store();
}

// The stored choice comes first, then the interface's current language, then an empty string when
// neither is available.
QString SettingsModel::languagePreferenceText() const {
  if (const auto stored = account_.string(keys::kLanguage)) return QString::fromStdString(*stored);
  return services_.language ? QString::fromStdString(services_.language()) : QString();
}

// Worked out on each call from the account, the roles and the tenant record, so there is no cached
// mode to refresh after a save or a snapshot.
std::string SettingsModel::interfaceMode() const {
  return effectiveInterfaceMode(account_, context_.roles(), backend::documentDataToJSON(context_.session.tenant));
}

void SettingsModel::setInterfaceMode(const QString& mode) {
  save(JSONValue::object({{std::string(keys::kInterfaceMode), mode.toStdString()}}),
       std::string("SETTINGS.SNACKBAR_MESSAGES.INTERFACE_MODE_CHANGED"));
}

bool SettingsModel::voiceSupport() const { return account_.flag(keys::kVoiceSupport).value_or(false); }

void SettingsModel::setVoiceSupport(bool on) {
  save(JSONValue::object({{std::string(keys::kVoiceSupport), on}}),
       std::string("SETTINGS.SNACKBAR_MESSAGES.VOICE_SUPPORT_CHANGED"));
}

std::string SettingsModel::fileProcessingNotifications() const {
  return account_.string(keys::kFileNotifications).value_or("alleen_fout");
}

void SettingsModel::setFileProcessingNotifications(const QString& value) {
  save(JSONValue::object({{std::string(keys::kFileNotifications), value.toStdString()}}),
       std::string("SETTINGS.SNACKBAR_MESSAGES.NOTIFICATION_SETTINGS_CHANGED"));
}

std::vector<std::string> SettingsModel::disabledDefaultSpraakChatbots() const {
  std::vector<std::string> out;
  const JSONValue* list = account_.member(keys::kDisabledVoiceBots);
  if (list == nullptr || !list->isArray()) return out;
  for (const JSONValue& entry : *list->arrayValue()) {
    // One entry that is not a string voids the whole list, including codes already collected:
    // ["a", 3] gives an empty list, not ["a"].
    if (!entry.isString()) return {};
    out.push_back(*entry.stringValue());
  }
  return out;
}

QStringList SettingsModel::disabledVoiceChatbotList() const {
  QStringList out;
  for (const std::string& code : disabledDefaultSpraakChatbots()) out.push_back(QString::fromStdString(code));
  return out;
}

// The record keeps the disabled chatbots, not the enabled ones. The new list is saved whole and
// replaces the old one under its key.
void SettingsModel::setDefaultSpraakChatbot(const QString& code, bool enabled) {
  const auto list = togglingVoiceChatbot(disabledDefaultSpraakChatbots(), code.toStdString(), enabled);
  save(JSONValue::object({{std::string(keys::kDisabledVoiceBots), JSONValue(list)}}),
       std::string("SETTINGS.SNACKBAR_MESSAGES.VOICE_CHATBOTS_UPDATED"));
}

// AI providers.

std::optional<JSONValue> SettingsModel::modelConfig() const { return tenantModelConfig(context_.session); }

std::vector<chatmodel::DesktopModel> SettingsModel::textModels() const {
  return services_.models ? services_.models("llm", modelConfig(), context_.claims)
                          : std::vector<chatmodel::DesktopModel>{};
}

// Cards are rebuilt on each call, from the text, image and speech models in that order.
// providerCardList() and selectProvider() both use this, so the ids given to the page are the ones
// a choice is matched against.
std::vector<ProviderCard> SettingsModel::providerCards() const {
  if (!services_.models) return {};
  const auto config = modelConfig();
  return settings::providerCards(textModels(),
                                 services_.models("ttim", config, context_.claims),
                                 services_.models("ttsm", config, context_.claims));
}

QVariantList SettingsModel::providerCardList() const {
  QVariantList out;
  for (const ProviderCard& card : providerCards()) {
    out.push_back(QVariantMap{{"id", QString::fromStdString(card.id)},
                              {"text", modelList(card.text)},
                              {"image", modelList(card.image)},
                              {"speech", modelList(card.speech)},
                              {"newsURL", QString::fromStdString(card.newsURL().value_or(""))}});
  }
  return out;
}

QString SettingsModel::favoriteTextProviderText() const {
  return QString::fromStdString(account_.string(keys::kFavoriteTextProvider).value_or(""));
}

// An unknown id does nothing. The matching card's choice is looked up again here, so the page only
// has to pass the id.
void SettingsModel::selectProvider(const QString& cardId) {
  for (const ProviderCard& card : providerCards()) {
    if (card.id != cardId.toStdString()) continue;
    JSONValue fields = providerChoiceFields(card);
    // A card that yields no fields ends the call without a write or a notice. The dereference
    // relies on providerChoiceFields() returning a JSON object.
    if (fields.objectValue()->empty()) return;
    save(std::move(fields), std::string("SETTINGS.SNACKBAR_MESSAGES.LANGUAGE_MODEL_CHANGED"));
    return;
  }
}

// Tool modes.

chatmodel::ToolModes SettingsModel::baseToolModes(std::string_view family) const {
  chatmodel::ToolModes defaults;
  if (services_.catalog) {
    const auto& all = services_.catalog->defaults;
    if (auto it = all.find(family); it != all.end()) {
      defaults = it->second;
    } else if (auto keyed = all.find(catalogKey(family)); keyed != all.end()) {
      defaults = keyed->second;
    }
  }
  const auto tenantIt = context_.session.tenant.find(keys::kProviderTools);
  const JSONValue tenantPolicy =
      tenantIt == context_.session.tenant.end() ? JSONValue() : tenantIt->second.toJSON();
  const auto policy = familyToolModes(&tenantPolicy);
  const auto familyPolicy = policy.find(family);
  return chatmodel::mergeToolModes(defaults,
                                   familyPolicy == policy.end() ? chatmodel::ToolModes{} : familyPolicy->second);
}

std::map<std::string, chatmodel::ToolModes, std::less<>> SettingsModel::storedProviderToolSettings() const {
  return familyToolModes(account_.member(keys::kProviderTools));
}

// Accepts a provider or a model name and reduces it to its family first, whereas toolModes()
// expects the family itself. The user's stored modes are merged last, on top of the defaults and
// tenant policy from baseToolModes().
chatmodel::ToolModes SettingsModel::providerFamilyModes(std::string_view providerOrModel) const {
  const std::string family = providerFamily(providerOrModel);
  const auto stored = storedProviderToolSettings();
  const auto it = stored.find(family);
  return chatmodel::mergeToolModes(baseToolModes(family), it == stored.end() ? chatmodel::ToolModes{} : it->second);
}

// Changes one family but saves the map of all stored families, because the merge in finishWrite()
// replaces the value under the key as a whole. Without a catalog it returns at once, and done is
// not called.
void SettingsModel::setToolMode(std::string_view tool, std::string_view mode, std::string_view family, Done done) {
  if (!services_.catalog) return;
  auto stored = storedProviderToolSettings();
  const auto own = stored.find(family);
  // Only the user's own overrides are passed here, separate from the base modes, so the catalog
  // can tell the two apart.
  const chatmodel::ToolModes overrides = own == stored.end() ? chatmodel::ToolModes{} : own->second;
  stored[std::string(family)] = services_.catalog->settingToolMode(tool, mode, baseToolModes(family), overrides);
  saveProviderToolSettings(stored, std::move(done));
}

void SettingsModel::saveProviderToolSettings(const std::map<std::string, chatmodel::ToolModes, std::less<>>& families,
                                             Done done) {
  update(JSONValue::object({{std::string(keys::kProviderTools), storedFamilyToolModes(families, toolFamilies())}}),
         "SETTINGS.SNACKBAR_MESSAGES.TOOL_SETTINGS_CHANGED", std::move(done));
}

QVariantMap SettingsModel::toolModes(const QString& family) const {
  const std::string name = family.toStdString();
  const auto stored = storedProviderToolSettings();
  const auto it = stored.find(name);
  QVariantMap out;
  for (const auto& [tool, mode] :
       chatmodel::mergeToolModes(baseToolModes(name), it == stored.end() ? chatmodel::ToolModes{} : it->second))
    out.insert(QString::fromStdString(tool), QString::fromStdString(mode));
  return out;
}

void SettingsModel::chooseToolMode(const QString& tool, const QString& mode, const QString& family) {
  setToolMode(tool.toStdString(), mode.toStdString(), family.toStdString());
}

// Integrations.

void SettingsModel::loadIntegrations() {
  if (integrationsLoading_ || services_.backend == nullptr) return;
  const auto roles = context_.roles();
  const auto has = [&roles](std::string_view role) { return std::find(roles.begin(), roles.end(), role) != roles.end(); };
  // Staff decide by the staff key, also when they are students too; users
  // who are neither, and the central tenant, get no access.
  const bool staff = has("medewerker") || has("admin") || has("badmin");
  const bool student = !staff && has("leerling");
  if ((!staff && !student) || context_.tenant.tenant == "default") {
    // Compared before the fields are overwritten. The first answer always signals, even when it is
    // no access, because integrationsLoaded_ was still false; a repeated no access stays silent.
    const bool changed = !integrationsLoaded_ || hasMcpAccess_;
    integrationsLoaded_ = true;
    hasMcpAccess_ = false;
    if (changed) Q_EMIT integrationsChanged();
    return;
  }
  // Cleared only in the posted result. That is posted after an exception as well, so a failed load
  // does not block later ones.
  integrationsLoading_ = true;
  // The query below matches the address exactly, so it is lower-cased first. Taking unsigned char
  // matters: std::tolower is undefined for negative char values.
  std::string email = context_.email;
  std::transform(email.begin(), email.end(), email.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  worker_->post([this, backend = services_.backend, uid = context_.uid, tenant = context_.tenant.tenant, student,
                 email](std::stop_token stop) {
    bool access = false;
    try {
      foundation::FlamelinkStore store(*backend, uid, tenant);
      const auto limits = store.database(keys::kLimits).query(store.query(keys::kLimits).limit(1),
                                                              backend::Source::defaultSource, stop);
      const std::string_view people = student ? "leerlingen" : "medewerkers";
      const auto person = store.database(people).query(
          store.query(people).whereEqualTo("email", backend::DocumentValue(email)).limit(1),
          backend::Source::defaultSource, stop);
      // Either record may be absent and is then passed to integrationAccess() as a null pointer.
      // exists() is checked before data is dereferenced.
      std::optional<JSONValue> limitsRecord, personRecord;
      if (!limits.empty() && limits.documents.front().exists())
        limitsRecord = backend::documentDataToJSON(*limits.documents.front().data);
      if (!person.empty() && person.documents.front().exists())
        personRecord = backend::documentDataToJSON(*person.documents.front().data);
      access = integrationAccess(limitsRecord ? &*limitsRecord : nullptr, personRecord ? &*personRecord : nullptr,
                                 student);
    } catch (const std::exception&) {
      // Unreadable limits allow nothing.
    }
    app::postQueued(this, [this, access] {
      integrationsLoading_ = false;
      const bool changed = !integrationsLoaded_ || hasMcpAccess_ != access;
      integrationsLoaded_ = true;
      hasMcpAccess_ = access;
      if (changed) Q_EMIT integrationsChanged();
      // Runs after hasMcpAccess_ has been updated, and also when the load failed; the early return
      // for users without a fitting role does not reach it.
      readConnectedProviders();
    });
  });
}

// Depends on account_ and hasMcpAccess_, whose change signals are both forwarded as
// connectionsChanged; that is the cue to read this again.
std::vector<JSONValue> SettingsModel::agentServers() const {
  return agentServerEntries(account_, backend::documentDataToJSON(context_.session.tenant), hasMcpAccess_);
}

std::vector<std::string> SettingsModel::agentConnectorTypes() const {
  return settings::agentConnectorTypes(account_, backend::documentDataToJSON(context_.session.tenant),
                                       services_.catalog, hasMcpAccess_);
}

// Connector and MCP sign-in.

void SettingsModel::setPending(const std::optional<std::string>& page) {
  const QString text = page ? QString::fromStdString(*page) : QString();
  if (text == pendingAuthorization_) return;
  pendingAuthorization_ = text;
  Q_EMIT authorizationChanged();
}

void SettingsModel::authorize(bool connector, JSONValue payload, std::function<void(bool, JSONValue)> done) {
  beginSaving();
  // Cleared before the job is posted, since a cancel left from an earlier sign-in would otherwise
  // count for this one.
  cancelledAuthorization_ = false;
  SignInPoll poll;
  // Without a call service the sign-in fails with the authorization error, which the job turns
  // into a notice like any other failure.
  poll.call = services_.call ? services_.call
                             : [](const std::string&, const JSONValue&, std::stop_token) -> JSONValue {
                                 throw SettingsError(SettingsErrorCode::authorization);
                               };
  // Returns true when the full wait has passed and false when a stop was asked for. The predicate
  // is always false, so wait_for ignores spurious wake-ups and returns false after either a
  // timeout or a stop; the stop_requested() check then tells them apart.
  poll.pause = services_.pause ? services_.pause : [](std::chrono::seconds wait, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    return !woken.wait_for(lock, stop, wait, [] { return false; }) && !stop.stop_requested();
  };
  poll.now = services_.now ? services_.now : [] { return std::chrono::system_clock::now(); };
  // Called from the sign-in job, so the work is posted. A page is recorded and opened; no page
  // only clears the pending one.
  poll.pending = [this](const std::optional<std::string>& page) {
    app::postQueued(this, [this, page] {
      setPending(page);
      if (page && services_.openURL) services_.openURL(*page);
    });
  };
  // Reads the member through this rather than a copy, because a cancel may come while the job is
  // already running.
  poll.cancelled = [this] { return cancelledAuthorization_.load(); };
  // Copied before posting so the job does not read a member that a queued callback can change.
  const bool access = hasMcpAccess_;
  signIns_->post([this, poll = std::move(poll), connector, payload = std::move(payload), access,
                 done = std::move(done)](std::stop_token stop) mutable {
    bool ok = false;
    JSONValue server = JSONValue::object();
    std::optional<std::string> failure;
    try {
      server = poll.authorize(connector, payload, access, stop);
      ok = true;
    } catch (const SettingsError& error) {
      // A sign-in the user cancelled shows no notice, but done still runs with ok false.
      if (error.code() != SettingsErrorCode::cancelled) failure = std::string(settingsErrorTextKey(error.code()));
    } catch (const std::exception& error) {
      failure = std::string(backendFailureTextKey(error).value_or("SETTINGS.INTEGRATIONS.RECONNECT_REQUIRED"));
    }
    app::postQueued(this, [this, ok, server = std::move(server), failure, done = std::move(done)] {
      // The saving state ends before done runs, so done can start follow-up work of its own.
      if (failure) showNotice(*failure);
      endSaving();
      if (done) done(ok, server);
    });
  });
}

// Signs in and then checks with the backend that the connection really exists before listing the
// provider as connected.
void SettingsModel::connectProvider(const QString& provider, const QStringList& scopes) {
  JSONValue list = JSONValue::array();
  for (const QString& scope : scopes) list.mutableArray()->push_back(scope.toStdString());
  JSONValue payload = JSONValue::object({{"provider", provider.toStdString()}, {"scopes", list}});
  // The tenant id is added only for this provider, and only when the tenant has one; other
  // payloads carry just provider and scopes.
  if (provider == QLatin1String("Microsoft") && context_.tenant.microsoftId)
    payload["microsoftTenantId"] = *context_.tenant.microsoftId;
  authorize(true, std::move(payload), [this, name = provider.toStdString()](bool ok, const JSONValue&) {
    if (!ok || !services_.call) return;
    // done runs in a posted callback, outside the sign-in job, so this second backend call is sent
    // to worker_ instead of being made here.
    worker_->post([this, name, call = services_.call](std::stop_token stop) {
      std::vector<std::string> connected;
      try {
        const JSONValue answer =
            call("getConnectorOAuthTokens", JSONValue::object({{"providers", JSONValue::array({name})}}), stop);
        if (const JSONValue* providers = answer.member("connectedProviders"); providers != nullptr && providers->isArray())
          for (const JSONValue& entry : *providers->arrayValue())
            if (entry.isString()) connected.push_back(*entry.stringValue());
      } catch (const std::exception&) {
      }
      // A failed call leaves connected empty and ends in the same notice as an answer without the
      // provider. Asking for "Microsoft" and getting ["Microsoft"] marks it connected; an empty or
      // missing list does not.
      app::postQueued(this, [this, name, connected] {
        if (std::find(connected.begin(), connected.end(), name) == connected.end()) {
          showNotice(settingsErrorTextKey(SettingsErrorCode::authorization));
          return;
        }
        connectedProviders_.insert(name);
        Q_EMIT integrationsChanged();
      });
    });
  });
}

// The table.

SettingsModel& SettingsModels::shared(const app::session::SignedInContext& context) {
  const std::string key = context.uid + "|" + context.tenant.tenant;
  auto it = models_.find(key);
  // The service factory runs only when a model is created. A later call with the same key returns
  // the existing model with the context it was built with.
  if (it == models_.end())
    it = models_.emplace(key, std::make_unique<SettingsModel>(context, services_ ? services_() : SettingsModel::Services{}))
             .first;
  return *it->second;
}

}  // namespace corvane::settings
