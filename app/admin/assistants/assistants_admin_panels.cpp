// The panels of the assistant editor: the AI edit, and the voice, tools
// and sharing controls.
#include <memory>

#include <QLocale>

#include "admin/assistants/assistant_admin_operations.h"
#include "admin/assistants/assistants_admin_model.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// A language identifier by its name, the identifier itself when the
// platform has none for it.
QString languageName(const std::string& code) {
  // QLocale turns a name it cannot read into the C locale, which is why that language marks an
  // unknown code below.
  const QLocale locale(QString::fromStdString(code));
  if (locale.language() == QLocale::C) return toQString(code);
  // QLocale fills in a likely territory even for a bare language, so the territory is shown only
  // when the code itself has a hyphen: "nl" gives the language alone, "nl-BE" the language with
  // its territory in brackets.
  const QString territory = code.find('-') != std::string::npos ? locale.nativeTerritoryName() : QString();
  return territory.isEmpty() ? locale.nativeLanguageName() : locale.nativeLanguageName() + " (" + territory + ")";
}

// The outcome for one collection, carried from the background job to the callback that stores it.
// Either records is set or error holds the message to show.
struct AudienceLoad {
  std::string collection;
  std::optional<std::vector<AdminManagedRecord>> records;
  std::string error;
};

}  // namespace

// --- AI edit

QVariantMap AssistantsAdminModel::ai() const {
  // Without a loaded, writable record and its revision the map has no canGenerate or canApply at
  // all. Reading those from it then gives false, which generateProposal() relies on before it
  // dereferences the revision.
  if (!editor_ || editor_->loading || !editor_->writable || !editor_->revision) return {{"available", false}};
  const auto& state = editor_->ai;
  const AiSnapshot snapshot = aiSnapshot(editor_->form.values);
  const bool idle = !model_.busy() && !working_;
  QVariantMap out{{"available", true},
                  {"canGenerate", idle && aiCanGenerate(snapshot) && aiRequestAllowed(state.request)},
                  {"showsProposal", aiShowsProposal(state)}};
  // From here on the proposal is dereferenced, so this return has to stay ahead of it.
  if (!aiShowsProposal(state)) return out;
  const JSONValue& proposal = *state.proposal;
  const auto proposed = proposedTexts(proposal).value_or(std::map<std::string, std::string, std::less<>>{});
  QVariantList fields;
  // Every editable text gets a row, proposed or not; a text missing on either side shows as empty.
  // The current side comes from the baseline and not from the form, so later typing does not
  // change the comparison.
  for (const auto& field : aiEditFields) {
    const auto current = state.baseline.find(field.key);
    const auto next = proposed.find(field.key);
    fields.push_back(QVariantMap{{"key", toQString(std::string(field.key))},
                                 {"label", text(field.label)},
                                 {"current", toQString(current == state.baseline.end() ? "" : current->second)},
                                 {"proposed", toQString(next == proposed.end() ? "" : next->second)}});
  }
  QVariantList settings;
  if (const auto proposedSettingsMap = proposedSettings(proposal))
    for (const auto& [key, value] : *proposedSettingsMap) {
      // A value without a label of its own still gets a row, under the general proposal label, so
      // the user sees that a setting would change too.
      const std::string label = aiSettingLabelKey(value);
      settings.push_back(text(label.empty() ? "ASSISTANTS.AI_EDIT.PROPOSAL" : label));
    }
  QVariantList sources;
  for (const auto& source : proposalSources(proposal))
    sources.push_back(QVariantMap{
        {"name", toQString(source.name)},
        {"caption", text(source.hasText ? "ASSISTANTS.AI_EDIT.SOURCE_USED" : "ASSISTANTS.AI_EDIT.SOURCE_UNAVAILABLE")}});
  // Checked against the form as it is now. A conflicting proposal stays visible but cannot be
  // applied, and typing the old text back makes it applicable again.
  const bool conflict = aiConflict(state, editor_->form.values);
  out.insert({{"explanation", toQString(proposal.string("explanation").value_or(""))},
              {"fields", fields},
              {"settings", settings},
              {"sources", sources},
              {"conflict", conflict},
              {"canApply", idle && !conflict}});
  return out;
}

