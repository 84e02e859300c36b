/*
 * Keeps the state of one assistant or role editor: the draft being edited, the copy last loaded or
 * saved, and the progress of loading, uploads, saving and AI edits. load() fills the draft once
 * and then asks the backend for the offered owners and the revision. Edits pass through
 * changeDraft, which signals only real changes. Backend calls run in jobs on copied values, and
 * their results are posted back, where a QPointer tells whether the model still exists. A save
 * ends in finishSave, which either keeps the error or makes the sent draft the new saved one.
 */
#include "assistants/assistant_editor_model.h"

#include <algorithm>
#include <cctype>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include "assistants/assistant_backend.h"
#include "assistants/assistants_model.h"
#include "assistants/file_library.h"
#include "assistants/localized_texts.h"
#include "assistants/record_fields.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/query.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/l10n.h"
#include "ui/l10n_bridge.h"
#include "ui/qt_conversions.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

QStringList qlist(const std::vector<std::string>& texts) {
  QStringList out;
  for (const auto& text : texts) out.push_back(app::toQString(text));
  return out;
}

std::vector<std::string> stdList(const QStringList& texts) {
  std::vector<std::string> out;
  for (const auto& text : texts) out.push_back(text.toStdString());
  return out;
}

// Lowers byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which the bytes of UTF-8 text can be.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A revision conflict: the record is no longer at the revision sent.
bool isRevisionConflict(const std::exception_ptr& error) {
  // An exception_ptr shows its type only when rethrown. Errors that are not a FunctionsError count
  // as no conflict.
  try {
    std::rethrow_exception(error);
  } catch (const backend::FunctionsError& e) {
    return e.code() == backend::FunctionsErrorCode::aborted;
  } catch (...) {
    return false;
  }
}

constexpr std::string_view kConflictKey = "ASSISTANTS.AI_EDIT.CONFLICT";

const QJsonObject& voiceOptionsFile() {
  // Read and parsed on the first call, then kept. A file that cannot be opened gives an empty
  // object, so the lists built from it are empty.
  static const QJsonObject root = [] {
    QFile file(QStringLiteral(":/Corvane/Assistants/AssistantVoiceOptions.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
  }();
  return root;
}

// Built anew on each call because the labels depend on the interface language. Keys other than the
// two lists replaced here pass through as the file has them.
QVariantMap loadVoiceOptions(const std::string& interfaceLanguage) {
  const QJsonObject& root = voiceOptionsFile();
  QVariantMap out = root.toVariantMap();
  // Each language by its name in the interface language; the code when
  // the locale data have none.
  QVariantList languages;
  for (const auto& code : root.value("languages").toArray()) {
    const QString value = code.toString();
    const QString name = app::toQString(foundation::L10n::languageName(value.toStdString(), interfaceLanguage));
    languages.push_back(QVariantMap{{"value", value}, {"label", name}});
  }
  out.insert("languages", languages);
  QVariantList voices;
  for (const auto& voice : root.value("realtimeVoices").toArray()) {
    const QString value = voice.toString();
    // An empty voice stands for the default and gets a translated label; a name is capitalised, so
    // "cedar" is shown as "Cedar". The stored value stays as it was.
    const QString label = value.isEmpty() ? localizedText("DIALOGS.CHATBOT_FORM.VOICE_DEFAULT")
                                          : value.left(1).toUpper() + value.mid(1).toLower();
    voices.push_back(QVariantMap{{"value", value}, {"label", label}});
  }
  out.insert("realtimeVoices", voices);
  return out;
}

}  // namespace

// Picks the model a new draft starts with: the favourite if it is listed, else the first whose
// provider contains "openai" in any case, else the first in the list. With models a and b, only
// b's provider containing "OpenAI", and a favourite that is not listed, the result is b. An empty
// list gives an empty identifier.
std::string defaultModelIdentifier(const std::vector<chatmodel::DesktopModel>& models, const std::string& favourite) {
  if (models.empty()) return {};
  for (const auto& model : models)
    if (!favourite.empty() && model.identifier == favourite) return model.identifier;
  for (const auto& model : models)
    if (lower(model.provider).find("openai") != std::string::npos) return model.identifier;
  return models.front().identifier;
}

// Tells two cases apart: no value means the answer has no such array, an empty list means the
// array had no usable entry. load() falls back to "personal" only in the first case.
std::optional<std::vector<std::string>> offeredOwnerships(const DocumentData& answer) {
  const auto found = answer.find("ownerships");
  if (found == answer.end() || found->second.arrayValue() == nullptr) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& entry : *found->second.arrayValue()) {
    const auto* map = entry.mapValue();
    // An entry that is not a map, or has no text under "ownership", is passed over without failing
    // the whole answer.
    if (map == nullptr) continue;
    if (const std::string* owner = textField(*map, "ownership")) out.push_back(*owner);
  }
  return out;
}

