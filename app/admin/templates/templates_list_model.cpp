/*
 * Keeps the last loaded scope and answers the rows, the delete question and the row clicks from
 * it. A load replaces that scope on success and drops it on failure, while uploads and deletions
 * work on copies taken as they start, so a load in between cannot change what they save against. A
 * finished upload reloads first and uses the `finished` signal of that reload to open the editor
 * on the new id. Fields are set before the signal that announces them, because connected views
 * read them back at once.
 */
#include "admin/templates/templates_list_model.h"

#include <memory>

#include <QFile>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_texts.h"
#include "admin/templates/template_editing.h"
#include "admin/values/template_records.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

using core::JSONValue;

namespace {


// Gives an empty array without a scope or when its templates are no array, so callers can loop and
// index without a check. The reference can point into `scope_`: do not keep it past a load's
// answer.
const JSONValue::Array& entries(const std::optional<NativeTemplateScope>& scope) {
  static const JSONValue::Array none;
  return scope && scope->templates.isArray() ? *scope->templates.arrayValue() : none;
}

struct Picked {
  core::Bytes bytes;
  std::string name;
};

// One bounded read: one byte more than allowed tells a file too large.
Picked readPicked(const QUrl& url) {
  QFile file(url.toLocalFile());
  if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly))
    throw foundation::FileFailure(foundation::FileFailureCode::unavailable, "the chosen file cannot be read");
  // A file of exactly the limit comes back whole and passes; one byte more yields limit + 1 bytes
  // and is refused below. A failed read yields an empty array and is refused there too.
  const QByteArray data = file.read(kMaxTemplateFileBytes + 1);
  if (data.isEmpty() || data.size() > kMaxTemplateFileBytes)
    throw foundation::FileFailure(foundation::FileFailureCode::tooLarge, "empty or too large");
  return {core::Bytes(data.begin(), data.end()), url.fileName().toStdString()};
}

}  // namespace

TemplatesListModel::TemplatesListModel(Services services, std::string school, QObject* parent)
    : AdminSplitScreenState(parent), services_(services), school_(std::move(school)) {
  load();
}

TemplatesListModel::~TemplatesListModel() = default;

std::string TemplatesListModel::t(const std::string& key, const foundation::TextParams& params) const {
  return services_.texts->text(key, params);
}

// The administration's own flag counts as well, so this list is also busy while another screen's
// operation runs.
bool TemplatesListModel::busy() const { return loading_ || working_ || services_.admin->busy(); }

QVariantList TemplatesListModel::rows() const {
  QVariantList out;
  for (const auto& entry : entries(scope_)) {
    out.push_back(QVariantMap{{"name", toQString(entry.string("name").value_or(""))},
                              {"description", toQString(entry.string("description").value_or(""))},
                              {"disabled", entry.flag("enabled") == false}});
  }
  return out;
}

QObject* TemplatesListModel::editor() const { return editor_.data(); }

void TemplatesListModel::load() {
  // The old `scope_` stays until the answer, so the rows do not vanish during a reload.
  loading_ = true;
  Q_EMIT stateChanged();
  NativeAdminModel* admin = services_.admin;
  // A load started meanwhile (after an upload, a deletion or the editor's
  // close) overtakes this one: only the latest answer shows.
  startLatestLoad(
      jobs_, this, loads_,
      [admin, school = school_](std::stop_token stop) { return documentTemplateScope(*admin, school, stop); },
      [this](NativeTemplateScope scope) {
        scope_ = std::move(scope);
        error_.clear();
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT finished();
      },
      [this](std::exception_ptr failure) {
        // Without a scope the rows are empty and `canEdit()` is false, so a failed load leaves
        // nothing to act on until a later one succeeds.
        scope_.reset();
        error_ = toQString(services_.admin->errorMessage(failure));
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT finished();
      });
}

