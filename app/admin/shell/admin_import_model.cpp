/*
 * Takes a spreadsheet file from the user's choice to an import in fixed steps: the file is read
 * within a size limit, parsed into a sheet, checked, confirmed and then handed to the model as
 * rows. ImportSheet holds the parsed table or the reason there is none, and the shared screen base
 * keeps the confirmation, error and report beside it. The concrete screen decides whether the rows
 * may go in and runs the import as a job. Nearly every step refuses to act while the model is
 * busy, so the table stays put during an import.
 */
#include "admin/shell/admin_import_model.h"

#include <QFile>
#include <QFileInfo>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_texts.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

// The columns of each collection, in file order; matched by position only.
const std::vector<std::string>& columnKeys(const std::string& collection) {
  // Function-local statics are built once and live until the program ends, so the returned
  // reference stays valid for callers.
  static const std::vector<std::string> schools{"BRIN", "NAME", "ADDRESS", "POSTAL_CODE", "CITY"};
  static const std::vector<std::string> subjects{"NAME", "ABBREVIATION"};
  static const std::vector<std::string> students{"STUDENT_NUMBER", "FIRSTNAME", "INFIX", "LASTNAME", "EMAIL"};
  static const std::vector<std::string> groups{"GROUP_NAME", "SCHOOL_YEAR"};
  static const std::vector<std::string> employees{"FIRSTNAME", "INFIX", "LASTNAME", "EMAIL", "IS_TEACHER", "FUNCTION"};
  if (collection == "scholen") return schools;
  if (collection == "vakken") return subjects;
  if (collection == "leerlingen") return students;
  if (collection == "groepen") return groups;
  // A collection not named above gets the employee columns rather than an error.
  return employees;
}

std::string csvRefusalKey(CSVBreach breach) {
  switch (breach) {
    case CSVBreach::fileSize: return "NATIVE.CSV_REFUSED.FILE_SIZE";
    case CSVBreach::notUTF8: return "NATIVE.CSV_REFUSED.NOT_UTF8";
    case CSVBreach::utf16: return "NATIVE.CSV_REFUSED.UTF16";
    case CSVBreach::noRows: return "NATIVE.CSV_REFUSED.NO_ROWS";
    case CSVBreach::cellLength: return "NATIVE.CSV_REFUSED.CELL_LENGTH";
    case CSVBreach::cellCount: return "NATIVE.CSV_REFUSED.CELL_COUNT";
    case CSVBreach::rowCount: return "NATIVE.CSV_REFUSED.ROW_COUNT";
    case CSVBreach::unclosedQuote: return "NATIVE.CSV_REFUSED.UNCLOSED_QUOTE";
  }
  // Reached only by a value outside the listed breaches, which then gets the general text.
  return "NATIVE.IMPORT_INVALID";
}

QString joinNumbers(const std::vector<std::int64_t>& numbers) {
  QStringList out;
  for (const auto n : numbers) out << QString::number(n);
  return out.join(QStringLiteral(", "));
}

}  // namespace

ChosenImportFile readChosenImportFile(const QUrl& file) {
  ChosenImportFile chosen;
  // An address without the file scheme is taken as a plain path, so "map/lijst.csv" opens relative
  // to the working directory.
  const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
  QFile handle(path);
  if (!handle.open(QIODevice::ReadOnly)) {
    chosen.error = toQString(foundation::nativeErrorMessage(unavailable("the file cannot be opened")));
    return chosen;
  }
  // At most one byte over the limit is read: enough to refuse the file.
  const QByteArray bytes = handle.read(static_cast<qint64>(NativeCSVPolicy::kMaxFileBytes) + 1);
  // A failed read also yields no bytes and is refused here along with an empty file. A file of
  // exactly the limit passes; one byte more does not.
  if (bytes.isEmpty() || bytes.size() > static_cast<qsizetype>(NativeCSVPolicy::kMaxFileBytes)) {
    chosen.error = toQString(foundation::nativeErrorMessage(unavailable("the file is empty or larger than 2 MiB")));
    return chosen;
  }
  chosen.bytes = bytes.toStdString();
  chosen.name = QFileInfo(path).fileName();
  return chosen;
}