void AssistantsAdminModel::setAiRequest(const QString& text) {
  // An unchanged text returns before the signal, so a view that writes back what it has just been
  // given does not set off another round.
  if (!editor_ || model_.busy() || working_ || editor_->ai.request == text.toStdString()) return;
  editor_->ai.request = text.toStdString();
  Q_EMIT aiChanged();
}

void AssistantsAdminModel::generateProposal() {
  // Asking the same map the view reads keeps the button and the action under one set of
  // conditions.
  if (!ai().value("canGenerate").toBool()) return;
  // The values the proposal is asked for: edits made while it runs show
  // as a conflict when it arrives.
  const AiSnapshot asked = aiSnapshot(editor_->form.values);
  const JSONValue request = aiEditRequest(editor_->ai, asked, *editor_->revision);
  // The work writes its answer here and the completion reads it. Both closures share ownership, so
  // the value lives as long as either of them does.
  auto answer = std::make_shared<JSONValue>();
  NativeAdminModel* model = &model_;
  // Compared again on completion, so an answer asked for in one editor does not end up in another
  // one opened since.
  const int generation = editorGeneration_;
  // The work gets its own copies of the id, the revision and the request, and does not touch
  // editor_, which may be replaced while it runs.
  perform(
      [model, request, answer, id = editor_->id, revision = *editor_->revision](std::stop_token stop) {
        *answer = proposeAssistantEdit(*model, request, id, revision, stop);
      },
      [this, answer, asked, generation](bool succeeded) {
        // A failure keeps the request, the proposal and the conversation.
        if (!succeeded || !editor_ || generation != editorGeneration_) return;
        // Taking the proposal also empties the request and adds both turns to the conversation.
        // The signal after it tells the view to drop the text it still shows.
        takeAiProposal(editor_->ai, asked, std::move(*answer));
        Q_EMIT aiRequestReset();
      });
}

void AssistantsAdminModel::applyProposal() {
  // applyAiProposal changes the form, so it stands last in the condition and runs only once the
  // other checks have passed. It returns false without a usable proposal or on a conflict, and
  // then no signal goes out.
  if (!editor_ || model_.busy() || working_ || !applyAiProposal(editor_->ai, editor_->form)) return;
  Q_EMIT fieldsChanged();
  valuesChanged();
}

// --- voice, tools and sharing