// Starts no backend work; the draft holds its defaults until load() is called.
AssistantEditorModel::AssistantEditorModel(Services services, std::optional<AssistantItem> item, Kind kind,
                                           QObject* parent)
    : QObject(parent), services_(std::move(services)), item_(std::move(item)), kind_(kind) {
  // The language names follow a switch of the interface language.
  if (auto* bridge = app::L10nBridge::instance())
    connect(bridge, &app::L10nBridge::languageChanged, this, &AssistantEditorModel::voiceOptionsChanged);
}

// A result that arrives after the model has gone finds its QPointer null and is dropped.
AssistantEditorModel::~AssistantEditorModel() { jobs_.stopAll(); }

QString AssistantEditorModel::title() const {
  return localizedText(isNew() ? "SHARED.NAVIGATION.NIEUWE_ASSISTENT" : "SHARED.NAVIGATION.BEWERK_ASSISTENT");
}

QStringList AssistantEditorModel::ownerships() const { return qlist(ownerships_); }

// Until the backend has answered, or when it offers none, the only row is "personal", so the
// choice is not empty.
QVariantList AssistantEditorModel::ownershipRows() const {
  const bool school = services_.brand == foundation::DesktopBrand::school;
  const std::vector<std::string> offered = ownerships_.empty() ? std::vector<std::string>{"personal"} : ownerships_;
  QVariantList out;
  for (const std::string& owner : offered)
    out.push_back(QVariantMap{{"value", app::toQString(owner)},
                              {"labelKey", app::toQString(ownershipLabelKey(owner, school))}});
  return out;
}

QString AssistantEditorModel::ownershipHintKey() const {
  // The namespace must be named: inside the class the plain name finds this method, which hides
  // the free function.
  return app::toQString(assistants::ownershipHintKey(services_.brand == foundation::DesktopBrand::school));
}

void AssistantEditorModel::setError(const QString& error) {
  // Setting the same text again sends no signal.
  if (error_ == error) return;
  error_ = error;
  Q_EMIT stateChanged();
}

// The way edits reach the draft. The change is made on a copy and compared, so a field set to the
// value it already has sends no signal, which keeps a two-way QML binding from going round. A
// larger edit belongs in one call, so that listeners see it whole.
void AssistantEditorModel::changeDraft(const std::function<void(AssistantDraft&)>& change) {
  AssistantDraft next = draft_;
  change(next);
  if (next == draft_) return;
  draft_ = std::move(next);
  Q_EMIT draftChanged();
  Q_EMIT stateChanged();  // canSave
}

QVariantMap AssistantEditorModel::draftMap() const {
  QVariantMap tools;
  // Tool states go out as stored; toolGroups() gives the readable on or off of the offered tools.
  for (const auto& [id, state] : draft_.tools) tools.insert(app::toQString(id), app::toQString(state));
  return {{"name", app::toQString(draft_.name)},
          {"summary", app::toQString(draft_.summary)},
          {"voice", draft_.voice},
          {"systemPrompt", app::toQString(draft_.systemPrompt)},
          {"firstPrompt", app::toQString(draft_.firstPrompt)},
          {"model", app::toQString(draft_.model)},
          {"files", qlist(draft_.files)},
          {"images", qlist(draft_.images)},
          {"canViewFiles", draft_.canViewFiles},
          {"canViewImages", draft_.canViewImages},
          {"canAddFiles", draft_.canAddFiles},
          {"canAddImages", draft_.canAddImages},
          {"sourceText", app::toQString(draft_.sourceText)},
          {"tools", tools},
          {"ownership", app::toQString(draft_.ownership)},
          {"visibility", app::toQString(draft_.visibility)},
          {"voiceModel", app::toQString(draft_.voiceModel)},
          {"language", app::toQString(draft_.language)},
          {"voiceName", app::toQString(draft_.voiceName)},
          {"geminiVoice", app::toQString(draft_.geminiVoice)},
          {"geminiLanguage", app::toQString(draft_.geminiLanguage)}};
}

