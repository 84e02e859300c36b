/*
 * Imports a table of employees, students or groups into the selected school, and explains
 * separately why rows of such a table would not import. importPeople first lets prepare check the
 * table, the school and the group, and then turns each row into one document. Employees and
 * students also leave a reference in the shared Run, which is written into the school or group
 * record in batches. A row that fails is counted and reported and the loop goes on; lost access, a
 * stop or a failed batch of links ends the run. Progress and failures go to the model along the
 * way. importRowProblems uses no model and writes nothing.
 */
#include "admin/people/people_import.h"

#include <algorithm>
#include <map>
#include <regex>
#include <stdexcept>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/admin_records.h"
#include "admin/model/native_admin_model.h"
#include "admin/people/people_operations.h"
#include "admin/people/person_record_writes.h"
#include "admin/values/admin_text.h"
#include "admin/values/admin_values.h"
#include "corvane/backend/document_snapshot.h"
#include "corvane/foundation/edition_text_key.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;
using backend::Source;

// A published CMS record of `schema` in the tenant's production data.
bool isPublished(const backend::DocumentSnapshot& document, const std::string& tenant, const char* schema) {
  // exists() has to come first, since the data is dereferenced right after it. A record without
  // any fields does not count as published.
  return document.exists() && !document.data->empty() && storedMetaText(document, "locale") == tenant &&
         storedMetaText(document, "env") == "production" && storedMetaText(document, "schema") == schema &&
         storedMetaText(document, "status") == "publish";
}

// A row the import itself refuses; `key` names the reason.
struct RowRefused : std::runtime_error {
  // The base class is initialised first and copies the text, so moving it into key afterwards is
  // fine. A type of its own lets importPeople pass the key on as a key, apart from failures that
  // carry a finished message.
  explicit RowRefused(std::string reasonKey) : std::runtime_error(reasonKey), key(std::move(reasonKey)) {}
  std::string key;
};

// A stored record the import may update: one of this tenant's records of
// the collection. Anything else under the same id is left alone, and the
// row says why.
void requireOwnRecord(const NativeAdminModel& model, const backend::DocumentSnapshot& stored,
                      const std::string& collection) {
  // Unlike isPublished this leaves env and status out, so a draft of this tenant can be updated
  // too.
  if (storedMetaText(stored, "locale") != model.tenantKey() || storedMetaText(stored, "schema") != collection)
    throw RowRefused("ADMIN.IMPORT_ROW.FOREIGN");
}

// The whole cell has to match once lowercased: "Ja" and "X" count, while " ja" with a space, an
// empty cell or any other word means no teacher.
bool isTeacherText(const std::string& cell) {
  static const std::string kTrue[] = {"ja", "x", "waar", "true", "yes", "1"};
  const std::string lower = lowerCased(cell);
  return std::find(std::begin(kTrue), std::end(kTrue), lower) != std::end(kTrue);
}

DocumentValue emptyArray() { return DocumentValue(DocumentValue::Array{}); }

// Rows are linked into their school (employees) or group (students) in
// writes of this many: each link rewrites the linked record, whose list
// grows with every row, so one write a row would cost more with each row.
constexpr std::size_t kLinksPerWrite = 128;

// What one run shares between its rows.
struct Run {
  // The model, the collection and the group id are references to the arguments of importPeople, so
  // a Run must not outlive that call.
  NativeAdminModel& model;
  const std::string& collection;
  const std::string& groupID;
  std::string school;
  DocumentReference schoolRef;
  std::stop_token stop;
  // The written rows not yet linked, and where they go.
  std::vector<DocumentReference> links{};

  DocumentPath linkTarget() const {
    // Everything but employees goes to the group. Group rows never queue a link, so for them this
    // is not reached.
    return DocumentPath(collection == "medewerkers" ? "scholen/" + school : "groepen/" + groupID);
  }
  const char* linkField() const { return collection == "medewerkers" ? "medewerkers" : "leerlingen"; }
  void link(DocumentReference member) { links.push_back(std::move(member)); }
  // Writes the pending links. A run that ends early still links the rows it
  // wrote: the write is not cut short by the run's own stop.
  void flushLinks(std::stop_token writeStop) {
    // Makes the call free to repeat: a run of groups, or a second flush with nothing new, writes
    // nothing.
    if (links.empty()) return;
    linkInto(model, linkTarget(), linkField(), links, writeStop);
    // Cleared only once the write has returned. When linkInto throws, the list is still complete
    // and the closing flush in importPeople can try it again.
    links.clear();
  }
};

