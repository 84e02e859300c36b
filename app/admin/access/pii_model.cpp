/*
 * Keeps the editable state of the personal-data filter between a load and a save. load() replaces
 * record_ and settings_ with what the limits record holds, the setters change settings_ in memory
 * and mark it dirty, and save() writes the whole map and then loads again, so the screen ends up
 * showing what was stored. Changes need both the right to update limits and a loaded record;
 * without them the setters return silently.
 */
#include "admin/access/pii_model.h"

#include <algorithm>

#include "admin/access/access_operations.h"
#include "admin/access/access_times.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "admin/values/admin_text.h"
#include "corvane/backend/document_value.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

}  // namespace

PiiModel::PiiModel(AdminWorkspace& workspace, QObject* parent)
    : AdminFormState(parent), workspace_(workspace), model_(workspace.model()) {
  // The defaults stand in until the first load ends, so categories() has an action for each
  // category from the start.
  settings_ = readPiiSettings(nullptr);
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &PiiModel::changed);
  load();
}

PiiModel::~PiiModel() = default;

std::string PiiModel::text(const std::string& key) const { return workspace_.texts().text(key); }
bool PiiModel::busy() const { return model_.busy(); }
QString PiiModel::error() const { return toQString(model_.error().value_or("")); }
bool PiiModel::canEdit() const { return canUpdateLimits(workspace_.audience()); }
// working_ spans the time from save() to its end handler, whatever model_ reports, and so keeps a
// second save out.
bool PiiModel::canSave() const { return dirty_ && canEdit() && record_ && !model_.busy() && !working_; }

QVariantList PiiModel::categories() const {
  QVariantList out;
  for (const auto& [key, fallback] : piiCategories) {
    const auto it = settings_.actions.find(key);
    out.push_back(QVariantMap{{"key", toQString(std::string(key))},
                              {"title", toQString(text("ADMIN.PII.CATEGORIE." + asciiUpperCased(key)))},
                              {"hint", toQString(text("ADMIN.PII.CATEGORIE_UITLEG." + asciiUpperCased(key)))},
                              {"action", toQString(it == settings_.actions.end() ? std::string("niets") : it->second)}});
  }
  return out;
}

QVariantList PiiModel::actions() const {
  QVariantList out;
  for (const auto action : piiActions)
    out.push_back(QVariantMap{{"value", toQString(std::string(action))},
                              {"label", toQString(text("ADMIN.PII.ACTIE." + asciiUpperCased(action)))},
                              {"explanation", toQString(text("ADMIN.PII.ACTIE_UITLEG." + asciiUpperCased(action)))}});
  return out;
}

void PiiModel::load() {
  loading_ = true;
  model_.setError(std::nullopt);
  model_.setNotice(std::nullopt);
  Q_EMIT changed();
  // The job gets the model pointer alone and touches no member of this object; the handlers below
  // do that.
  NativeAdminModel* model = &model_;
  startLatestLoad(
      jobs_, this, loads_, [model](std::stop_token stop) { return loadLimits(*model, stop); },
      [this](std::optional<AdminManagedRecord> record) {
        record_ = std::move(record);
        std::optional<JSONValue> data;
        if (record_) data = backend::documentDataToJSON(record_->data);
        // Without a record this yields the defaults, shown but not editable because the setters
        // need record_.
        settings_ = readPiiSettings(data ? &*data : nullptr);
        // saved_ is left alone: save() sets it just before it calls load(), and it has to outlive
        // that reload.
        dirty_ = false;
        loading_ = false;
        Q_EMIT changed();
        Q_EMIT loaded();
      },
      [this](std::exception_ptr failure) {
        // After a failure record_, settings_ and dirty_ stay as they were. loaded() is emitted
        // here too, so it marks the end of a load, not its success.
        model_.setError(model_.errorMessage(failure));
        loading_ = false;
        Q_EMIT changed();
        Q_EMIT loaded();
      });
}

void PiiModel::setActive(bool on) {
  if (!canEdit() || !record_ || on == settings_.active) return;
  settings_.active = on;
  dirty_ = true;
  saved_ = false;
  Q_EMIT changed();
}

void PiiModel::setAction(const QString& category, const QString& action) {
  if (!canEdit() || !record_) return;
  const std::string value = action.toStdString();
  if (std::find(piiActions.begin(), piiActions.end(), value) == piiActions.end()) return;
  // Only a category already in the map can be changed, so no unknown key gets in.
  const auto it = settings_.actions.find(category.toStdString());
  if (it == settings_.actions.end()) return;
  it->second = value;
  dirty_ = true;
  saved_ = false;
  Q_EMIT changed();
}

void PiiModel::save() {
  if (!canSave()) return;
  // The job works on copies of the record as loaded and of the new fields.
  const AdminManagedRecord record = *record_;
  const JSONValue fields = JSONValue::object({{"ppiInstellingen", piiSettingsMap(settings_)}});
  working_ = true;
  // Both ways a save can end come through here: the job's end and a job that did not start.
  auto ended = [this](bool stored) {
    working_ = false;
    if (stored) {
      saved_ = true;
      dirty_ = false;
      Q_EMIT finished(true);
      // load() emits changed() at once, which is why this branch does not.
      load();
      return;
    }
    // An error the model already holds is kept; the general text only fills a gap.
    if (!model_.error() || model_.error()->empty()) model_.setError(text("ADMIN.PII.SAVE_ERROR"));
    Q_EMIT changed();
    Q_EMIT finished(false);
  };
  const bool started = startFramed(
      jobs_, this, model_,
      [record, fields](NativeAdminModel& model, std::stop_token stop) {
        saveLimits(model, record.id, record.data, fields, stop);
      },
      ended);
  // Without this call working_ would stay true and block later saves.
  if (!started) ended(false);
}

}  // namespace corvane::app::admin