// The order here is the order of the form. A new text assistant gets purpose, instructions,
// options, model, permissions, ownership, tools and closing; aiEdit joins after instructions once
// a stored record is edited. A voice assistant loses aiEdit, model and permissions, and a role has
// purpose, instructions, options, model and tools.
QStringList AssistantEditorModel::steps() const {
  const bool assistant = kind_ == Kind::assistant;
  const bool voice = draft_.voice;
  std::vector<DraftStep> out{DraftStep::purpose, DraftStep::instructions};
  if (assistant && !isNew() && !voice) out.push_back(DraftStep::aiEdit);
  out.push_back(DraftStep::options);
  if (!voice) out.push_back(DraftStep::model);
  if (assistant && !voice) out.push_back(DraftStep::permissions);
  if (assistant) out.push_back(DraftStep::ownership);
  out.push_back(DraftStep::tools);
  if (assistant) out.push_back(DraftStep::closing);
  QStringList names;
  // Only the pointer is passed, so the raw values must end in a zero byte, as string literals do.
  for (DraftStep step : out) names.push_back(QString::fromUtf8(draftStepRawValue(step).data()));
  return names;
}

// Groups the problems by step: two missing fields of one step become one entry with both names, in
// the order the draft checks them.
QVariantMap AssistantEditorModel::problems() const {
  QVariantMap out;
  for (const auto& problem : draft_.problems()) {
    const QString step = QString::fromUtf8(draftStepRawValue(problem.step).data());
    QStringList fields = out.value(step).toStringList();
    fields.push_back(app::toQString(problem.field));
    out.insert(step, fields);
  }
  return out;
}

QVariantList AssistantEditorModel::modelRows() const {
  QVariantList rows;
  bool listed = false;
  for (const auto& model : services_.models) {
    rows.push_back(QVariantMap{{"identifier", app::toQString(model.identifier)}, {"label", app::toQString(model.label)}});
    listed = listed || model.identifier == draft_.model;
  }
  // A record can name a model the user is not offered. It gets a row of its own, labelled with its
  // identifier, so the current choice stays visible and is not lost on a save.
  if (!draft_.model.empty() && !listed)
    rows.push_back(QVariantMap{{"identifier", app::toQString(draft_.model)}, {"label", app::toQString(draft_.model)}});
  return rows;
}

// Empty when the draft's model is not in the list; the tools are then chosen for an unknown
// provider.
std::string AssistantEditorModel::providerOfDraftModel() const {
  for (const auto& model : services_.models)
    if (model.identifier == draft_.model) return model.provider;
  return {};
}

// The offered tools follow from the draft's model, voice switch and voice model, so a change of
// any of these can change the rows. Groups keep the order of kGroups and tools the order of the
// offer. A group without offered tools is left out.
QVariantList AssistantEditorModel::toolGroups() const {
  const auto offered = tools::available(providerOfDraftModel(), services_.brand == foundation::DesktopBrand::school,
                                        draft_.voice, draft_.voiceModel);
  QVariantList groups;
  for (tools::Group group : tools::kGroups) {
    QVariantList rows;
    for (const auto& id : offered) {
      if (tools::groupOf(id) != group) continue;
      rows.push_back(QVariantMap{{"id", app::toQString(id)},
                                 {"label", app::toQString(tools::label(id))},
                                 {"icon", QString::fromUtf8(tools::icon(id).data())},
                                 {"help", app::toQString(tools::explanation(id, services_.brand))},
                                 {"on", tools::isEnabled(id, draft_.tools)}});
    }
    if (rows.isEmpty()) continue;
    groups.push_back(QVariantMap{{"group", QString::fromUtf8(tools::groupRawValue(group).data())},
                                 {"title", app::toQString(foundation::L10n::localized(tools::groupTitleKey(group)))},
                                 {"tools", rows}});
  }
  return groups;
}

// Without a library the user counts as not student-only, the same reading document() uses for the
// save.
bool AssistantEditorModel::showsVisibility() const {
  const AssistantsModel* library = services_.library.data();
  const bool studentOnly = library != nullptr && library->studentOnly();
  return draft_.ownership == "personal" && !studentOnly;
}

// The key ends in the brand's raw value in capitals, so a raw value "school" gives a key ending in
// "_SCHOOL". Each brand therefore needs its own text under such a key.
QString AssistantEditorModel::placeholderKey() const {
  std::string edition(foundation::rawValue(services_.brand));
  for (char& c : edition) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return app::toQString("DIALOGS.CHATBOT_FORM.ASSISTANT_SYSTEM_PROMPT_PLACEHOLDER_" + edition);
}

