#include "admin/assistants/assistants_admin_model.h"

#include <QUuid>

#include "admin/assistants/assistant_admin_operations.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "assistants/assistant_draft.h"
#include "corvane/backend/document_value.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

QString q(const std::string& text) { return QString::fromStdString(text); }

struct FormField {
  const char* key;
  const char* label;
  bool multiline;
};
// The fields of the form, as the user's own assistant editor names them.
constexpr FormField kFields[] = {
    {"naam", "DIALOGS.CHATBOT_FORM.NAME_LABEL", false},
    {"beschrijving", "DIALOGS.CHATBOT_FORM.DESCRIPTION_LABEL", true},
    {"systeemPrompt", "DIALOGS.CHATBOT_FORM.ASSISTANT_SYSTEM_PROMPT_LABEL", true},
    {"eerstePrompt", "DIALOGS.CHATBOT_FORM.ASSISTANT_START_QUESTION_LABEL", false},
};

}  // namespace

AssistantsAdminModel::AssistantsAdminModel(AdminWorkspace& workspace, QObject* parent)
    : QObject(parent), workspace_(workspace), model_(workspace.model()) {
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &AssistantsAdminModel::modelChanged);
  school_ = model_.schoolID();
  load();
}

AssistantsAdminModel::~AssistantsAdminModel() = default;

bool AssistantsAdminModel::busy() const { return model_.busy(); }
QString AssistantsAdminModel::error() const { return q(model_.error().value_or("")); }
QString AssistantsAdminModel::notice() const { return q(model_.notice().value_or("")); }

void AssistantsAdminModel::setSearch(const QString& text) {
  if (text.toStdString() == search_) return;
  search_ = text.toStdString();
  Q_EMIT listChanged();
}

QVariantList AssistantsAdminModel::rows() const {
  QVariantList out;
  for (const auto* record : visibleAssistantRecords(records_, search_)) {
    const auto name = record->data.find("naam");
    const auto status = record->data.find("status");
    const bool visible = status != record->data.end() && status->second.stringValue() &&
                         *status->second.stringValue() == "publish";
    out.push_back(QVariantMap{
        {"id", q(record->id)},
        {"name", q(name != record->data.end() && name->second.stringValue() ? *name->second.stringValue() : record->id)},
        {"state", q(workspace_.texts().text(visible ? "ADMIN.VISIBLE" : "ADMIN.DRAFT"))}});
  }
  return out;
}

void AssistantsAdminModel::load() { loadPage(true); }
void AssistantsAdminModel::loadMore() { loadPage(false); }

void AssistantsAdminModel::loadPage(bool reset) {
  if (loading_ || model_.busy()) return;  // a second load is dropped
  loading_ = true;
  listError_.clear();
  Q_EMIT listChanged();
  const JSONValue payload =
      reset ? JSONValue::object() : JSONValue::object({{"cursor", cursor_.value_or(std::string())}});
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, payload](std::stop_token stop) { return readAssistantPage(manageAssistant(*model, "management-list", payload, stop)); },
      [this, reset](AssistantPage page) {
        if (reset) records_.clear();
        appendAssistantPage(records_, page);
        cursor_ = page.cursor;
        loading_ = false;
        Q_EMIT listChanged();
        Q_EMIT listLoaded();
      },
      [this](std::exception_ptr failure) {
        listError_ = model_.errorMessage(failure);
        loading_ = false;
        Q_EMIT listChanged();
        Q_EMIT listLoaded();
      });
}

QString AssistantsAdminModel::editorTitle() const {
  if (!editor_) return {};
  if (!editor_->existing) return q(workspace_.texts().text("ADMIN.ASSISTENTEN.NEW_ASSISTANT"));
  return q(editor_->values.string("naam").value_or(editor_->id));
}

QVariantList AssistantsAdminModel::fields() const {
  QVariantList out;
  if (!editor_) return out;
  for (const auto& field : kFields)
    out.push_back(QVariantMap{{"key", field.key},
                              {"label", q(workspace_.texts().text(field.label))},
                              {"value", q(editor_->values.string(field.key).value_or(""))},
                              {"multiline", field.multiline}});
  return out;
}

bool AssistantsAdminModel::canSaveEditor() const {
  if (!editor_ || editor_->loading || !editor_->writable || editor_->dirty.empty() || model_.busy() || working_)
    return false;
  // The same completeness the user's own editor asks before a save.
  assistants::AssistantDraft draft;
  draft.load(backend::documentDataFromJSON(editor_->values));
  return draft.problems().empty();
}

void AssistantsAdminModel::openEditor(const QString& id) {
  std::string key = id.toStdString();
  if (!isDocumentID(key) || loading_ || model_.busy()) return;
  try {
    model_.ensureAccess();
  } catch (...) {
    listError_ = model_.errorMessage(std::current_exception());
    Q_EMIT listChanged();
    return;
  }
  Editor editor;
  editor.id = key;
  for (const auto& record : records_)
    if (record.id == key) editor.existing = !record.data.empty();
  editor_ = std::move(editor);
  Q_EMIT editorChanged();
  Q_EMIT fieldsChanged();
  loadEditor();
}