bool ImportSheet::setNoHeader(bool value) {
  if (value == noHeader_) return false;
  noHeader_ = value;
  return true;
}

bool ImportSheet::read(NativeAdminModel& model, const std::string& bytes, const QString& name) {
  fileName_ = name;
  // The old table and breach go first, so a failed read cannot leave the previous file's rows
  // under the new file's name. The name itself is kept even when the read fails.
  sheet_.reset();
  breach_.reset();
  breachLine_ = 0;
  try {
    // Inside the try, so lost access ends as a failed read instead of an exception reaching the
    // screen.
    model.ensureAccess();
    sheet_ = NativeSpreadsheet::csv(bytes, name.toStdString());
  } catch (const CSVPolicyError& error) {
    sheet_.reset();
    breach_ = error.breach();
    breachLine_ = error.line();
  } catch (...) {
    // The breach stays unset here, which is how refusal tells a failure that broke no file rule
    // and shows the general text.
    sheet_.reset();
  }
  return sheet_.has_value();
}

QString ImportSheet::refusal(const AdminTexts& texts) const {
  if (!breach_) return toQString(texts.text("NATIVE.IMPORT_INVALID"));
  return toQString(texts.text(csvRefusalKey(*breach_), {{"line", std::to_string(breachLine_)}}));
}

std::vector<CSVRow> ImportSheet::dataRows() const {
  if (!sheet_) return {};
  const auto& rows = sheet_->rows;
  if (noHeader_ || rows.empty()) return rows;
  // With a header, three rows in the file give two to import, and a file holding just the header
  // gives none, since begin() + 1 is then end().
  return {rows.begin() + 1, rows.end()};
}

QStringList ImportSheet::rowLines() const {
  QStringList out;
  const auto rows = dataRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QStringList cells;
    for (const auto& cell : rows[i]) cells << toQString(cell);
    // Numbering counts the rows to import, not the file's lines: with a header, row 1 is the
    // second row of the file.
    out << QString::number(i + 1) + QStringLiteral(". ") + cells.join(QStringLiteral(" · "));
  }
  return out;
}

QString importColumnsLine(const AdminTexts& texts, const std::string& collection) {
  QStringList out;
  for (const auto& key : columnKeys(collection)) out << toQString(texts.text("UPLOADS.COLUMN_NAMES." + key));
  return out.join(QStringLiteral(" · "));
}

QString importReportLine(const AdminTexts& texts, std::int64_t success, std::int64_t failed, std::int64_t skipped) {
  return toQString(texts.text("NATIVE.IMPORT_REPORT", {{"success", std::to_string(success)},
                                               {"failed", std::to_string(failed)},
                                               {"skipped", std::to_string(skipped)}}));
}

ImportScreenModel::ImportScreenModel(NativeAdminModel& model, const AdminTexts& texts, std::string collection,
                                     QObject* parent)
    : QObject(parent), model_(model), texts_(texts), collection_(std::move(collection)) {}

ImportScreenModel::~ImportScreenModel() = default;

QString ImportScreenModel::title() const { return toQString(texts_.text("UPLOADS.TITLE_CONTROL")); }

QString ImportScreenModel::target() const {
  if (collection_ == "scholen") return toQString(model_.tenant().titel);
  // Gives an empty text when the selected school is not in the model's list.
  const std::string selected = model_.schoolID();
  for (const auto& school : model_.schools())
    if (school.id == selected) return toQString(school.name);
  return {};
}

QString ImportScreenModel::hint() const { return toQString(texts_.text("CSV · ≤ 2 MiB · ≤ 1000")); }

QString ImportScreenModel::columns() const { return importColumnsLine(texts_, collection_); }

void ImportScreenModel::setNoHeader(bool value) {
  // The header choice changes which rows are imported, so it is locked while the model is busy.
  // Setting the same value again emits nothing.
  if (!busy() && sheet_.setNoHeader(value)) Q_EMIT changed();
}

QString ImportScreenModel::confirmText() const {
  return target() + QLatin1Char('\n') + QString::number(sheet_.dataRows().size());
}

bool ImportScreenModel::busy() const { return model_.busy(); }
qint64 ImportScreenModel::completed() const { return model_.importCompleted(); }
qint64 ImportScreenModel::total() const { return model_.importTotal(); }

