/*
 * Drives one cycle: load fetches the board and its locations, toggle builds the selection, askAdd
 * raises the question, and runImport hands the ticked records to the model and then loads again.
 * The selection holds only ids of the loaded list, since toggle refuses others and a finished load
 * empties it. The list, selection and question are announced by changed, the model's busy flag and
 * progress by progressChanged.
 */
#include "admin/shell/admin_duo_import_model.h"

#include <algorithm>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_texts.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

std::string textAt(const backend::DocumentData& data, const char* key) {
  const auto it = data.find(key);
  return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string();
}

}  // namespace

AdminDuoImportModel::AdminDuoImportModel(NativeAdminModel& model, const AdminTexts& texts, QObject* parent)
    : QObject(parent), model_(model), texts_(texts) {}

AdminDuoImportModel::~AdminDuoImportModel() = default;

QString AdminDuoImportModel::description() const {
  return toQString(texts_.text("ADMIN.DUO_IMPORT.DESCRIPTION", {{"bestuur", board_}}));
}

QVariantList AdminDuoImportModel::rows() const {
  QVariantList out;
  // With 1000 rows ticked the unticked ones are disabled, while the ticked ones stay enabled so
  // that the user can still make room.
  const bool full = selected_.size() >= kMostSelected;
  for (const auto& record : records_) {
    const bool on = selected_.contains(record.id);
    const std::string name = textAt(record.data, "naam");
    out.push_back(QVariantMap{{"id", toQString(record.id)},
                              {"name", toQString(name.empty() ? record.id : name)},
                              {"detail", toQString(textAt(record.data, "vestigingsNummer") + " · " +
                                           textAt(record.data, "duoOnderwijssoort"))},
                              {"place", toQString(textAt(record.data, "plaats"))},
                              {"selected", on},
                              {"enabled", on || !full}});
  }
  return out;
}

QString AdminDuoImportModel::confirmText() const {
  return toQString(model_.tenant().titel) + QLatin1Char('\n') + QString::number(selected_.size());
}

bool AdminDuoImportModel::busy() const { return model_.busy(); }

QString AdminDuoImportModel::progressText() const {
  return QString::number(model_.importCompleted()) + QStringLiteral(" / ") + QString::number(model_.importTotal());
}

void AdminDuoImportModel::load() {
  // A call during a running load is dropped, so two answers cannot replace the list one after the
  // other.
  if (loading_) return;
  loading_ = true;
  Q_EMIT changed();
  jobs_.run(
      this, [this](std::stop_token stop) { return model_.loadDuoImport(stop); },
      [this](NativeAdminModel::DuoImport loaded) {
        board_ = std::move(loaded.board);
        records_ = std::move(loaded.records);
        selected_.clear();
        error_.clear();
        loading_ = false;
        Q_EMIT changed();
      },
      [this](std::exception_ptr error) {
        // After a failure no earlier rows remain to be ticked. The board keeps its last value, so
        // the description still names it.
        records_.clear();
        selected_.clear();
        error_ = toQString(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT changed();
      });
}

void AdminDuoImportModel::toggle(const QString& id) {
  if (loading_ || busy()) return;
  const std::string key = id.toStdString();
  // Erasing comes first so that unticking works at the limit too: with 1000 ticked, toggling one
  // of them leaves 999, while a new id is ignored.
  if (selected_.erase(key) == 0) {
    if (selected_.size() >= kMostSelected) return;
    const bool known = std::any_of(records_.begin(), records_.end(), [&](const auto& r) { return r.id == key; });
    if (!known) return;
    selected_.insert(key);
  }
  Q_EMIT changed();
}

void AdminDuoImportModel::askAdd() {
  if (selected_.empty() || loading_ || busy()) return;
  confirm_ = true;
  Q_EMIT changed();
}

void AdminDuoImportModel::cancelAdd() {
  if (!confirm_) return;
  confirm_ = false;
  Q_EMIT changed();
}

void AdminDuoImportModel::runImport() {
  if (!confirm_) return;
  // Cleared before the work starts, so a second call stops at the check above and cannot import
  // twice on one confirmation.
  confirm_ = false;
  Q_EMIT changed();
  // The chosen records are copied in list order, and the work keeps its own copy because a later
  // load replaces records_.
  std::vector<AdminManagedRecord> chosen;
  for (const auto& record : records_)
    if (selected_.contains(record.id)) chosen.push_back(record);
  // Another operation holds the model: nothing is written, the list is read again.
  const bool started = startFramed(
      jobs_, this, model_,
      [chosen](NativeAdminModel& model, std::stop_token stop) { model.importDuoSchools(chosen, stop); },
      [this](bool imported) {
        Q_EMIT progressChanged();
        if (imported) Q_EMIT this->imported();
        load();
      });
  if (!started) load();
}

void AdminDuoImportModel::modelChanged() { Q_EMIT progressChanged(); }

}  // namespace corvane::app::admin
