// Arbitrary bytes as the files and records the administration imports. The
// first byte picks the reading and, from its next bits, the collection:
//   0: a comma-separated file of people, schools, subjects or groups: read
//      by the import rules into rows (or refused with CSVPolicyError), every
//      row within the limits, and each row's id or its place among the
//      invalid rows;
//   1: school-registry records (JSON) as the registry search answers them:
//      rows, pupil counts and import records;
//   2: a template's fields (JSON) made into survey JSON and merged with an
//      earlier survey.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "admin/values/csv_policy.h"
#include "admin/values/school_registry.h"
#include "admin/values/template_survey.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace {

using corvane::core::JSONValue;
namespace admin = corvane::app::admin;
namespace csv = corvane::app::admin::NativeCSVPolicy;

void commaSeparated(std::string_view bytes, std::string_view collection) {
  try {
    const auto rows = csv::rowsFromData(bytes);
    if (rows.size() > csv::kMaxRows) std::abort();
    for (const auto& row : rows) {
      if (row.size() > csv::kMaxCells) std::abort();
      (void)csv::documentID(row, collection, "tenant", "school-1");
    }
    const auto invalid = csv::invalidRows(rows, collection, "tenant", "school-1");
    for (const std::size_t position : invalid)
      if (position < 1 || position > rows.size()) std::abort();
    (void)csv::isImportable(rows, collection, "tenant", "school-1");
    (void)admin::NativeSpreadsheet::csv(bytes, "import.csv");
  } catch (const corvane::Error&) {
  }
}

void registry(std::string_view text, bool secondary) {
  const auto records = JSONValue::tryParse(text);
  if (!records) return;
  const JSONValue::Array* list = records->arrayValue();
  if (!list) return;
  const auto counts = admin::duoPupilCounts(*records, secondary);
  const auto year = admin::duoCountYear(*records, secondary);
  std::set<std::string, std::less<>> seen;
  for (const JSONValue& record : *list) {
    JSONValue row = admin::makeDuoSchoolRow(record, secondary ? "voortgezet" : "primair");
    row = admin::addDuoPupilCount(std::move(row), secondary ? "voortgezet" : "primair", counts, year);
    if (admin::isImportableDuoRow(row, seen)) (void)admin::makeDuoImportRecord(row, admin::duoRowKey(row));
  }
}

void templateFields(std::string_view text) {
  const auto fields = JSONValue::tryParse(text);
  if (!fields) return;
  const JSONValue survey = admin::makeTemplateSurvey("Formulier", *fields);
  (void)admin::mergeTemplateSurvey(survey, "Formulier", *fields);
  (void)admin::syncSurveyElements(survey, *fields, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr std::string_view kCollections[] = {"medewerkers", "leerlingen", "scholen", "vakken",
                                                      "groepen",     "onbekend",   "leerlingen", "scholen"};
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] & 3) {
    case 0:
      commaSeparated(rest, kCollections[(data[0] >> 2) & 7]);
      break;
    case 1:
      registry(rest, (data[0] & 4) != 0);
      break;
    default:
      templateFields(rest);
      break;
  }
  return 0;
}
