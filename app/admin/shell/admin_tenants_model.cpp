#include "admin/shell/admin_tenants_model.h"

#include <algorithm>

#include "admin/model/native_tenant_model.h"
#include "admin/shell/admin_texts.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

struct Loaded {
  std::vector<NativeTenantRecord> records;
  std::optional<std::string> error;
  std::map<std::string, NativeTenantCounts> counts;
  std::map<std::string, std::string> countErrors;
};

}  // namespace

AdminTenantsModel::AdminTenantsModel(NativeTenantModel& model, const AdminTexts& texts, bool showsStudents,
                                     QObject* parent)
    : QObject(parent), model_(model), texts_(texts), showsStudents_(showsStudents) {}

AdminTenantsModel::~AdminTenantsModel() = default;

QString AdminTenantsModel::title() const {
  // Both keys are in the administration's table.
  return toQString(texts_.text(model_.screenTitle().first));
}

bool AdminTenantsModel::canSwitchActive() const { return model_.isSuper(); }

void AdminTenantsModel::setSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  Q_EMIT rowsChanged();
}

QVariantList AdminTenantsModel::rows() const {
  QVariantList out;
  const QString query = search_.trimmed();
  for (const auto& record : records_) {
    const bool active = isPublishedRecord(record.data);
    const std::string key = record.data.string("tenant").value_or("");
    if (!query.isEmpty() && !toQString(tenantTitle(record.data)).contains(query, Qt::CaseInsensitive) &&
        !toQString(key).contains(query, Qt::CaseInsensitive))
      continue;
    std::string figures;
    if (const auto found = counts_.find(record.id); found != counts_.end()) {
      const auto& c = found->second;
      figures = texts_.text("ADMIN.SCHOOLS") + " " + std::to_string(c.schools) + "   " +
                texts_.text("ADMIN.EMPLOYEES_COUNT") + " " + std::to_string(c.employees);
      if (showsStudents_) figures += "   " + texts_.text("ADMIN.STUDENTS_COUNT") + " " + std::to_string(c.students);
    }
    const auto failed = countErrors_.find(record.id);
    out.push_back(QVariantMap{
        {"counts", toQString(figures)},
        {"countError", toQString(failed == countErrors_.end() ? std::string() : failed->second)},
        {"id", toQString(record.id)},
        {"title", toQString(tenantTitle(record.data))},
        {"detail", toQString(texts_.text("ADMIN.TENANTS.KEY", {{"key", key}}))},
        {"active", active},
        {"state", toQString(texts_.text(active ? "ADMIN.TENANTS.ACTIVE" : "ADMIN.TENANTS.INACTIVE"))},
        {"action", toQString(texts_.text(active ? "ADMIN.TENANTS.DEACTIVATE" : "ADMIN.TENANTS.ACTIVATE"))},
    });
  }
  return out;
}

void AdminTenantsModel::load() {
  const int generation = ++generation_;
  loading_ = true;
  Q_EMIT rowsChanged();
  NativeTenantModel* model = &model_;
  jobs_.run(
      this,
      [model](std::stop_token stop) {
        model->loadTenants(stop);
        Loaded loaded{model->tenants(), model->error(), {}, {}};
        for (const auto& record : loaded.records) {
          try {
            loaded.counts[record.id] = model->loadCounts(record.data, stop);
          } catch (const std::exception& failure) {
            loaded.countErrors[record.id] = foundation::nativeErrorMessage(failure);
          }
        }
        return loaded;
      },
      [this, generation](Loaded loaded) {
        if (generation != generation_) return;
        records_ = std::move(loaded.records);
        counts_ = std::move(loaded.counts);
        countErrors_ = std::move(loaded.countErrors);
        error_ = loaded.error ? toQString(texts_.text("ADMIN.LOAD_FAILED", {{"reason", *loaded.error}})) : QString();
        loading_ = false;
        Q_EMIT rowsChanged();
      },
      [this, generation](std::exception_ptr failure) {
        if (generation != generation_) return;
        error_ = toQString(texts_.text("ADMIN.LOAD_FAILED", {{"reason", foundation::nativeErrorMessage(failure)}}));
        loading_ = false;
        Q_EMIT rowsChanged();
      });
}

void AdminTenantsModel::setActive(const QString& id, bool active) {
  if (busy_ || !canSwitchActive()) return;
  const auto found = std::find_if(records_.begin(), records_.end(),
                                  [&](const NativeTenantRecord& r) { return r.id == id.toStdString(); });
  if (found == records_.end()) return;
  busy_ = true;
  Q_EMIT rowsChanged();
  NativeTenantModel* model = &model_;
  jobs_.run(
      this,
      [model, record = *found, active](std::stop_token stop) {
        const bool changed = model->setTenantActive(record, active, stop);
        return std::make_pair(changed, model->error());
      },
      [this](std::pair<bool, std::optional<std::string>> result) {
        busy_ = false;
        error_ = result.second ? toQString(texts_.text("ADMIN.SAVE_FAILED", {{"reason", *result.second}})) : QString();
        Q_EMIT rowsChanged();
        if (result.first) load();  // the list shows the stored state
      },
      [this](std::exception_ptr failure) {
        busy_ = false;
        error_ = toQString(texts_.text("ADMIN.SAVE_FAILED", {{"reason", foundation::nativeErrorMessage(failure)}}));
        Q_EMIT rowsChanged();
      });
}

}  // namespace corvane::app::admin