QString ImportScreenModel::reportText() const {
  if (!report_) return {};
  return importReportLine(texts_, report_->success, report_->failed, report_->skipped);
}

void ImportScreenModel::chooseFile(const QUrl& file) {
  if (busy()) return;
  ChosenImportFile chosen = readChosenImportFile(file);
  if (!chosen.error.isEmpty()) {
    // A table shown before stays.
    error_ = chosen.error;
    Q_EMIT changed();
    return;
  }
  useBytes(chosen.bytes, chosen.name);
}

void ImportScreenModel::useBytes(const std::string& bytes, const QString& name) {
  if (busy()) return;
  // The report and the confirmation belonged to the earlier table; keeping the confirmation would
  // let a yes given for one file start the import of another.
  report_.reset();
  confirm_ = false;
  error_ = sheet_.read(model_, bytes, name) ? QString() : sheet_.refusal(texts_);
  Q_EMIT changed();
}

void ImportScreenModel::askImport() {
  if (!canImport() || busy()) return;
  confirm_ = true;
  Q_EMIT changed();
}

void ImportScreenModel::cancelImport() {
  if (!confirm_) return;
  confirm_ = false;
  Q_EMIT changed();
}

AdminImportModel::AdminImportModel(NativeAdminModel& model, const AdminTexts& texts, std::string collection,
                                   QObject* parent)
    : ImportScreenModel(model, texts, std::move(collection), parent) {}

AdminImportModel::~AdminImportModel() = default;

// The check runs anew on each call against the current tenant and school, so the answer can change
// without a new file. Only the two collections this screen imports are accepted, although column
// names exist for more.
bool AdminImportModel::canImport() const {
  if (!sheet_.has()) return false;
  if (collection_ != "scholen" && collection_ != "vakken") return false;
  return NativeCSVPolicy::isImportable(sheet_.dataRows(), collection_, model_.tenantKey(), model_.schoolID());
}

QString AdminImportModel::tableProblem() const {
  if (!sheet_.has() || canImport()) return {};
  const auto rows = sheet_.dataRows();
  const auto refused = NativeCSVPolicy::invalidRows(rows, collection_, model_.tenantKey(), model_.schoolID());
  QString out = toQString(texts_.text("NATIVE.IMPORT_INVALID"));
  // The table can be refused as a whole without a single row being named, and then only the
  // general line is shown. With rows 2 and 5 refused, a second line carries "2, 5".
  if (!refused.empty()) {
    std::vector<std::int64_t> numbers(refused.begin(), refused.end());
    out += QLatin1Char('\n') + toQString(texts_.text("NATIVE.IMPORT_ROWS_INVALID", {{"rows", joinNumbers(numbers).toStdString()}}));
  }
  return out;
}

QString AdminImportModel::failuresText() const {
  // These numbers come from the model's import, unlike tableProblem, which judges the table before
  // anything is sent.
  const auto failures = model_.importFailures();
  if (failures.empty()) return {};
  return toQString(texts_.text("NATIVE.IMPORT_INVALID")) + QLatin1Char('\n') + joinNumbers(failures);
}

void AdminImportModel::startImport() {
  if (!confirm_) return;
  confirm_ = false;
  Q_EMIT changed();
  // Checked again because the table, the selected school or the busy flag may have changed since
  // the question was asked. The confirmation is already used up by then, so the user has to be
  // asked anew.
  if (!canImport() || busy()) return;
  // The job captures its own copy of the rows and so does not depend on the sheet while it runs.
  const auto rows = sheet_.dataRows();
  jobs_.run(
      this,
      [this, rows](std::stop_token stop) { return model_.importOrganizationRecords(rows, collection_, stop); },
      [this](std::optional<OrganizationImportReport> report) {
        // The report may be none, and reportText is then empty; the list is still told to reload.
        report_ = report;
        Q_EMIT changed();
        Q_EMIT progressChanged();
        Q_EMIT imported();
      },
      [this](std::exception_ptr error) {
        error_ = toQString(foundation::nativeErrorMessage(error));
        Q_EMIT changed();
      });
}

void AdminImportModel::modelChanged() { Q_EMIT progressChanged(); }

}  // namespace corvane::app::admin