QVariantMap AssistantEditorModel::voiceOptions() const { return loadVoiceOptions(foundation::L10n::sharedLanguage()); }

QString AssistantEditorModel::shownName(const QString& stored) const {
  return app::toQString(strippedStoredFileName(stored.toStdString()));
}

// Works only the first time; a repeated call would overwrite the user's edits with the stored
// record.
void AssistantEditorModel::load() {
  if (loaded_) return;
  loaded_ = true;
  changeDraft([&](AssistantDraft& d) {
    // Must come before the record is read: the draft keeps this model when the record names none.
    d.model = defaultModelIdentifier(services_.models, services_.favouriteModel);
    if (item_) {
      d.load(item_->data);
    } else {
      d.visibility = "openbaar";
    }
  });
  // From here on the loaded state, defaults included, is what later edits are measured against.
  saved_ = draft_;
  // Needed although changeDraft has already signalled: at that moment saved_ still held the old
  // draft, so a listener would have read unsaved changes.
  Q_EMIT draftChanged();  // dirty
  // The owners and the revision are asked for assistants only, so a role is ready at once.
  if (kind_ == Kind::role || services_.functions == nullptr) {
    loading_ = false;
    Q_EMIT stateChanged();
    return;
  }
  DocumentData payload{{"type", DocumentValue("assistent")}};
  if (item_) payload["id"] = item_->recordID;
  if (services_.context.session.schoolID) payload["schoolId"] = *services_.context.session.schoolID;
  // Copied out of the members because the job runs on another thread and must not read the model;
  // the gateway itself has to outlive the job.
  foundation::FunctionGateway* functions = services_.functions;
  const std::string tenant = services_.context.tenant.tenant;
  QPointer<AssistantEditorModel> self(this);
  jobs_.start([self, functions, tenant, payload](std::stop_token stop) {
    std::optional<DocumentData> answer;
    try {
      answer = AssistantBackend(*functions, tenant).call("editor", payload, stop);
    } catch (const std::exception&) {
      // Without the backend's answer the user may keep the stored owner.
    }
    app::postGuarded(self, [self, answer] {
      AssistantEditorModel* m = self.data();
      if (m == nullptr) return;
      if (answer) {
        // An offered but empty list stays empty, and the check below then leaves the draft's owner
        // alone.
        m->ownerships_ = offeredOwnerships(*answer).value_or(std::vector<std::string>{"personal"});
        const std::string* revision = textField(*answer, "revision");
        // An answer without a revision clears it, and a save then goes without one.
        m->revision_ = revision != nullptr ? std::optional<std::string>(*revision) : std::nullopt;
        const auto& offered = m->ownerships_;
        // Moves the draft to the first offered owner when its own is not on offer. With a stored
        // owner "x" and only "personal" offered, draft and saved copy both become "personal", so
        // the editor does not report a change the user never made. If the user picked another
        // owner while waiting, the saved copy keeps the stored one and the draft counts as
        // changed.
        if (!offered.empty() && std::find(offered.begin(), offered.end(), m->draft_.ownership) == offered.end()) {
          // The owner the backend offers is part of what was loaded.
          if (m->saved_.ownership == m->draft_.ownership) m->saved_.ownership = offered.front();
          m->changeDraft([&](AssistantDraft& d) { d.ownership = offered.front(); });
        }
      }
      // Loading ends after a failed call too; otherwise the editor would wait for ever.
      m->loading_ = false;
      Q_EMIT m->stateChanged();
    });
  });
}

