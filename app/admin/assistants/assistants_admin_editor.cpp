// The assistant editor of the administration: its load, its form fields
// and settings, and the completeness its save asks.
#include <QUuid>

#include "admin/assistants/assistant_admin_operations.h"
#include "admin/assistants/assistants_admin_model.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "assistants/library_items.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

}  // namespace

// Opens one editor at a time: the call is dropped for an invalid id, while a list page loads,
// while the model is busy or while another editor is open. Access is checked before any editor
// state exists, so a refusal shows as the list's error and leaves no half-open editor behind.
void AssistantsAdminModel::openEditor(const QString& id) {
  std::string key = id.toStdString();
  if (!isDocumentID(key) || loading_ || model_.busy() || editor_) return;
  try {
    model_.ensureAccess();
  } catch (...) {
    listError_ = model_.errorMessage(std::current_exception());
    Q_EMIT listChanged();
    return;
  }
  Editor editor;
  editor.id = key;
  // The listed record decides whether the assistant exists; a record with empty data counts as not
  // existing. An id that is not in the loaded list, such as a fresh one, keeps the form's default.
  for (const auto& record : records_)
    if (record.id == key) editor.form.existing = !record.data.empty();
  editor_ = std::move(editor);
  Q_EMIT editorChanged();
  Q_EMIT fieldsChanged();
  loadEditor();
}

void AssistantsAdminModel::newAssistant() {
  // A fresh id takes the road of an existing assistant.
  openEditor(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// Reloads only after a failed load. The error check keeps a stray call from replacing a loaded
// form and the changes made in it.
void AssistantsAdminModel::retryEditor() {
  if (editor_ && !editor_->loading && !model_.busy() && !editor_->error.empty()) loadEditor();
}

// Fetches the form and the model options on a job thread, then swaps them into the editor in one
// go. An existing assistant is asked by its id, a new one by type alone, so the backend's answer
// also supplies the starting form of a new assistant.
void AssistantsAdminModel::loadEditor() {
  if (!editor_) return;
  // Each load takes a new number and its callbacks carry it. If load 1 is still running when the
  // editor is closed (2) and another is opened (3), the answer of load 1 finds 1 against 3 and is
  // dropped instead of filling the wrong assistant.
  const int generation = ++editorGeneration_;
  editor_->loading = true;
  editor_->error.clear();
  Q_EMIT editorChanged();
  const bool existing = editor_->form.existing;
  const JSONValue payload =
      existing ? JSONValue::object({{"id", editor_->id}}) : JSONValue::object({{"type", "assistent"}});
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, payload, existing](std::stop_token stop) {
        const JSONValue answer = manageAssistant(*model, "editor", payload, stop);
        const auto models = assistantModelOptions(*model, stop);
        return std::make_pair(readEditorAnswer(answer, existing, models), models);
      },
      [this, generation](std::pair<AssistantEditorLoad, std::vector<chatmodel::ChatModelOption>> loaded) {
        if (!editor_ || generation != editorGeneration_) return;
        Editor& editor = *editor_;
        auto& [answer, models] = loaded;
        editor.form = std::move(answer.editor);
        editor.ownerships = std::move(answer.ownerships);
        editor.models = std::move(models);
        editor.revision = answer.revision;
        editor.writable = answer.writable;
        editor.deletable = answer.deletable;
        editor.copyable = answer.copyable;
        editor.canShareBoard = answer.canShareBoard;
        editor.loading = false;
        // A load that succeeds clears the error and notice that earlier work left in the shared
        // administration model.
        model_.setError(std::nullopt);
        model_.setNotice(std::nullopt);
        Q_EMIT editorChanged();
        Q_EMIT fieldsChanged();
        Q_EMIT settingsChanged();
        Q_EMIT aiChanged();
        Q_EMIT controlsChanged();
        // Asked only now, once the form and the sharing rights of this editor are in place.
        loadRecipients();
      },
      [this, generation](std::exception_ptr failure) {
        if (!editor_ || generation != editorGeneration_) return;
        editor_->error = model_.errorMessage(failure);
        editor_->loading = false;
        Q_EMIT editorChanged();
      });
}

QString AssistantsAdminModel::editorTitle() const {
  if (!editor_) return {};
  if (!editor_->form.existing) return text("ADMIN.ASSISTENTEN.NEW_ASSISTANT");
  return saveQuestion();
}

// Reads the loaded list, not the form, so a name being typed does not change the title until it is
// saved and the list is read again. A listed record without a text name falls through to the id.
QString AssistantsAdminModel::saveQuestion() const {
  if (!editor_) return {};
  // The record as the list holds it: its name, else its id.
  for (const auto& record : records_)
    if (record.id == editor_->id) {
      const auto name = record.data.find("naam");
      if (name != record.data.end() && name->second.stringValue()) return toQString(*name->second.stringValue());
    }
  return toQString(editor_->id);
}

QVariantList AssistantsAdminModel::fields() const {
  QVariantList out;
  if (!editor_) return out;
  for (const auto& field : assistantTextFields)
    out.push_back(QVariantMap{{"key", toQString(std::string(field.key))},
                              {"label", text(field.label)},
                              {"value", toQString(textValue(editor_->form.values, field.key))},
                              {"minLines", field.minLines},
                              {"maxLines", field.maxLines}});
  return out;
}

