/*
 * Holds the settings sheet's working copy of a workflow, so edits reach the editor only through
 * `save`. The copy is taken from the editor's document at construction; setters change it and emit
 * `changed`, and the row getters build their lists anew from the copy, the services and the
 * ownership scopes. The scopes arrive separately through `setScopes`, so the ownership getters can
 * give other answers after it.
 */
#include "workflows/workflow_settings_draft.h"

#include <algorithm>

#include "assistants/file_library.h"
#include "assistants/library_items.h"
#include "assistants/tool_catalogue.h"
#include "ui/qt_conversions.h"
#include "workflows/graph/workflow_graph.h"
#include "workflows/workflow_editor_model.h"

namespace corvane::workflows {

namespace {

QVariantList pickerList(const std::vector<PickerRow>& rows) {
  QVariantList out;
  for (const PickerRow& row : rows) out.push_back(QVariantMap{{"value", app::toQString(row.value)}, {"label", app::toQString(row.label)}});
  return out;
}

std::vector<PickerRow> pickerRows(const std::vector<WorkflowEditorModel::ModelChoice>& models) {
  std::vector<PickerRow> rows;
  for (const auto& m : models) rows.push_back({m.identifier, m.label});
  return rows;
}

// Each row carries both names: `name` is the stored one, which `removeChosen` compares with, and
// `display` is the stripped form for showing.
QVariantList chosenList(const std::vector<std::string>& names) {
  QVariantList out;
  for (const std::string& name : names)
    out.push_back(QVariantMap{{"name", app::toQString(name)}, {"display", app::toQString(assistants::strippedStoredFileName(name))}});
  return out;
}

QStringList nameList(const std::vector<std::string>& names) {
  QStringList out;
  for (const std::string& name : names) out.push_back(app::toQString(name));
  return out;
}

}  // namespace

WorkflowSettingsDraft::WorkflowSettingsDraft(WorkflowEditorModel& editor, QObject* parent)
    : QObject(parent),
      editor_(&editor),
      services_(editor.services()),
      settings_(WorkflowSettings::from(editor.document(), editor.isNew())),
      isNew_(editor.isNew()) {}

// The ownership section, picker and rows are worked out from the scopes on each read, so their
// arrival has to be signalled like an edit.
void WorkflowSettingsDraft::setScopes(std::vector<core::JSONObject> scopes) {
  scopes_ = std::move(scopes);
  scopesLoaded_ = true;
  Q_EMIT changed();
}

void WorkflowSettingsDraft::edited() { Q_EMIT changed(); }

// Without a text lookup the key itself is shown.
QString WorkflowSettingsDraft::text(const std::string& key) const {
  return app::toQString(services_.texts ? services_.texts(key, {}) : key);
}

// Writing the value already held returns before `changed`, so a field that writes back what it
// just read does not start another round of updates. The flag setters below keep the same rule.
#define CORVANE_DRAFT_TEXT(Getter, Setter, member)                       \
  QString WorkflowSettingsDraft::Getter() const { return app::toQString(settings_.member); } \
  void WorkflowSettingsDraft::Setter(const QString& value) {            \
    if (app::toStdString(value) == settings_.member) return;                       \
    settings_.member = app::toStdString(value);                                    \
    edited();                                                           \
  }
CORVANE_DRAFT_TEXT(name, setName, name)
CORVANE_DRAFT_TEXT(summary, setSummary, summary)
CORVANE_DRAFT_TEXT(model, setModel, model)
CORVANE_DRAFT_TEXT(imageModel, setImageModel, imageModel)
CORVANE_DRAFT_TEXT(sourceText, setSourceText, sourceText)
CORVANE_DRAFT_TEXT(ownership, setOwnership, ownership)
CORVANE_DRAFT_TEXT(visibility, setVisibility, visibility)
#undef CORVANE_DRAFT_TEXT

#define CORVANE_DRAFT_FLAG(Setter, member)         \
  void WorkflowSettingsDraft::Setter(bool value) { \
    if (value == settings_.member) return;         \
    settings_.member = value;                      \
    edited();                                      \
  }
CORVANE_DRAFT_FLAG(setCanViewFiles, canViewFiles)
CORVANE_DRAFT_FLAG(setCanViewImages, canViewImages)
CORVANE_DRAFT_FLAG(setCanAddFiles, canAddFiles)
CORVANE_DRAFT_FLAG(setCanAddImages, canAddImages)
#undef CORVANE_DRAFT_FLAG

bool WorkflowSettingsDraft::canSave() const { return !graph::trimmedHorizontalSpace(settings_.name).empty(); }

QVariantList WorkflowSettingsDraft::modelRows() const {
  return pickerList(chatModelRows(pickerRows(services_.models), settings_.model));
}

QVariantList WorkflowSettingsDraft::imageModelRows() const {
  // The namespace is needed here: inside this method the plain name finds the method itself, which
  // hides the free function. The ownership getters below qualify their calls for the same reason.
  return pickerList(workflows::imageModelRows(text("SHARED.WORKFLOW.DEFAULT_IMAGE_MODEL").toStdString(),
                                              pickerRows(services_.imageModels), settings_.imageModel));
}

// The tools on offer depend on the provider of the chosen model, so a change of model can change
// these rows. The tools already in the settings are passed along with the offered ones when the
// rows are made.
QVariantList WorkflowSettingsDraft::toolRows() const {
  const auto& services = services_;
  // Stays empty when the chosen model is not among the user's chat models; the tools are then
  // asked for with an empty provider.
  std::string provider;
  for (const auto& m : services.models)
    if (m.identifier == settings_.model) {
      provider = m.provider;
      break;
    }
  const bool school = services.brand == foundation::DesktopBrand::school;
  const std::vector<std::string> offered = assistants::tools::available(provider, school, false, "");
  QVariantList out;
  for (const std::string& id : settingsToolRows(offered, settings_.tools))
    out.push_back(QVariantMap{{"id", app::toQString(id)},
                              {"label", app::toQString(assistants::tools::label(id))},
                              {"icon", app::toQString(std::string(assistants::tools::icon(id)))},
                              {"explanation", app::toQString(assistants::tools::explanation(id, services.brand))},
                              {"on", settings_.toolOn(id)}});
  return out;
}

// A server whose name is absent or not a string still gets a row, with an empty name. Skipping it
// would shift the later rows, and `removeServer` takes a row's index as the position in the
// settings.
QVariantList WorkflowSettingsDraft::servers() const {
  QVariantList out;
  for (const core::JSONObject& server : settings_.servers) {
    const core::JSONValue* name = server.find("name");
    out.push_back(QVariantMap{{"name", name != nullptr && name->isString() ? app::toQString(*name->stringValue()) : QString()},
                              {"address", app::toQString(serverAddress(server))}});
  }
  return out;
}

QVariantList WorkflowSettingsDraft::files() const { return chosenList(settings_.files); }
QVariantList WorkflowSettingsDraft::images() const { return chosenList(settings_.images); }
QStringList WorkflowSettingsDraft::fileNames() const { return nameList(settings_.files); }
QStringList WorkflowSettingsDraft::imageNames() const { return nameList(settings_.images); }

bool WorkflowSettingsDraft::showsOwnershipSection() const {
  return workflows::showsOwnershipSection(ownershipChoices(scopes_), services_.studentOnly);
}

bool WorkflowSettingsDraft::showsOwnershipPicker() const { return workflows::showsOwnershipPicker(ownershipChoices(scopes_)); }

// Visibility is a choice for personal ownership only, and users limited to the student role do not
// get it. Choosing another ownership hides it but leaves the stored visibility value untouched.
bool WorkflowSettingsDraft::showsVisibility() const {
  return settings_.ownership == "personal" && !services_.studentOnly;
}

// The current ownership is passed along with the choices drawn from the scopes, and each label
// depends on the edition as well as the value.
QVariantList WorkflowSettingsDraft::ownershipRows() const {
  QVariantList out;
  for (const std::string& value : workflows::ownershipRows(ownershipChoices(scopes_), settings_.ownership))
    out.push_back(QVariantMap{{"value", app::toQString(value)},
                              {"label", text(assistants::ownershipLabelKey(value, schoolEdition()))}});
  return out;
}

QString WorkflowSettingsDraft::ownershipHint() const { return text(assistants::ownershipHintKey(schoolEdition())); }

void WorkflowSettingsDraft::setToolOn(const QString& id, bool on) {
  settings_.setToolOn(app::toStdString(id), on);
  edited();
}

void WorkflowSettingsDraft::removeServer(int index) {
  // With two servers, 0 and 1 pass; -1 and 2 return without a signal. Casting the size to int
  // keeps the comparison signed.
  if (index < 0 || index >= static_cast<int>(settings_.servers.size())) return;
  settings_.servers.erase(settings_.servers.begin() + index);
  edited();
}

// Replaces the whole list in the order given, instead of adding to it. Any kind other than
// "images" means the files, here and in `removeChosen`.
void WorkflowSettingsDraft::setChosen(const QString& kind, const QStringList& names) {
  std::vector<std::string>& list = kind == QLatin1String("images") ? settings_.images : settings_.files;
  list.clear();
  for (const QString& name : names) list.push_back(app::toStdString(name));
  edited();
}

void WorkflowSettingsDraft::removeChosen(const QString& kind, const QString& name) {
  std::vector<std::string>& list = kind == QLatin1String("images") ? settings_.images : settings_.files;
  // Removes every entry equal to the stored name, so duplicates go together. A name that is not in
  // the list changes nothing, though `changed` is still emitted.
  std::erase(list, app::toStdString(name));
  edited();
}

// Refuses when the editor is gone or the name is blank: a name of three spaces trims to nothing.
// True means that the editor was handed the copy together with the scopes held at that moment; the
// draft keeps its own copy.
bool WorkflowSettingsDraft::save() {
  WorkflowEditorModel* editor = editor_.data();
  if (editor == nullptr || !canSave()) return false;
  editor->applySettings(settings_, scopes_);
  return true;
}

}  // namespace corvane::workflows
