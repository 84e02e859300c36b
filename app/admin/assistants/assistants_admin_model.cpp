/*
 * Runs the administration's assistant list and the operations that end an editor: save, delete,
 * copy and close. Pages are read on job threads and gathered in records_, with cursor_ pointing at
 * the next page and the search filtering only what is loaded. Writes go through perform(), which
 * uses working_ to allow one at a time; a successful one closes the editor, and closing reads the
 * list again from its first page. Jobs work on captured values, and the members change in their
 * completion callbacks.
 */
#include "admin/assistants/assistants_admin_model.h"

#include <QFile>
#include <QUuid>

#include "admin/assistants/assistant_admin_operations.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/admin_workspace.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// A resource that cannot be opened gives an empty text, not an exception.
std::string resourceText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

}  // namespace

AssistantsAdminModel::AssistantsAdminModel(AdminWorkspace& workspace, QObject* parent)
    : QObject(parent), workspace_(workspace), model_(workspace.model()) {
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &AssistantsAdminModel::modelChanged);
  // The starting point for modelChanged(), which reloads the list only when the school differs
  // from this one.
  school_ = model_.schoolID();
  // The voice lists the user's own assistant editor offers, and the tools
  // of the AI policy catalogue.
  voiceOptions_ = readVoiceOptions(resourceText(QStringLiteral(":/Corvane/Assistants/AssistantVoiceOptions.json")));
  toolFields_ = toolFields(decodeAiPolicyFields(AdminTexts::resource("AiPolicyFields.json")));
  schoolEdition_ = model_.services().edition() == "school";
  load();
}

AssistantsAdminModel::~AssistantsAdminModel() = default;

bool AssistantsAdminModel::busy() const { return model_.busy(); }
QString AssistantsAdminModel::error() const { return toQString(model_.error().value_or("")); }
QString AssistantsAdminModel::notice() const { return toQString(model_.notice().value_or("")); }
QString AssistantsAdminModel::text(std::string_view key) const { return toQString(workspace_.texts().text(key)); }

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
    // Anything but "publish" is shown as a draft, a missing or non-text status included.
    const bool visible = status != record->data.end() && status->second.stringValue() &&
                         *status->second.stringValue() == "publish";
    out.push_back(QVariantMap{
        {"id", toQString(record->id)},
        {"name", toQString(name != record->data.end() && name->second.stringValue() ? *name->second.stringValue() : record->id)},
        {"state", text(visible ? "ADMIN.VISIBLE" : "ADMIN.DRAFT")}});
  }
  return out;
}

void AssistantsAdminModel::load() { loadPage(true); }
void AssistantsAdminModel::loadMore() { loadPage(false); }

// Reads the first page or the next one. While it runs, loading_ also keeps openEditor from
// starting.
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
        // Cleared only once the new page is here, so the old rows stay on screen during a reload
        // and after a failed one.
        if (reset) records_.clear();
        appendAssistantPage(records_, page);
        // A page without a cursor is the last, and hasMore() turns false. A failed load leaves the
        // cursor as it was, so the same page can be asked again.
        cursor_ = page.cursor;
        loading_ = false;
        Q_EMIT listChanged();
      },
      [this](std::exception_ptr failure) {
        listError_ = model_.errorMessage(failure);
        loading_ = false;
        Q_EMIT listChanged();
      });
}

// Runs one backend operation and reports its end. A call made while another runs is dropped
// without calling `done`. An exception that reaches the job runner ends the same way as an
// operation that returned false.
void AssistantsAdminModel::perform(std::function<void(std::stop_token)> operation, std::function<void(bool)> done) {
  if (working_ || model_.busy()) return;  // one operation at a time
  working_ = true;
  Q_EMIT editorChanged();
  Q_EMIT aiChanged();
  NativeAdminModel* model = &model_;
  // The order matters: working_ falls first so that `done` sees the model free again, and finished
  // comes last, when a successful save has already closed the editor.
  const auto ended = [this, done](bool succeeded) {
    working_ = false;
    if (done) done(succeeded);
    Q_EMIT editorChanged();
    Q_EMIT aiChanged();
    Q_EMIT finished(succeeded);
  };
  jobs_.run(
      this,
      [model, operation = std::move(operation)](std::stop_token stop) {
        return runInFrame(*model, [&] { operation(stop); });
      },
      ended, [ended](std::exception_ptr) { ended(false); });
}

