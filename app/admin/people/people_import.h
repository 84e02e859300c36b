#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "admin/model/admin_types.h"
#include "admin/values/csv_policy.h"

// The import of employees ("medewerkers"), students ("leerlingen") or home
// groups ("groepen") of the selected school from the rows of a
// spreadsheet, and the reasons a row of such a table is refused before
// anything is written.
namespace corvane::app::admin {

class NativeAdminModel;

// The counts of one import: every handled row adds 1 to exactly one.
using PeopleImportReport = OrganizationImportReport;

// Why one row failed during the import: the message of its failure, or,
// for a refusal of the import itself, the text key the screen shows.
struct ImportRowFailure {
  std::string message;
  std::string key;
};
// Told of every row that failed during the import: its number (from 1) and
// why.
using FailedImportRow = std::function<void(std::int64_t row, const ImportRowFailure& why)>;

// Writes the data rows one after another, in table order. The whole table
// is checked first (the import rules, the selected school a published
// school of the tenant, for students `groupID` a published group of that
// school); nothing is written when any of it fails. Per row: the record's
// name-based id, a read of the stored record from the server, then the
// record created (or, when stored, merged: the named fields replaced, the
// rest kept; a stored group is skipped) and linked from its school
// (employees) or group (students); a stored student of another group is
// first moved there through the backend. A failing row is counted, listed
// in the model's importFailures and told to `failed`; the rest goes on.
// Lost access, another selected school or a stop request ends the run at
// that row (the rows before stay written). Runs in the model's busy frame:
// none at once when busy; never throws, a failure as a whole goes to the
// model's error and gives none.
std::optional<PeopleImportReport> importPeople(NativeAdminModel& model, const std::vector<CSVRow>& rows,
                                               const std::string& collection, const std::string& groupID,
                                               const FailedImportRow& failed = {}, std::stop_token stop = {});

// Why one data row of a table cannot be imported: its number (from 1), the
// text key of the reason and the key's parameters.
struct ImportRowProblem {
  std::size_t row = 0;
  std::string key;
  std::string other;  // "{{row}}" of a duplicate: the row it repeats
  friend bool operator==(const ImportRowProblem&, const ImportRowProblem&) = default;
};

// One entry per refused row, in table order: too many or too few cells,
// missing names or student number, no valid address, no valid school year,
// a cell over 1,000 characters, or the same record as an earlier row. The
// reasons about the staff are in the edition's words (`schoolEdition`).
std::vector<ImportRowProblem> importRowProblems(const std::vector<CSVRow>& rows, const std::string& collection,
                                                const std::string& tenant, const std::string& schoolID,
                                                bool schoolEdition);

}  // namespace corvane::app::admin