QVariantMap AssistantsAdminModel::controls() const {
  // While the record loads the map is empty, so canRetry reads as false in retryRecipients().
  if (!editor_ || editor_->loading) return {};
  const auto& values = editor_->form.values;
  QVariantList voices;
  for (const auto& voice : geminiVoices(voiceOptions_)) voices.push_back(QVariantMap{{"value", toQString(voice)}, {"label", toQString(voice)}});
  QVariantList languages{QVariantMap{{"value", ""}, {"label", text("ADMIN.POLICY_COMMON.INHERIT")}}};
  for (const auto& code : geminiLanguages(voiceOptions_))
    languages.push_back(QVariantMap{{"value", toQString(code)}, {"label", languageName(code)}});
  QVariantList tools;
  for (const auto& field : toolFields_) {
    const std::string id = toolIdOf(field);
    tools.push_back(QVariantMap{{"id", toQString(id)}, {"label", text(field.label)}, {"mode", toQString(toolMode(values, id))}});
  }
  QVariantList modes;
  // The same five values that setToolMode() accepts. A mode added only here would be offered but
  // ignored when chosen.
  for (const auto& [value, label] : {std::pair{"inherit", "ADMIN.POLICY_COMMON.INHERIT"}, std::pair{"auto", "TOOLS.AUTO"},
                                     std::pair{"enabled", "TOOLS.ON"}, std::pair{"disabled", "TOOLS.OFF"},
                                     std::pair{"hidden", "TOOLS.HIDDEN"}})
    modes.push_back(QVariantMap{{"value", value}, {"label", text(label)}});
  QVariantList audiences;
  for (const auto& audience : assistantAudiences(schoolEdition_)) {
    const auto references = sharedReferences(values, audience.field);
    const auto loaded = editor_->recipients.find(audience.collection);
    QVariantList rows;
    // A collection that has not been loaded counts as an empty list.
    for (const auto& row : recipientRows(loaded == editor_->recipients.end() ? std::vector<AdminManagedRecord>{}
                                                                             : loaded->second,
                                         values, audience)) {
      // A reference is the collection, a slash and the id, so equal ids in two collections stay
      // apart.
      const bool on = references.contains(audience.collection + "/" + row.id);
      rows.push_back(QVariantMap{{"id", toQString(row.id)},
                                 {"name", toQString(*row.data.at("naam").stringValue())},
                                 {"on", on},
                                 {"enabled", on || references.size() < kMaxSharedReferences}});
    }
    const auto error = editor_->recipientErrors.find(audience.collection);
    audiences.push_back(QVariantMap{{"collection", toQString(audience.collection)},
                                    {"field", toQString(audience.field)},
                                    {"label", text(audience.label)},
                                    {"error", toQString(error == editor_->recipientErrors.end() ? "" : error->second)},
                                    {"rows", rows}});
  }
  // The flag is optional; an absent one counts as not shared.
  const bool boardShared = values.flag(kBoardWideShare) == std::optional<bool>(true);
  return {{"voice", values.flag(kVoiceSwitch) == std::optional<bool>(true)},
          {"voices", voices},
          {"geminiVoice", toQString(shownGeminiVoice(values))},
          {"languages", languages},
          {"geminiLanguage", toQString(textValue(values, "geminiLanguageCode"))},
          {"tools", tools},
          {"toolModes", modes},
          {"boardShown", editor_->canShareBoard || boardShared},
          {"boardShared", boardShared},
          {"recipientsLoading", editor_->recipientsLoading},
          {"showsRetry", !editor_->recipientErrors.empty()},
          {"canRetry", !editor_->recipientsLoading && !model_.busy() && !model_.schoolID().empty()},
          {"audiences", audiences}};
}

void AssistantsAdminModel::selectVoiceModel(const QString& model) {
  const std::string value = model.toStdString();
  if (!editable() || (value != "gpt-live-1" && value != "gemini-live")) return;
  // Inside the class the bare name finds this method itself, so the free function needs its
  // namespace. The same goes for the other setters below.
  admin::selectVoiceModel(editor_->form, value);
  valuesChanged();
}

void AssistantsAdminModel::selectGeminiVoice(const QString& voice) {
  // This check comes before any use of editor_, because the lines after it dereference it without
  // a test of their own.
  if (!editable()) return;
  admin::selectGeminiVoice(editor_->form, voice.toStdString());
  valuesChanged();
}

void AssistantsAdminModel::selectGeminiLanguage(const QString& language) {
  if (!editable()) return;
  admin::selectGeminiLanguage(editor_->form, language.toStdString());
  valuesChanged();
}

void AssistantsAdminModel::setToolMode(const QString& toolId, const QString& mode) {
  static const std::set<std::string> modes{"inherit", "auto", "enabled", "disabled", "hidden"};
  const std::string id = toolId.toStdString();
  // Only a tool the panel lists can be written, so an unknown id from the view leaves the form as
  // it was.
  const bool known = std::any_of(toolFields_.begin(), toolFields_.end(), [&](const auto& f) { return toolIdOf(f) == id; });
  if (!editable() || !known || !modes.contains(mode.toStdString())) return;
  admin::setToolMode(editor_->form, id, mode.toStdString());
  valuesChanged();
}