// Builds the whole settings section from the form on each read, and is empty while the editor
// loads.
QVariantMap AssistantsAdminModel::settings() const {
  if (!editor_ || editor_->loading) return {};
  const auto& form = editor_->form;
  // With labelIsKey the label is a text key still to be translated; otherwise it is already the
  // words to show, as with model names and owners.
  const auto options = [this](const std::vector<AssistantOption>& list, bool labelIsKey) {
    QVariantList out;
    for (const auto& option : list)
      out.push_back(QVariantMap{{"value", toQString(option.value)}, {"label", labelIsKey ? text(option.label) : toQString(option.label)}});
    return out;
  };
  // For example, a stored owner "team" is none of the three known ones and appears as "team",
  // while "school" gets its translated label.
  std::vector<AssistantOption> owners;
  for (const auto& owner : ownerOptions(editor_->ownerships)) {
    // A school's and a board's own words outside the school edition, as in
    // the assistant library; an owner the app does not know shows as stored.
    const bool known = owner == "personal" || owner == "school" || owner == "board";
    owners.push_back({owner, known ? workspace_.texts().text(assistants::ownershipLabelKey(owner, schoolEdition_)) : owner});
  }
  // A switch shows as on only when its flag is stored as true; a missing flag shows as off.
  QVariantList switches;
  for (const auto& entry : assistantSwitches)
    switches.push_back(QVariantMap{{"key", toQString(std::string(entry.key))},
                                   {"label", text(entry.label)},
                                   {"on", form.values.flag(entry.key) == std::optional<bool>(true)}});
  return {{"model", toQString(textValue(form.values, "model"))},
          {"modelOptions", options(modelOptions(textValue(form.values, "model"), editor_->models,
                                                workspace_.texts().text("ADMIN.POLICY_COMMON.INHERIT")),
                                   false)},
          {"owner", toQString(shownOwner(form))},
          {"ownerOptions", options(owners, false)},
          {"showsVisibility", offersVisibility(form)},
          {"visibility", toQString(shownVisibility(form))},
          {"visibilityOptions", options(visibilityOptions(), true)},
          {"status", toQString(form.status)},
          {"statusOptions", options(statusOptions(), true)},
          {"switches", switches},
          {"sourceText", toQString(textValue(form.values, "brontekst", "automatisch"))},
          {"sourceTextOptions", options(sourceTextOptions(), true)}};
}

// An upload joins the form only when it ends, and a successful save closes the editor, so saving
// during an upload would lose that file.
bool AssistantsAdminModel::canSaveEditor() const {
  return editable() && !editor_->form.dirty.empty() && isAssistantComplete(editor_->form.values) && !fileWorkPending();
}

// The gate shared by the setters and the uploads. The first test must stay first, since the rest
// read through editor_.
bool AssistantsAdminModel::editable() const {
  return editor_ && !editor_->loading && editor_->error.empty() && editor_->writable && !model_.busy() && !working_;
}

// Accepts only keys of the assistantTextFields table, so the interface cannot write other values
// through this path.
void AssistantsAdminModel::setField(const QString& key, const QString& value) {
  if (!editable()) return;
  const std::string name = key.toStdString();
  const bool known = std::any_of(assistantTextFields.begin(), assistantTextFields.end(),
                                 [&](const auto& field) { return field.key == name; });
  if (!known) return;
  writeValue(editor_->form, name, value.toStdString());
  Q_EMIT editorChanged();
  Q_EMIT aiChanged();
}

// Tells every section built from the form except the text fields; callers that may alter texts
// emit fieldsChanged themselves.
void AssistantsAdminModel::valuesChanged() {
  Q_EMIT editorChanged();
  Q_EMIT settingsChanged();
  Q_EMIT aiChanged();
  Q_EMIT controlsChanged();
}

void AssistantsAdminModel::setModel(const QString& model) {
  if (!editable()) return;
  writeValue(editor_->form, "model", model.toStdString());
  valuesChanged();
}

// chooseOwner checks the choice against the loaded ownerships and updates the form; when it
// returns false nothing is signalled.
void AssistantsAdminModel::setOwner(const QString& owner) {
  if (!editable() || !chooseOwner(editor_->form, editor_->ownerships, owner.toStdString())) return;
  // An owner's option may bring texts of its own.
  Q_EMIT fieldsChanged();
  valuesChanged();
}

void AssistantsAdminModel::setVisibility(const QString& visibility) {
  const std::string value = visibility.toStdString();
  if (!editable() || (value != "openbaar" && value != "persoonlijk")) return;
  writeValue(editor_->form, "zichtbaarheid", value);
  valuesChanged();
}

void AssistantsAdminModel::setStatus(const QString& status) {
  const std::string value = status.toStdString();
  if (!editable() || (value != "publish" && value != "draft")) return;
  // Qualified because the member function of the same name hides the free one.
  admin::setStatus(editor_->form, value);
  valuesChanged();
}

// The voice switch goes through setVoiceAssistant instead of a plain write, so it is tested before
// the table of ordinary switches. An unknown key changes nothing.
void AssistantsAdminModel::setSwitch(const QString& key, bool on) {
  if (!editable()) return;
  const std::string name = key.toStdString();
  if (name == kVoiceSwitch) {
    setVoiceAssistant(editor_->form, on);
  } else {
    const bool known = std::any_of(assistantSwitches.begin(), assistantSwitches.end(),
                                   [&](const auto& entry) { return entry.key == name; });
    if (!known) return;
    writeValue(editor_->form, name, on);
  }
  valuesChanged();
}

void AssistantsAdminModel::setSourceText(const QString& mode) {
  const std::string value = mode.toStdString();
  if (!editable() || (value != "automatisch" && value != "volledig_vereist")) return;
  writeValue(editor_->form, "brontekst", value);
  valuesChanged();
}

}  // namespace corvane::app::admin
