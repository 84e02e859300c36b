/*
 * Lists the tenants with their state and figures, and switches a tenant between active and
 * inactive. load() reads the list first and shows it, then loadCounts fills in the figures from a
 * second job, tied to the list load it belongs to. rows() joins records_, counts_ and countErrors_
 * by record id. The jobs work through the model pointers and copies they capture, while their
 * answers update the members and emit rowsChanged, the one signal behind every changing property.
 */
#include "admin/shell/admin_tenants_model.h"

#include <algorithm>

#include <QLocale>

#include "admin/model/native_tenant_model.h"
#include "admin/shell/admin_texts.h"
#include "corvane/foundation/edition_text_key.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/local_environment_title.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

// A count as the user's locale writes it, grouped.
std::string localCount(std::int64_t count) { return QLocale().toString(static_cast<qlonglong>(count)).toStdString(); }

}  // namespace

AdminTenantsModel::AdminTenantsModel(NativeTenantModel& model, NativeAdminModel& admin, const AdminTexts& texts,
                                     bool showsStudents, QObject* parent)
    : QObject(parent), model_(model), admin_(admin), texts_(texts), showsStudents_(showsStudents) {}

AdminTenantsModel::~AdminTenantsModel() = default;

QString AdminTenantsModel::title() const {
  // Both keys are in the administration's table.
  return toQString(texts_.text(model_.screenTitle().first));
}

bool AdminTenantsModel::canSwitchActive() const { return model_.isSuper(); }

void AdminTenantsModel::setSearch(const QString& text) {
  if (text == search_) return;
  // The search needs no reload: rows() applies it to the records already held.
  search_ = text;
  Q_EMIT rowsChanged();
}

// Built anew on each read and never cached, so it reflects the members as they stand when
// rowsChanged is emitted.
QVariantList AdminTenantsModel::rows() const {
  QVariantList out;
  // A search of spaces only becomes empty here and filters nothing.
  const QString query = search_.trimmed();
  for (const auto& record : records_) {
    const bool active = isPublishedRecord(record.data);
    const std::string key = record.data.string("tenant").value_or("");
    // The search below runs on this title as shown, not on the stored one, so it finds what the
    // user sees.
    const QString title = toQString(foundation::shownEnvironmentTitle(key, tenantTitle(record.data)));
    if (!query.isEmpty() && !title.contains(query, Qt::CaseInsensitive) &&
        !toQString(key).contains(query, Qt::CaseInsensitive))
      continue;
    std::string figures;
    if (const auto found = counts_.find(record.id); found != counts_.end()) {
      const auto& c = found->second;
      // Only the school edition has students; the others have locations, not schools.
      figures = texts_.text(showsStudents_ ? "ADMIN.SCHOOLS" : "PANELS.VESTIGINGEN") + " " + localCount(c.schools) + "   " +
                texts_.text(foundation::editionTextKey("ADMIN.EMPLOYEES_COUNT", showsStudents_)) + " " + localCount(c.employees);
      if (showsStudents_) figures += "   " + texts_.text("ADMIN.STUDENTS_COUNT") + " " + localCount(c.students);
    }
    const auto failed = countErrors_.find(record.id);
    // A row has figures, or the message of a failed count, or neither; neither is what shows as
    // loading.
    out.push_back(QVariantMap{
        {"counts", toQString(figures)},
        {"countsLoading", figures.empty() && failed == countErrors_.end()},
        {"countError", toQString(failed == countErrors_.end() ? std::string() : failed->second)},
        {"id", toQString(record.id)},
        {"title", title},
        {"detail", toQString(key)},
        {"active", active},
        {"state", toQString(texts_.text(active ? "GROUPS.ACTIVE" : "GROUPS.INACTIVE"))},
        {"action", toQString(texts_.text(active ? "ADMIN.TENANTS.DEACTIVATE" : "ADMIN.TENANTS.ACTIVATE"))},
    });
  }
  return out;
}