void AssistantsAdminModel::setBoardShared(bool on) {
  if (!editable()) return;
  // Without the right to share board-wide only an existing share is undone.
  const bool shared = editor_->form.values.flag(kBoardWideShare) == std::optional<bool>(true);
  // Without the right, only shared together with off passes; the other three combinations return
  // here.
  if (!editor_->canShareBoard && !(shared && !on)) return;
  writeValue(editor_->form, kBoardWideShare, on);
  valuesChanged();
}

void AssistantsAdminModel::setShared(const QString& collection, const QString& id, bool on) {
  // The id becomes part of a stored reference, so it has to be a valid document id before anything
  // is written.
  if (!editable() || !isDocumentID(id.toStdString())) return;
  for (const auto& audience : assistantAudiences(schoolEdition_)) {
    if (audience.collection != collection.toStdString()) continue;
    // The limit holds back only switching on. Switching off works at the limit too, in line with
    // the enabled value in controls().
    if (on && sharedReferences(editor_->form.values, audience.field).size() >= kMaxSharedReferences) return;
    admin::setShared(editor_->form, on, audience.collection, id.toStdString(), audience.field);
    valuesChanged();
    return;
  }
}

QVariantList AssistantsAdminModel::attachments() const {
  QVariantList out;
  if (!editor_ || editor_->loading) return out;
  // The name is the stored one, which removeAttachment() expects back; the display name is only
  // for showing.
  for (const auto& name : attachmentNames(editor_->form.values))
    out.push_back(QVariantMap{{"name", toQString(name)},
                              {"display", toQString(attachmentDisplayName(editor_->form.values, name))},
                              {"image", isImageAttachment(name)}});
  return out;
}

void AssistantsAdminModel::removeAttachment(const QString& name) {
  if (!editable()) return;
  admin::removeAttachment(editor_->form, name.toStdString());
  valuesChanged();
}

void AssistantsAdminModel::retryRecipients() {
  if (controls().value("canRetry").toBool()) loadRecipients();
}

void AssistantsAdminModel::loadRecipients() {
  // One load at a time for each editor. Without a school there is nothing to load from, and the
  // flag must not be set, since no callback would clear it.
  if (!editor_ || editor_->recipientsLoading || model_.schoolID().empty()) return;
  editor_->recipientsLoading = true;
  Q_EMIT controlsChanged();
  // Collected before the job starts, so that the work reads no member of this object.
  std::vector<std::string> collections;
  for (const auto& audience : assistantAudiences(schoolEdition_)) collections.push_back(audience.collection);
  NativeAdminModel* model = &model_;
  const int generation = editorGeneration_;
  const auto store = [this, generation](std::vector<AudienceLoad> loads) {
    // The loading flag belongs to the editor, so a late result for an earlier one must not clear
    // the flag of its successor.
    if (!editor_ || generation != editorGeneration_) return;
    for (auto& load : loads) {
      if (load.records) {
        editor_->recipients[load.collection] = std::move(*load.records);
        editor_->recipientErrors.erase(load.collection);
      } else {
        // Records from an earlier successful load stay in place, so after a failed reload the rows
        // remain, with the error beside them.
        editor_->recipientErrors[load.collection] = load.error;
      }
    }
    editor_->recipientsLoading = false;
    Q_EMIT controlsChanged();
  };
  jobs_.run(
      this,
      [model, collections](std::stop_token stop) {
        // One audience after another; a failed one does not stop the rest.
        std::vector<AudienceLoad> loads;
        for (const auto& collection : collections) {
          AudienceLoad load{collection, std::nullopt, {}};
          try {
            load.records = publishedRecipients(model->loadSchoolEmployees(collection, stop));
          } catch (...) {
            load.error = model->errorMessage(std::current_exception());
          }
          loads.push_back(std::move(load));
        }
        return loads;
      },
      store, [this, generation](std::exception_ptr) {
        if (!editor_ || generation != editorGeneration_) return;
        editor_->recipientsLoading = false;
        Q_EMIT controlsChanged();
      });
}

}  // namespace corvane::app::admin