// The single entry for form fields by name. An unknown name or a value of the wrong type is
// ignored: the text "true" for "voice" changes nothing, because only a real bool is taken.
void AssistantEditorModel::set(const QString& field, const QVariant& value) {
  const std::string name = field.toStdString();
  const auto text = [&](std::string AssistantDraft::*member) {
    if (value.typeId() != QMetaType::QString) return;
    changeDraft([&](AssistantDraft& d) { d.*member = value.toString().toStdString(); });
  };
  const auto flag = [&](bool AssistantDraft::*member) {
    if (value.typeId() != QMetaType::Bool) return;
    changeDraft([&](AssistantDraft& d) { d.*member = value.toBool(); });
  };
  // The names match the keys of draftMap(), so QML reads and writes a field under one name. A new
  // draft field needs an entry in both places.
  static const std::map<std::string, std::string AssistantDraft::*, std::less<>> texts{
      {"name", &AssistantDraft::name},           {"summary", &AssistantDraft::summary},
      {"systemPrompt", &AssistantDraft::systemPrompt}, {"firstPrompt", &AssistantDraft::firstPrompt},
      {"model", &AssistantDraft::model},         {"sourceText", &AssistantDraft::sourceText},
      {"ownership", &AssistantDraft::ownership}, {"visibility", &AssistantDraft::visibility},
      {"voiceModel", &AssistantDraft::voiceModel}, {"language", &AssistantDraft::language},
      {"voiceName", &AssistantDraft::voiceName}, {"geminiVoice", &AssistantDraft::geminiVoice},
      {"geminiLanguage", &AssistantDraft::geminiLanguage}};
  static const std::map<std::string, bool AssistantDraft::*, std::less<>> flags{
      {"voice", &AssistantDraft::voice},
      {"canViewFiles", &AssistantDraft::canViewFiles},
      {"canViewImages", &AssistantDraft::canViewImages},
      {"canAddFiles", &AssistantDraft::canAddFiles},
      {"canAddImages", &AssistantDraft::canAddImages}};
  if (const auto found = texts.find(name); found != texts.end()) return text(found->second);
  if (const auto found = flags.find(name); found != flags.end()) {
    // A role is never a voice assistant.
    if (name == "voice" && kind_ == Kind::role) return;
    return flag(found->second);
  }
}

void AssistantEditorModel::setTool(const QString& id, bool on) {
  changeDraft([&](AssistantDraft& d) { tools::setEnabled(id.toStdString(), on, d.tools); });
}

// Replaces the whole list. As in the other attachment methods, a kind other than "images" means
// the files.
void AssistantEditorModel::setAttachments(const QString& kind, const QStringList& names) {
  changeDraft([&](AssistantDraft& d) { (kind == QLatin1String("images") ? d.images : d.files) = stdList(names); });
}

void AssistantEditorModel::removeAttachment(const QString& kind, const QString& name) {
  // Compares with the stored name, not with the shortened one shownName() gives for display, and
  // removes every equal entry.
  const std::string stored = name.toStdString();
  changeDraft([&](AssistantDraft& d) {
    auto& list = kind == QLatin1String("images") ? d.images : d.files;
    list.erase(std::remove(list.begin(), list.end(), stored), list.end());
  });
}

// Uploads local files in one job and adds each to the draft as it finishes. The counter goes up
// once per drop, not per file, and comes down in the last posted step.
void AssistantEditorModel::uploadDropped(const QString& kind, const QList<QUrl>& files) {
  std::vector<std::filesystem::path> paths;
  // Links dragged from elsewhere have no local path and are skipped; a drop of only such links
  // does nothing.
  for (const QUrl& url : files)
    if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
  if (paths.empty() || services_.backend == nullptr || services_.functions == nullptr) return;
  ++uploads_;
  backend::Backend* store = services_.backend;
  foundation::FunctionGateway* gateway = services_.functions;
  const foundation::SignedInContext context = services_.context.foundationContext();
  const bool images = kind == QLatin1String("images");
  QPointer<AssistantEditorModel> self(this);
  // One after the other, in the order of the drop.
  jobs_.start([self, store, gateway, context, paths, images](std::stop_token stop) {
    for (const auto& path : paths) {
      std::string name;
      std::string error;
      // Caught per file, so one failed upload shows its error while the files after it still go
      // up.
      try {
        name = foundation::CloudFileStore(*store, *gateway, context).upload(path, false, {}, stop).fileName;
      } catch (const std::exception& e) {
        error = friendlyErrorMessage(e);
      }
      app::postGuarded(self, [self, name, error, images] {
        AssistantEditorModel* m = self.data();
        if (m == nullptr) return;
        if (!error.empty()) return m->setError(app::toQString(error));
        m->changeDraft([&](AssistantDraft& d) { (images ? d.images : d.files).push_back(name); });
      });
    }
    // Posted after the results of the files and also when each of them failed, so the count does
    // not stay raised.
    app::postGuarded(self, [self] {
      AssistantEditorModel* m = self.data();
      if (m == nullptr) return;
      --m->uploads_;
      Q_EMIT m->stateChanged();
    });
  });
}