void AdminTenantsModel::load() {
  // records_ is left alone until the answer comes, so a reload keeps showing the old rows.
  loading_ = true;
  Q_EMIT rowsChanged();
  // The job captures this pointer instead of the screen object, so its thread touches none of the
  // members.
  NativeTenantModel* model = &model_;
  startLatestLoad(
      jobs_, this, loads_, [model](std::stop_token stop) { return model->loadTenants(stop); },
      [this](std::vector<NativeTenantRecord> records) {
        records_ = std::move(records);
        // Figures and errors go with the list they were read for; kept, they would show old
        // numbers beside new records.
        counts_.clear();
        countErrors_.clear();
        error_.clear();
        loading_ = false;
        Q_EMIT rowsChanged();
        // The list first; the counts follow.
        loadCounts(records_);
      },
      [this](std::exception_ptr failure) {
        // A half-loaded list is not shown.
        records_.clear();
        counts_.clear();
        countErrors_.clear();
        error_ = toQString(texts_.text("ADMIN.LOAD_FAILED", {{"reason", foundation::nativeErrorMessage(failure)}}));
        loading_ = false;
        Q_EMIT rowsChanged();
      });
}

// Takes the records by value, so the job owns its list even if a newer load replaces records_
// meanwhile.
void AdminTenantsModel::loadCounts(std::vector<NativeTenantRecord> records) {
  struct Counted {
    std::map<std::string, NativeTenantCounts> counts;
    std::map<std::string, std::string> errors;
  };
  // Ties the counts to the list load that is the latest now. If that is load 5 and load 6 starts
  // before the counts arrive, current(5) fails and they are dropped.
  const int load = loads_.latest();
  NativeTenantModel* model = &model_;
  startWhileCurrent(
      jobs_, this,
      [model, records = std::move(records)](std::stop_token stop) {
        // One tenant after the other; a failed count fails only its row.
        Counted counted;
        for (const auto& record : records) {
          try {
            counted.counts[record.id] = model->loadCounts(record.data, stop);
          } catch (const std::exception& failure) {
            counted.errors[record.id] = foundation::nativeErrorMessage(failure);
          }
        }
        // Handed over once, after the last tenant, so one slow count keeps the other rows of the
        // batch loading too.
        return counted;
      },
      [this, load] { return loads_.current(load); },
      [this](Counted counted) {
        for (auto& [id, counts] : counted.counts) {
          // The answer is merged into the maps instead of replacing them, because a retry carries
          // one tenant only. A success also removes that tenant's earlier error.
          countErrors_.erase(id);
          counts_[id] = counts;
        }
        for (auto& [id, message] : counted.errors) countErrors_[id] = std::move(message);
        Q_EMIT rowsChanged();
      },
      [](std::exception_ptr) {});
}

void AdminTenantsModel::retryCounts(const QString& id) {
  const auto found = std::find_if(records_.begin(), records_.end(),
                                  [&](const NativeTenantRecord& r) { return r.id == id.toStdString(); });
  // Only a listed tenant whose count failed is retried. Erasing the error puts the row back to
  // loading and makes a second call do nothing while the retry runs.
  if (found == records_.end() || !countErrors_.contains(found->id)) return;
  countErrors_.erase(found->id);
  Q_EMIT rowsChanged();
  loadCounts({*found});
}

void AdminTenantsModel::setActive(const QString& id, bool active) {
  // One switch at a time: busy_ is set before the job starts, and both its answer and its failure
  // reset it.
  if (busy_ || !canSwitchActive()) return;
  const auto found = std::find_if(records_.begin(), records_.end(),
                                  [&](const NativeTenantRecord& r) { return r.id == id.toStdString(); });
  if (found == records_.end()) return;
  busy_ = true;
  Q_EMIT rowsChanged();
  NativeTenantModel* model = &model_;
  NativeAdminModel* admin = &admin_;
  jobs_.run(
      this,
      [model, admin, record = *found, active](std::stop_token stop) {
        // The write runs inside the administration's operation frame. It uses a copy of the record
        // as listed, so a reload during the write cannot alter it.
        return runHeld(*admin, [&] { return model->setTenantActive(record, active, stop); });
      },
      [this](bool changed) {
        busy_ = false;
        error_.clear();
        Q_EMIT rowsChanged();
        // An answer of false leaves the list as it was, with no message.
        if (changed) load();  // the list shows the stored state
      },
      [this](std::exception_ptr failure) {
        busy_ = false;
        // Unlike a failed load, a failed switch keeps records_, so the list stays along with the
        // message.
        error_ = toQString(texts_.text("ADMIN.SAVE_FAILED", {{"reason", foundation::nativeErrorMessage(failure)}}));
        Q_EMIT rowsChanged();
      });
}

}  // namespace corvane::app::admin