void TemplatesListModel::upload(const QUrl& file) {
  if (!scope_ || working_) return;
  Picked picked;
  try {
    picked = readPicked(file);
  } catch (...) {
    error_ = toQString(services_.admin->errorMessage(std::current_exception()));
    Q_EMIT stateChanged();
    return;
  }
  backend::ObjectStorage* storage = services_.storage;
  // Shared between the job, which writes the new id, and the completion, which reads it only when
  // the job completed.
  auto stored = std::make_shared<std::string>();
  startFramedShown(
      jobs_, this, *services_.admin, working_, error_,
      [storage, stored, picked = std::move(picked), scope = *scope_](NativeAdminModel& admin, std::stop_token stop) {
        if (storage == nullptr) throw unavailable("no storage");
        *stored = uploadDocumentTemplate(admin, *storage, picked.bytes, picked.name, scope, stop);
      },
      [this] { Q_EMIT stateChanged(); },
      [this, stored](bool completed) {
        if (!completed) {
          Q_EMIT finished();
          return;
        }
        // The list first, then the editor on the new template.
        auto opened = std::make_shared<QMetaObject::Connection>();
        *opened = connect(this, &TemplatesListModel::finished, this, [this, id = *stored, opened] {
          // Disconnected first: `finished` follows every load, so a connection left in place would
          // open this editor again after later ones. The handle is shared because `connect`
          // returns it only after the lambda is made.
          disconnect(*opened);
          openEditor(id);
        });
        // Started after the connection, so its `finished` cannot be missed. A failed reload emits
        // it too and opens the editor as well.
        load();
      });
}

void TemplatesListModel::openEditor(std::optional<std::string> id) {
  if (editor_) return;
  editor_ = new TemplateEditorModel(services_, school_, std::move(id), this);
  connect(editor_.data(), &TemplateEditorModel::closed, this, &TemplatesListModel::closeEditor);
  Q_EMIT editorChanged();
}

void TemplatesListModel::closeEditor() {
  if (!dropSheet(editor_)) return;
  Q_EMIT editorChanged();
  load();
}

void TemplatesListModel::openTemplate(int index) {
  const auto& list = entries(scope_);
  // The negative test comes before the cast, which would turn -1 into a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
  openEditor(list[static_cast<std::size_t>(index)].string("id").value_or(""));
}

void TemplatesListModel::createWithAi() {
  if (!canEdit()) return;
  openEditor(std::nullopt);
}

void TemplatesListModel::askDelete(int index) {
  const auto& list = entries(scope_);
  if (!canEdit() || index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
  // The id is kept, not the row, so a reload while the question is open cannot move the deletion
  // to another template.
  deleting_ = list[static_cast<std::size_t>(index)].string("id").value_or("");
  Q_EMIT deletingChanged();
}

QString TemplatesListModel::deleteTitle() const { return toQString(t("BRANDING.DELETE_TEMPLATE_CONFIRM_TITLE")); }

QString TemplatesListModel::deleteMessage() const {
  std::string name;
  // Looked up when read; an entry that is gone or has no name gets the fallback name.
  if (deleting_)
    if (const auto entry = templateWithID(scope_ ? scope_->templates : JSONValue(), *deleting_))
      name = entry->string("name").value_or("");
  if (name.empty()) name = t("BRANDING.DELETE_TEMPLATE_FALLBACK_NAME");
  return toQString(t("BRANDING.DELETE_TEMPLATE_CONFIRM_MESSAGE", {{"name", name}}));
}

void TemplatesListModel::cancelDelete() {
  if (!deleting_) return;
  deleting_.reset();
  Q_EMIT deletingChanged();
}

void TemplatesListModel::confirmDelete() {
  // Copied before `cancelDelete()` clears it. The question closes even when the guard below then
  // starts nothing.
  const auto id = deleting_;
  cancelDelete();
  if (!id || !scope_ || working_) return;
  startFramedShown(
      jobs_, this, *services_.admin, working_, error_,
      [list = removingTemplateByID(scope_->templates, *id), scope = *scope_](NativeAdminModel& admin,
                                                                            std::stop_token stop) {
        saveDocumentTemplates(admin, list, scope, stop);
      },
      [this] { Q_EMIT stateChanged(); },
      [this](bool completed) {
        // The reload emits `finished` itself, so it is emitted here only when no reload follows.
        if (completed) load();
        else Q_EMIT finished();
      });
}

}  // namespace corvane::app::admin