void AssistantsAdminModel::saveEditor() {
  if (canSaveEditor()) write(false);
}

void AssistantsAdminModel::deleteAssistant() {
  if (editor_ && editor_->deletable && !editor_->loading) write(true);
}

// Needs an open editor, which both callers check. Id, status, record and revision are copied here,
// because the job must not read editor_ from its thread.
void AssistantsAdminModel::write(bool remove) {
  const Editor& editor = *editor_;
  // A delete sends an empty record; a save only what changed.
  const JSONValue record = remove ? JSONValue::object() : recordToSave(editor.form);
  NativeAdminModel* model = &model_;
  perform(
      [model, id = editor.id, status = editor.form.status, record, revision = editor.revision,
       remove](std::stop_token stop) { saveAssistant(*model, id, status, record, revision, remove, stop); },
      [this](bool succeeded) {
        if (succeeded) closeEditor();
      });
}

// The copy operation gets only the id and revision, so unsaved changes would be missing from the
// copy. The revision test also lets runCopy read the optional without checking.
bool AssistantsAdminModel::canCopy() const {
  return editor_ && editor_->copyable && editor_->revision && editor_->form.dirty.empty() && !editor_->loading &&
         !model_.busy() && !working_ && !fileWorkPending();
}

void AssistantsAdminModel::copyAssistant(const QString& visibility) {
  const std::string value = visibility.toStdString();
  if (!canCopy() || (value != "openbaar" && value != "persoonlijk")) return;
  runCopy(value);
}

void AssistantsAdminModel::runCopy(const std::string& visibility) {
  NativeAdminModel* model = &model_;
  perform(
      [model, id = editor_->id, revision = *editor_->revision, visibility](std::stop_token stop) {
        admin::copyAssistant(*model, id, revision, visibility, stop);
      },
      [this](bool succeeded) {
        if (succeeded) closeEditor();
      });
}

// With unsaved changes or a running upload the editor stays open and only confirmClose is set;
// closeEditor is then the confirmed close and cancelClose withdraws the question.
void AssistantsAdminModel::requestClose() {
  if (!editor_) return;
  if (editor_->form.dirty.empty() && !fileWorkPending()) {
    closeEditor();
    return;
  }
  editor_->confirmClose = true;
  Q_EMIT editorChanged();
}

void AssistantsAdminModel::cancelClose() {
  if (!editor_ || !editor_->confirmClose) return;
  editor_->confirmClose = false;
  Q_EMIT editorChanged();
}

void AssistantsAdminModel::closeEditor() {
  if (!editor_) return;
  editor_.reset();
  // Late answers of the closed editor carry an older number, so they are dropped even if another
  // assistant is opened before they arrive.
  ++editorGeneration_;
  Q_EMIT editorChanged();
  Q_EMIT fieldsChanged();
  Q_EMIT settingsChanged();
  Q_EMIT aiChanged();
  Q_EMIT aiRequestReset();
  Q_EMIT controlsChanged();
  // The list shows what the editor left.
  loadPage(true);
}

// Runs on each message change of the workspace. The school comparison keeps an ordinary notice or
// error from reloading the list, while the signals refresh what depends on the model's busy state,
// such as whether saving is possible.
void AssistantsAdminModel::modelChanged() {
  const std::string school = model_.schoolID();
  if (school != school_) {
    school_ = school;
    loadPage(true);
  }
  Q_EMIT listChanged();
  Q_EMIT editorChanged();
  Q_EMIT aiChanged();
  Q_EMIT controlsChanged();
}

}  // namespace corvane::app::admin