// A group: created unless stored (then skipped, nothing written).
bool importGroup(Run& run, const CSVRow& row, const DocumentPath& path, std::size_t position) {
  // A stored group is left as it is, whoever it belongs to, so importing the same table twice adds
  // nothing the second time.
  if (run.model.db().get(path, Source::server, run.stop).exists()) return false;
  // The order is the row's index from 0, not the row number from 1 shown to the user. Skipped rows
  // leave a gap: with the second of three groups already stored, the new ones get 0 and 2.
  DocumentData values{{"id", DocumentValue(path.id())},
                      {"naam", DocumentValue(row[0])},
                      {"schooljaar", DocumentValue(row[1])},
                      {"school", DocumentValue(run.schoolRef)},
                      {"order", DocumentValue(static_cast<std::int64_t>(position))},
                      {"leerlingen", emptyArray()},
                      {"medewerkers", emptyArray()}};
  run.model.createRecord(path, "groepen", std::move(values), "publish", run.stop);
  return true;
}

// Creates the employee or updates the stored one, then queues the link. Any exception on the way
// skips the link, so the school never gets a reference to a row that was not written.
void importEmployee(Run& run, const CSVRow& row, const DocumentPath& path) {
  auto& model = run.model;
  const auto stored = model.db().get(path, Source::server, run.stop);
  // With six cells, cell 4 is the teacher flag and cell 5 the function. With five, cell 4 is the
  // function, which is why that is read with back(), and isDocent is false.
  const bool six = row.size() == 6;
  DocumentData values{{"id", DocumentValue(path.id())},
                      {"voornaam", DocumentValue(row[0])},
                      {"tussenvoegsel", DocumentValue(row[1])},
                      {"achternaam", DocumentValue(row[2])},
                      {"email", DocumentValue(normalisedEmail(row[3]))},
                      {"naam", DocumentValue(adminPersonFullName(row[0], row[1], row[2]))},
                      {"isDocent", DocumentValue(six && isTeacherText(row[4]))},
                      {"functie", DocumentValue(row.back())},
                      {"hoofdvestiging", DocumentValue(run.schoolRef)}};
  if (stored.exists()) {
    requireOwnRecord(model, stored, "medewerkers");
    // The union adds this school to the employee's list without dropping other schools or listing
    // this one twice. Putting the list among the values would hand over a list with just this
    // school.
    mergeWrite(model, path, "medewerkers", *stored.data, std::move(values), "publish",
               {backend::FieldTransform::arrayUnion("alleVestigingen", {DocumentValue(run.schoolRef)})}, run.stop);
  } else {
    // These fields are set on creation only. An update leaves them out of its values, so an import
    // does not hand a stored employee an empty group list or a reset account flag.
    values["alleVestigingen"] = DocumentValue(DocumentValue::Array{DocumentValue(run.schoolRef)});
    values["groepen"] = emptyArray();
    values["accountType"] = DocumentValue("federated");
    values["heeftAccount"] = DocumentValue(false);
    model.createRecord(path, "medewerkers", std::move(values), "publish", run.stop);
  }
  run.link(DocumentReference{model.db().name(), path.string()});
}

// Works like importEmployee, with one step more: a stored student may have to change groups before
// the write. That step comes after the ownership check, so a foreign record is refused before
// anything moves.
void importStudent(Run& run, const CSVRow& row, const DocumentPath& path) {
  auto& model = run.model;
  const auto stored = model.db().get(path, Source::server, run.stop);
  if (stored.exists()) {
    requireOwnRecord(model, stored, "leerlingen");
    // A student of another home group moves through the backend first;
    // when that is refused nothing of the row is written.
    const auto* group = stored.get(FieldPath("stamgroep"));
    // Only a student whose stored group differs from the run's is moved; importing into the same
    // group again goes straight to the write.
    if (const auto current = referencedID(group); current && *current != run.groupID)
      moveStudentsToGroup(model, {path.id()}, *current, run.groupID, run.stop);
  }
  // A student may come without an address. The record then holds the literal text "system__gen" in
  // place of an empty one.
  const std::string email = normalisedEmail(row[4]);
  DocumentData values{{"id", DocumentValue(path.id())},
                      {"leerlingnummer", DocumentValue(row[0])},
                      {"voornaam", DocumentValue(row[1])},
                      {"tussenvoegsel", DocumentValue(row[2])},
                      {"achternaam", DocumentValue(row[3])},
                      {"email", DocumentValue(email.empty() ? std::string("system__gen") : email)},
                      {"naam", DocumentValue(adminPersonFullName(row[1], row[2], row[3]))},
                      {"school", DocumentValue(run.schoolRef)}};
  const DocumentPath groupPath("groepen/" + run.groupID);
  if (stored.exists()) {
    // The home group of a stored student changes only through the move.
    mergeWrite(model, path, "leerlingen", *stored.data, std::move(values), "publish", {}, run.stop);
  } else {
    // A new student has no group to leave, so the home group is simply part of the first write.
    values["stamgroep"] = DocumentValue(DocumentReference{model.db().name(), groupPath.string()});
    values["accountType"] = DocumentValue("federated");
    values["heeftAccount"] = DocumentValue(false);
    model.createRecord(path, "leerlingen", std::move(values), "publish", run.stop);
  }
  run.link(DocumentReference{model.db().name(), path.string()});
}