void AssistantsAdminModel::newAssistant() {
  // A fresh id takes the road of an existing assistant.
  openEditor(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

void AssistantsAdminModel::loadEditor() {
  if (!editor_) return;
  const int generation = ++editorGeneration_;
  editor_->loading = true;
  editor_->error.clear();
  Q_EMIT editorChanged();
  const JSONValue payload = editor_->existing ? JSONValue::object({{"id", editor_->id}})
                                              : JSONValue::object({{"type", "assistent"}});
  NativeAdminModel* model = &model_;
  jobs_.run(
      this, [model, payload](std::stop_token stop) { return manageAssistant(*model, "editor", payload, stop); },
      [this, generation](JSONValue answer) {
        if (!editor_ || generation != editorGeneration_) return;
        Editor& editor = *editor_;
        const JSONValue* ownerships = answer.member("ownerships");
        const bool hasOwnership = ownerships && ownerships->isArray() && !ownerships->arrayValue()->empty();
        if (const JSONValue* record = answer.member("record"); record && record->isObject())
          editor.values = *record;
        else if (hasOwnership && (*ownerships->arrayValue())[0].isObject())
          editor.values = (*ownerships->arrayValue())[0];
        else
          editor.values = JSONValue::object();
        editor.revision = answer.string("revision");
        const JSONValue* meta = editor.values.member("_fl_meta_");
        editor.status = meta && meta->isObject() ? meta->string("status").value_or("draft") : "draft";
        if (editor.existing) {
          editor.writable = answer.flag("update").value_or(false) &&
                            editor.values.string("type") == std::optional<std::string>("assistent");
        } else {
          editor.writable = hasOwnership;
          for (const auto& [key, value] : *editor.values.objectValue()) editor.dirty.insert(key);
        }
        editor.deletable = answer.flag("delete").value_or(false);
        editor.copyable = editor.existing && (answer.flag("update").value_or(false) || answer.flag("copy").value_or(false));
        editor.loading = false;
        model_.setError(std::nullopt);
        model_.setNotice(std::nullopt);
        Q_EMIT editorChanged();
        Q_EMIT fieldsChanged();
        Q_EMIT editorLoaded();
      },
      [this, generation](std::exception_ptr failure) {
        if (!editor_ || generation != editorGeneration_) return;
        editor_->error = model_.errorMessage(failure);
        editor_->loading = false;
        Q_EMIT editorChanged();
        Q_EMIT editorLoaded();
      });
}

void AssistantsAdminModel::setField(const QString& key, const QString& value) {
  if (!editor_ || !editor_->writable || editor_->loading) return;
  const std::string name = key.toStdString();
  bool known = false;
  for (const auto& field : kFields) known = known || name == field.key;
  if (!known) return;
  editor_->values[name] = value.toStdString();
  editor_->dirty.insert(name);
  Q_EMIT editorChanged();
}

void AssistantsAdminModel::saveEditor() {
  if (canSaveEditor()) write(false);
}

void AssistantsAdminModel::deleteAssistant() {
  if (editor_ && editor_->deletable && !editor_->loading && !model_.busy() && !working_) write(true);
}

bool AssistantsAdminModel::canCopy() const {
  return editor_ && editor_->copyable && editor_->revision && editor_->dirty.empty() && !editor_->loading &&
         !model_.busy() && !working_;
}

void AssistantsAdminModel::copyAssistant(const QString& visibility) {
  const std::string value = visibility.toStdString();
  if (!canCopy() || (value != "openbaar" && value != "persoonlijk")) return;
  runCopy(value);
}

void AssistantsAdminModel::runCopy(const std::string& visibility) {
  working_ = true;
  Q_EMIT editorChanged();
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, id = editor_->id, revision = *editor_->revision, visibility](std::stop_token stop) {
        if (!model->claimBusy()) return false;
        model->setError(std::nullopt);
        model->setNotice(std::nullopt);
        bool done = false;
        try {
          model->ensureAccess();
          admin::copyAssistant(*model, id, revision, visibility, stop);
          model->ensureAccess();
          done = true;
        } catch (...) {
          model->setError(model->errorMessage(std::current_exception()));
        }
        model->setBusy(false);
        return done;
      },
      [this](bool done) {
        working_ = false;
        // The copy shows in the list; the editor stays on the original.
        if (done) loadPage(true);
        Q_EMIT editorChanged();
        Q_EMIT finished(done);
      },
      [this](std::exception_ptr) {
        working_ = false;
        Q_EMIT editorChanged();
        Q_EMIT finished(false);
      });
}

void AssistantsAdminModel::write(bool remove) {
  const Editor& editor = *editor_;
  // Only what changed goes out; a new assistant says what it is.
  JSONValue record = JSONValue::object();
  if (!remove) {
    for (const auto& key : editor.dirty)
      if (const JSONValue* value = editor.values.member(key)) record[key] = *value;
    if (!editor.existing) record["type"] = "assistent";
  }
  working_ = true;
  Q_EMIT editorChanged();
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, id = editor.id, status = editor.status, record, revision = editor.revision, remove](std::stop_token stop) {
        if (!model->claimBusy()) return false;
        model->setError(std::nullopt);
        model->setNotice(std::nullopt);
        bool done = false;
        try {
          model->ensureAccess();
          saveAssistant(*model, id, status, record, revision, remove, stop);
          model->ensureAccess();
          done = true;
        } catch (...) {
          model->setError(model->errorMessage(std::current_exception()));
        }
        model->setBusy(false);
        return done;
      },
      [this](bool done) {
        working_ = false;
        if (done) {
          closeEditor();
        } else {
          Q_EMIT editorChanged();
        }
        Q_EMIT finished(done);
      },
      [this](std::exception_ptr) {
        working_ = false;
        Q_EMIT editorChanged();
        Q_EMIT finished(false);
      });
}

void AssistantsAdminModel::closeEditor() {
  if (!editor_) return;
  editor_.reset();
  ++editorGeneration_;
  Q_EMIT editorChanged();
  Q_EMIT fieldsChanged();
  // The list shows what the editor left.
  loadPage(true);
}

void AssistantsAdminModel::modelChanged() {
  const std::string school = model_.schoolID();
  if (school != school_) {
    school_ = school;
    loadPage(true);
  }
  Q_EMIT listChanged();
  Q_EMIT editorChanged();
}

}  // namespace corvane::app::admin