// Collects what the record needs besides the draft. Every call for a new record draws another id,
// so a save builds the document once and passes that one on.
DocumentData AssistantEditorModel::document() const {
  DraftSaveContext context;
  context.item = item_;
  context.role = kind_ == Kind::role;
  context.newId = services_.newId ? services_.newId() : core::UuidSource::random().next();
  context.displayName = services_.context.displayName;
  context.tenant = services_.context.tenant.tenant;
  // The staff record is optional, and so is its id; without either the profile id stays unset.
  if (const auto& profile = services_.context.session.profile) {
    if (const std::string* id = textField(*profile, "id")) context.profileId = *id;
  }
  context.schoolID = services_.context.session.schoolID;
  const AssistantsModel* library = services_.library.data();
  context.studentOnly = library != nullptr && library->studentOnly();
  return draftDocument(draft_, context);
}

// Stores the draft on one of two routes: a role is merged into the account's role list, an
// assistant goes to the backend function. Both end in finishSave, on each early return too,
// because saving_ is raised here and lowered only there.
void AssistantEditorModel::save() {
  if (!canSave()) return;
  saving_ = true;
  // The user can go on typing during the save; finishSave compares later edits with what was
  // really sent.
  sending_ = draft_;
  error_.clear();
  Q_EMIT stateChanged();
  DocumentData record = document();

  if (kind_ == Kind::role) {
    // The role goes into the user's role list of the account record.
    AssistantsModel* library = services_.library.data();
    if (library == nullptr) return finishSave(foundation::L10n::localized("ERRORS.GENERIC"));
    DocumentValue::Array roles;
    bool replaced = false;
    // Relies on draftDocument writing a text id into every record.
    const std::string id = *textField(record, "id");
    // The role list is one field of the account and is written as a whole, so the other roles are
    // copied along. The edited role is merged key by key: {id: A, x: 1, naam: old} with {id: A,
    // naam: new} becomes {id: A, x: 1, naam: new}.
    for (auto role : roleMaps(library->account())) {
      if (const std::string* own = textField(role, "id"); own != nullptr && *own == id) {
        for (const auto& [key, value] : record) role.insert_or_assign(key, value);
        replaced = true;
      }
      roles.emplace_back(std::move(role));
    }
    // A new role has no match, and neither has one that left the list while it was being edited;
    // both are added at the end.
    if (!replaced) roles.emplace_back(record);
    // Success is told, and the editor closes, only once the write is
    // stored; a failed write keeps the editor open with its draft.
    QPointer<AssistantEditorModel> self(this);
    QPointer<AssistantsModel> owner(library);
    library->updateAccount({{std::string(fields::kRoles), DocumentValue(std::move(roles))}},
                           {}, [self, owner](const std::string& error) {
                             AssistantEditorModel* e = self.data();
                             // With the library gone nothing can be reloaded, but if the error is
                             // empty the write stands, and finishSave treats it as a success.
                             if (!error.empty() || owner.isNull()) {
                               if (e != nullptr) e->finishSave(error);
                               return;
                             }
                             owner->announceAndReload(localizedText("DASHBOARD.LINKS.ROLE_UPDATED_SUCCESS"), [self] {
                               if (AssistantEditorModel* m = self.data()) m->finishSave({});
                             });
                           });
    return;
  }

  if (services_.functions == nullptr) return finishSave(foundation::L10n::localized("ERRORS.GENERIC"));
  const bool isNewRecord = isNew();
  // A new record has no revision to hold the save to.
  const std::optional<std::string> revision = isNewRecord ? std::nullopt : revision_;
  // Both lists are copied now, because the job runs while the draft may still change.
  std::vector<std::string> names = draft_.files;
  names.insert(names.end(), draft_.images.begin(), draft_.images.end());

  foundation::FunctionGateway* functions = services_.functions;
  backend::Backend* store = services_.backend;
  const std::string tenant = services_.context.tenant.tenant;
  const std::string uid = services_.context.uid;
  QPointer<AssistantEditorModel> self(this);
  // Runs to its end also when the window has closed (the hub keeps the
  // model until then).
  jobs_.start([self, functions, store, tenant, uid, record = std::move(record), revision, names,
               isNewRecord](std::stop_token) {
    std::string error;
    try {
      AssistantBackend(*functions, tenant).save(record, "publish", revision, isNewRecord);
    } catch (const std::exception& e) {
      // The conflict has a text of its own, since trying again with the same revision would fail
      // again.
      error = isRevisionConflict(std::current_exception()) ? foundation::L10n::localized(kConflictKey)
                                                           : friendlyErrorMessage(e);
    }
    // Only after a stored save: the files of a failed one keep their expiry.
    if (error.empty() && store != nullptr && !names.empty()) {
      // The assistant's own files no longer expire; a failure here is not
      // the save's.
      try {
        foundation::FlamelinkStore records(*store, uid, tenant);
        for (const auto& name : names) {
          // Caught per name, so one record that cannot be read or written does not keep the others
          // from being updated.
          try {
            // Matches the stored file name among the records this user created. A file uploaded by
            // someone else is not found and keeps its expiry.
            const auto request = backend::Query(backend::CollectionPath::fromSegments({"bestanden"}))
                                     .whereEqualTo(backend::FieldPath("_fl_meta_.createdBy"), DocumentValue(uid))
                                     .whereEqualTo(backend::FieldPath("file"), DocumentValue(name))
                                     .limit(1);
            const auto found = records.database("bestanden").query(request);
            for (const auto& doc : found.documents)
              if (doc.exists()) records.upsert("bestanden", doc.id(), {{"vervaltOp", DocumentValue(nullptr)}});
          } catch (const std::exception&) {
          }
        }
      } catch (const std::exception&) {
      }
    }
    app::postGuarded(self, [self, error, isNewRecord] {
      AssistantEditorModel* m = self.data();
      if (m == nullptr) return;
      AssistantsModel* library = m->services_.library.data();
      // Also taken without a library: there is no list to reload, and an empty error still ends
      // the save as a success.
      if (!error.empty() || library == nullptr) return m->finishSave(error);
      const QString notice =
          localizedText(isNewRecord ? "MESSAGES.ASSISTANT_CREATED" : "APP_MESSAGES.M_6D25C2BFEFB9");
      // The save is finished only after the reload, so the library already shows the record when
      // saved() goes out.
      library->announceAndReload(notice, [self] {
        if (AssistantEditorModel* e = self.data()) e->finishSave({});
      });
    });
  });
}