// The checks before the first row; unavailable() when any fails.
Run prepare(NativeAdminModel& model, const std::vector<CSVRow>& rows, const std::string& collection,
            const std::string& groupID, std::stop_token stop) {
  // The checks that need no read come first, so a wrong collection, school or table is refused
  // before the server is asked for anything.
  if (collection != "medewerkers" && collection != "leerlingen" && collection != "groepen")
    throw unavailable("only employees, students and groups import here");
  const std::string school = model.schoolID();
  const auto schools = model.schools();
  // The id has to be well formed and one of the schools the model lists, and this is settled
  // before it becomes part of a document path.
  if (school.empty() || !isDocumentID(school) ||
      std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == school; }))
    throw unavailable("no school of this administrator is selected");
  // Judges the table as a whole, so one bad row refuses the run before any row is written. The row
  // loop relies on this when it uses documentID's result without testing it.
  if (!NativeCSVPolicy::isImportable(rows, collection, model.tenantKey(), school))
    throw unavailable("the table breaks the import rules");
  const DocumentReference schoolRef{model.db().name(), "scholen/" + school};
  if (!isPublished(model.db().get(DocumentPath(schoolRef.path), Source::server, stop), model.tenantKey(), "scholen"))
    throw unavailable("the selected school is no published school of this tenant");
  if (collection == "leerlingen") {
    // The id goes into a path, so the pattern keeps out slashes, which would add segments, and the
    // empty string. Only students need a group; for the other collections the argument is not
    // checked.
    static const std::regex kGroupID("^[A-Za-z0-9_-]{1,128}$");
    if (!std::regex_match(groupID, kGroupID)) throw unavailable("not a group id");
    const auto group = model.db().get(DocumentPath("groepen/" + groupID), Source::server, stop);
    const auto* own = group.exists() ? group.get(FieldPath("school")) : nullptr;
    // The group must name the selected school by a full reference, database included. A group
    // without that field, or with something else than a reference in it, is refused as well.
    if (!isPublished(group, model.tenantKey(), "groepen") || own == nullptr || own->referenceValue() == nullptr ||
        !(*own->referenceValue() == schoolRef))
      throw unavailable("the group is no published group of the selected school");
  }
  return Run{model, collection, groupID, school, schoolRef, stop};
}

}  // namespace

std::optional<PeopleImportReport> importPeople(NativeAdminModel& model, const std::vector<CSVRow>& rows,
                                               const std::string& collection, const std::string& groupID,
                                               const FailedImportRow& failed, std::stop_token stop) {
  // In the operation frame: busy, the guard before and after, a failure's
  // message in the error.
  std::optional<PeopleImportReport> out;
  const bool completed = runInFrame(model, [&] {
    // A stop asked for is no failure: the caller, who asked, says so. The
    // rows before it stay written.
    try {
      PeopleImportReport report;
      // Reset before prepare runs, so a refused import shows no failures, nothing completed and
      // the new total instead of the numbers of the run before.
      model.setImportFailures({});
      model.setImportCompleted(0);
      model.setImportTotal(static_cast<std::int64_t>(rows.size()));
      Run run = prepare(model, rows, collection, groupID, stop);
      try {
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const auto number = static_cast<std::int64_t>(i + 1);
          try {
            // These checks sit outside the row's own try block, so a stop, lost access or a
            // changed school ends the whole run and is not booked as one failed row. They run
            // again for each row, since all three can change during a long import.
            if (stop.stop_requested()) throw unavailable("the import was stopped");
            model.ensureAccess();
            model.ensureSchool(run.school);
          } catch (...) {
            // The row at which the run ends counts as completed in the progress, although nothing
            // of it was written.
            model.setImportCompleted(number);
            throw;
          }
          const auto& row = rows[i];
          const DocumentPath path = DocumentPath::fromSegments(
              {collection, *NativeCSVPolicy::documentID(row, collection, model.tenantKey(), run.school)});
          // Failures are listed by row number from 1, so the row at index 0 is reported as 1. The
          // callback is optional.
          const auto rowFailed = [&](const ImportRowFailure& why) {
            ++report.failed;
            auto failures = model.importFailures();
            failures.push_back(number);
            model.setImportFailures(std::move(failures));
            if (failed) failed(number, why);
          };
          try {
            if (collection == "groepen") {
              if (importGroup(run, row, path, i)) {
                ++report.success;
              } else {
                ++report.skipped;
              }
            } else {
              if (collection == "medewerkers") {
                importEmployee(run, row, path);
              } else {
                importStudent(run, row, path);
              }
              ++report.success;
            }
          } catch (const AdminFailure& failure) {
            rowFailed({failure.message(), {}});
            model.setError(failure.message());
          } catch (const RowRefused& refusal) {
            rowFailed({{}, refusal.key});
          } catch (...) {
            // Once a stop is asked for, an unknown exception is taken as its effect and ends the
            // run. The two kinds caught above still count as failed rows, and the check at the top
            // of the next row then sees the stop.
            if (stop.stop_requested()) {
              model.setImportCompleted(number);
              throw;
            }
            rowFailed({model.errorMessage(std::current_exception()), {}});
          }
          model.setImportCompleted(number);
          // A run of 1,000 employees without failures flushes seven times here, 896 rows in all,
          // and the call after the loop links the other 104. This is outside the row's try block,
          // so a failed flush ends the run.
          if (run.links.size() >= kLinksPerWrite) run.flushLinks(stop);
        }
        run.flushLinks(stop);
      } catch (...) {
        // The rows written before the end are linked all the same; the run's
        // own failure is what it reports.
        try {
          // The empty token can never ask for a stop, so these links are written even after one. A
          // failure here is swallowed so that the rethrow below still carries the first exception.
          run.flushLinks({});
        } catch (...) {
        }
        throw;
      }
      // Set only after the last links are written, so a run that broke off leaves this empty and
      // its counts are not returned.
      out = report;
    } catch (...) {
      if (!stop.stop_requested()) throw;
    }
  });
  // Empty stands for a failure as well as for a stop; the caller tells them apart by its own
  // token. When the frame itself reports no success, a finished report is dropped too.
  return completed ? out : std::nullopt;
}

