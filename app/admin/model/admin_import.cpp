// The spreadsheet import of schools and subjects: the whole table is
// checked first, then each row's record is created unless it exists.

#include <algorithm>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/native_admin_model.h"
#include "admin/values/csv_policy.h"
#include "corvane/backend/document_snapshot.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;

// Reads the metadata through dotted paths. A missing field or one that is no text reads as empty
// and so fails the comparisons with fixed values; all four fields must match.
bool isPublishedSchool(const backend::DocumentSnapshot& school, const std::string& tenant) {
  if (!school.exists()) return false;
  const auto text = [&](const char* path) {
    const auto* value = school.get(FieldPath(path));
    return value && value->stringValue() ? *value->stringValue() : std::string();
  };
  return text("_fl_meta_.locale") == tenant && text("_fl_meta_.env") == "production" &&
         text("_fl_meta_.schema") == "scholen" && text("_fl_meta_.status") == "publish";
}

}  // namespace

// False means that another operation holds the busy flag; nothing is changed and no observer is
// called.
bool NativeAdminModel::claimBusy() {
  // Tested and set under one lock; observers are told outside it.
  std::vector<Observer> told;
  {
    std::lock_guard lock(mutex_);
    if (busy_) return false;
    busy_ = true;
    // Observers are copied so they can be called after the lock is released. One that calls back
    // into the model then does not wait on a lock its own thread holds, and changes to observers_
    // don't disturb the loop.
    if (observer_) told.push_back(observer_);
    for (const auto& [id, observer] : observers_) told.push_back(observer);
  }
  for (const auto& observer : told) observer(Field::busy);
  return true;
}

// Gives a report only if the frame completed. A row that can't be stored is counted and the import
// goes on, while a failed table, access or school check ends it.
std::optional<OrganizationImportReport> NativeAdminModel::importOrganizationRecords(
    const std::vector<std::vector<std::string>>& rows, const std::string& collection, std::stop_token stop) {
  // In the operation frame: busy, the guard before and after, a failure's
  // message in the error.
  std::optional<OrganizationImportReport> out;
  const bool completed = runInFrame(*this, [&] {
    OrganizationImportReport report;
    // Cleared before the checks, so a refused table shows its row count with nothing completed and
    // no failures of an earlier run.
    setImportFailures({});
    setImportCompleted(0);
    setImportTotal(static_cast<std::int64_t>(rows.size()));
    if (collection != "scholen" && collection != "vakken") throw unavailable("only schools and subjects import here");
    const std::string school = schoolID();
    // Row count, a selected school for subjects, cell lengths, and one
    // distinct record key per row.
    if (!NativeCSVPolicy::isImportable(rows, collection, tenant_.tenant, school))
      throw unavailable("the table breaks the import rules");
    std::vector<std::string> keys;
    // The id is dereferenced untested because isImportable has just vouched for each row; this
    // must stay below that check. keys[i] belongs to rows[i].
    for (const auto& row : rows) keys.push_back(*NativeCSVPolicy::documentID(row, collection, tenant_.tenant, school));
    const auto visible = schools();
    // Subjects hang on a school, so it must be in the model's own list and then, read afresh from
    // the server, still be published for this tenant. Importing schools asks for a role instead.
    if (collection == "vakken") {
      if (std::none_of(visible.begin(), visible.end(), [&](const AdminSchool& s) { return s.id == school; }))
        throw unavailable("the selected school is not among the schools");
      if (!isPublishedSchool(db().get(DocumentPath::fromSegments({"scholen", school}), backend::Source::server, stop),
                             tenant_.tenant))
        throw unavailable("the selected school is no published school of this tenant");
    } else if (!hasRole("badmin") && !hasRole("super")) {
      throw unavailable("no right to import schools");
    }

    // Used by subject rows only; a school import builds it but never stores it.
    const backend::DocumentReference schoolRef{db().name(), "scholen/" + school};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Kept apart from the row's own try block: losing access or the selected school concerns all
      // remaining rows, so it ends the import and is not noted as a failed row. If it happens at
      // the third row, the completed count ends at 3.
      try {
        ensureAccess();
        ensureSchool(school);
      } catch (...) {
        setImportCompleted(static_cast<std::int64_t>(i + 1));
        throw;
      }
      const auto& row = rows[i];
      const auto path = DocumentPath::fromSegments({collection, keys[i]});
      try {
        // An existing record is left as it is. Importing the same table again therefore counts the
        // stored rows as skipped.
        if (db().get(path, backend::Source::server, stop).exists()) {
          ++report.skipped;
        } else {
          // The order is the row's position from 0, also counting skipped and failed rows: if the
          // second of three rows exists, the new ones get 0 and 2.
          DocumentData data{{"id", DocumentValue(keys[i])}, {"order", DocumentValue(static_cast<std::int64_t>(i))}};
          if (collection == "scholen") {
            // The cells are taken by position, so the column order here has to agree with the
            // table that isImportable accepts.
            data["brinNummer"] = DocumentValue(row[0]);
            data["naam"] = DocumentValue(row[1]);
            data["adres"] = DocumentValue(row[2]);
            data["postcode"] = DocumentValue(row[3]);
            data["plaatsnaam"] = DocumentValue(row[4]);
            data["leerlingen"] = DocumentValue(DocumentValue::Array{});
            data["medewerkers"] = DocumentValue(DocumentValue::Array{});
          } else {
            data["naam"] = DocumentValue(row[0]);
            data["afkorting"] = DocumentValue(row[1]);
            data["schoolRef"] = DocumentValue(schoolRef);
          }
          data["_fl_meta_"] = DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(uid_)},
                                                               {"env", DocumentValue("production")},
                                                               {"locale", DocumentValue(tenant_.tenant)},
                                                               {"schema", DocumentValue(collection)},
                                                               {"schemaType", DocumentValue("collection")},
                                                               {"status", DocumentValue("publish")},
                                                               {"docId", DocumentValue(keys[i])},
                                                               {"fl_id", DocumentValue(keys[i])},
                                                               {"createdDate", DocumentValue::serverTimestamp()},
                                                               {"lastModifiedDate", DocumentValue::serverTimestamp()}});
          data["vervaltOp"] = retentionExpiry(collection);
          // The existence read above may be out of date by now, so the write is conditional too.
          // Success is counted only once this returns.
          createIfAbsent(db(), path, std::move(data), stop);
          ++report.success;
        }
      } catch (const AdminFailure& failure) {
        ++report.failed;
        auto failures = importFailures();
        // Failed rows are numbered from 1, unlike the stored order, so the first row is reported
        // as 1.
        failures.push_back(static_cast<std::int64_t>(i + 1));
        setImportFailures(std::move(failures));
        setError(failure.message());
      } catch (const std::exception&) {
        // After a stop request the exception is passed on, so the cancelled row is not counted as
        // failed and no further rows are tried.
        if (stop.stop_requested()) throw;
        // Other exceptions count as a failed row too, but unlike an AdminFailure they set no error
        // message here.
        ++report.failed;
        auto failures = importFailures();
        failures.push_back(static_cast<std::int64_t>(i + 1));
        setImportFailures(std::move(failures));
      }
      // Counts rows dealt with, whether created, skipped or failed; the report tells them apart.
      setImportCompleted(static_cast<std::int64_t>(i + 1));
    }
    if (collection == "scholen") setLoaded(false);
    // Handed over only at the end, so a run that broke off leaves no partial report.
    out = report;
  });
  return completed ? out : std::nullopt;
}

}  // namespace corvane::app::admin