// The end of both save routes; an empty text means success. The copy sent becomes the saved one,
// not the current draft: if "A" was sent and the name now reads "AB", the draft still counts as
// changed. stateChanged comes before saved(), so a listener that closes the window finds saving_
// already false.
void AssistantEditorModel::finishSave(const std::string& error) {
  saving_ = false;
  if (!error.empty()) error_ = app::toQString(error);
  else saved_ = sending_;
  Q_EMIT stateChanged();
  if (error.empty()) Q_EMIT draftChanged();  // dirty
  if (error.empty()) Q_EMIT saved();
}

// Asks for a proposal on the current draft and puts it straight into the draft, where
// acceptAiEdit() or discardAiEdit() settles it. Nothing is stored until a save. A new record, a
// blank request or a request still running makes this do nothing.
void AssistantEditorModel::requestAiEdit(const QString& request) {
  const std::string prompt = trimmedWhiteSpace(request.toStdString());
  if (!item_ || aiBusy_ || prompt.empty() || services_.functions == nullptr) return;
  aiBusy_ = true;
  Q_EMIT stateChanged();
  DocumentValue::Array history;
  // Sends at most the last 12 turns: with 15 in the history, numbers 3 to 14 go along. The new
  // request is not among them; it travels as "prompt".
  const std::size_t from = aiHistory_.size() > 12 ? aiHistory_.size() - 12 : 0;
  for (std::size_t i = from; i < aiHistory_.size(); ++i)
    history.emplace_back(DocumentValue::Map{{"role", DocumentValue(aiHistory_[i].first)},
                                            {"text", DocumentValue(aiHistory_[i].second)}});
  // The texts come from the draft, so edits not yet saved are taken into account. A visibility
  // other than "openbaar" is sent as "persoonlijk".
  DocumentData payload{
      {"action", DocumentValue("propose")},
      {"tenant", DocumentValue(services_.context.tenant.tenant)},
      {"id", DocumentValue(item_->recordID)},
      {"env", DocumentValue("production")},
      {"prompt", DocumentValue(prompt)},
      {"current", DocumentValue(DocumentValue::Map{{"naam", DocumentValue(draft_.name)},
                                                   {"beschrijving", DocumentValue(draft_.summary)},
                                                   {"systeemPrompt", DocumentValue(draft_.systemPrompt)},
                                                   {"eerstePrompt", DocumentValue(draft_.firstPrompt)}})},
      {"currentSettings",
       DocumentValue(DocumentValue::Map{
           {"brontekst", DocumentValue(draft_.sourceText)},
           {"zichtbaarheid", DocumentValue(draft_.visibility == "openbaar" ? "openbaar" : "persoonlijk")}})},
      {"history", DocumentValue(std::move(history))}};
  if (revision_) payload["revision"] = *revision_;
  foundation::FunctionGateway* functions = services_.functions;
  const std::string tenant = services_.context.tenant.tenant;
  QPointer<AssistantEditorModel> self(this);
  jobs_.start([self, functions, tenant, payload, prompt](std::stop_token stop) {
    std::optional<DocumentData> answer;
    std::string error;
    try {
      answer = AssistantBackend(*functions, tenant).callFunction("editAssistantWithAi", payload, 300, stop);
    } catch (const std::exception&) {
      error = foundation::L10n::localized(isRevisionConflict(std::current_exception())
                                              ? kConflictKey
                                              : aiEditErrorKey(std::current_exception()));
    }
    app::postGuarded(self, [self, answer, error, prompt] {
      AssistantEditorModel* m = self.data();
      if (m == nullptr) return;
      m->aiBusy_ = false;
      // A failure leaves draft, undo point and history as they were, so the same request can be
      // made again.
      if (!answer) {
        m->error_ = app::toQString(error);
        Q_EMIT m->stateChanged();
        return;
      }
      // Null for a missing key and for a value that is not a map. The pointer looks into the
      // answer and is valid only within this function.
      const auto member = [&](std::string_view key) -> const DocumentData* {
        const auto found = answer->find(key);
        return found != answer->end() ? found->second.mapValue() : nullptr;
      };
      // The draft as it was, for an undo; an earlier proposal not yet kept
      // stays the point to go back to.
      if (!m->aiBefore_) m->aiBefore_ = m->draft_;
      // All proposed texts land in one change, so listeners are told once. A field the answer
      // leaves out keeps its value.
      m->changeDraft([&](AssistantDraft& d) {
        if (const DocumentData* proposed = member("proposed")) {
          if (const std::string* t = textField(*proposed, "naam")) d.name = *t;
          if (const std::string* t = textField(*proposed, "beschrijving")) d.summary = *t;
          if (const std::string* t = textField(*proposed, "systeemPrompt")) d.systemPrompt = *t;
          if (const std::string* t = textField(*proposed, "eerstePrompt")) d.firstPrompt = *t;
        }
        if (const DocumentData* settings = member("settings")) {
          if (const std::string* t = textField(*settings, "brontekst")) d.sourceText = *t;
          if (const std::string* t = textField(*settings, "zichtbaarheid")) d.visibility = *t;
        }
      });
      // A later save must name the revision the backend knows now. Unlike in load(), an answer
      // without one keeps the old.
      if (const std::string* revision = textField(*answer, "revision")) m->revision_ = *revision;
      const std::string* explanation = textField(*answer, "explanation");
      m->aiExplanation_ = explanation != nullptr ? app::toQString(*explanation) : QString();
      // Entered only after success, request before explanation. Without an explanation the turn
      // holds the request alone.
      m->aiHistory_.emplace_back("user", prompt);
      if (!m->aiExplanation_.isEmpty()) m->aiHistory_.emplace_back("assistant", m->aiExplanation_.toStdString());
      Q_EMIT m->stateChanged();
    });
  });
}