// Gives at most one problem per row, in row order, so a row that is too long is not also checked
// for a duplicate id.
std::vector<ImportRowProblem> importRowProblems(const std::vector<CSVRow>& rows, const std::string& collection,
                                                const std::string& tenant, const std::string& schoolID,
                                                bool schoolEdition) {
  std::vector<ImportRowProblem> out;
  std::map<std::string, std::size_t> firstRowOf;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const std::size_t number = i + 1;
    if (std::any_of(row.begin(), row.end(), [](const std::string& cell) {
          // A text never has more graphemes than bytes, so the cheap byte count settles most cells
          // and only a longer one is counted by grapheme.
          return cell.size() > NativeCSVPolicy::kMaxImportCellCharacters &&
                 graphemeCount(cell) > NativeCSVPolicy::kMaxImportCellCharacters;
        })) {
      out.push_back({number, "ADMIN.IMPORT_ROW.TOO_LONG", ""});
      continue;
    }
    if (const auto id = NativeCSVPolicy::documentID(row, collection, tenant, schoolID)) {
      // emplace keeps the first row that had the id. If rows 2, 5 and 9 share one, both 5 and 9
      // are reported as duplicates of 2.
      const auto [at, fresh] = firstRowOf.emplace(*id, number);
      if (!fresh) out.push_back({number, "ADMIN.IMPORT_ROW.DUPLICATE", std::to_string(at->second)});
      continue;
    }
    // The rule itself is the import's; this only names what broke it.
    const auto empty = [&](std::size_t cell) { return cell >= row.size() || row[cell].empty(); };
    // Stays as it is only for a collection that is none of the three below.
    std::string key = "ADMIN.IMPORT_ROW.INVALID";
    if (collection == "medewerkers") {
      // The reason is found by elimination, the number of cells first, because the positions after
      // it mean something only when that is right. An empty infix is allowed, so cell 1 is not
      // tested, and what remains is put down to the e-mail.
      if (row.size() != 5 && row.size() != 6) key = foundation::editionTextKey("ADMIN.IMPORT_ROW.CELLS_EMPLOYEE", schoolEdition);
      else if (empty(0) || empty(2)) key = "ADMIN.IMPORT_ROW.NAMES";
      else key = "ADMIN.IMPORT_ROW.EMAIL";
    } else if (collection == "leerlingen") {
      if (row.size() != 5) key = "ADMIN.IMPORT_ROW.CELLS_STUDENT";
      else if (empty(0)) key = "ADMIN.IMPORT_ROW.STUDENT_NUMBER";
      else if (empty(1) || empty(3)) key = "ADMIN.IMPORT_ROW.NAMES";
      else key = "ADMIN.IMPORT_ROW.EMAIL";
    } else if (collection == "groepen") {
      if (row.size() != 2) key = "ADMIN.IMPORT_ROW.CELLS_GROUP";
      else if (empty(0)) key = "ADMIN.IMPORT_ROW.GROUP_NAME";
      else key = "ADMIN.IMPORT_ROW.SCHOOL_YEAR";
    }
    out.push_back({number, key, ""});
  }
  return out;
}

}  // namespace corvane::app::admin