// Only drops the undo point: the draft already holds the proposal, and the next request starts a
// new point.
void AssistantEditorModel::acceptAiEdit() {
  if (!aiBefore_) return;
  aiBefore_.reset();
  Q_EMIT stateChanged();
}

// Goes back to the draft before the first proposal not yet accepted: after two requests in a row,
// both are undone. Hand edits to these six fields since then are lost too, while tools, files and
// other fields stay. The history is kept, so a next request still sends the discarded turns.
void AssistantEditorModel::discardAiEdit() {
  if (!aiBefore_) return;
  // Only what the AI may change goes back; the record's revision stays the
  // one the backend last reported.
  const AssistantDraft before = *aiBefore_;
  // Cleared before the draft changes, so listeners of that change no longer see a proposal
  // waiting; the copy above is needed for that.
  aiBefore_.reset();
  changeDraft([&](AssistantDraft& d) {
    d.name = before.name;
    d.summary = before.summary;
    d.systemPrompt = before.systemPrompt;
    d.firstPrompt = before.firstPrompt;
    d.sourceText = before.sourceText;
    d.visibility = before.visibility;
  });
  aiExplanation_.clear();
  // Sent even when the texts turn out equal and changeDraft stays silent, because the undo point
  // and the explanation have gone.
  Q_EMIT stateChanged();
}

}  // namespace corvane::assistants
