#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/values/csv_policy.h"

namespace corvane::app::admin {

class NativeAdminModel;
class AdminTexts;

// A spreadsheet file the user chose for an import: its bytes (at most
// NativeCSVPolicy::kMaxFileBytes) and name, or the error to show instead.
struct ChosenImportFile {
  std::string bytes;
  QString name;
  QString error;
};
ChosenImportFile readChosenImportFile(const QUrl& file);

// The table of the file an import screen was given, and what every
// import screen shows of it.
class ImportSheet {
 public:
  bool has() const { return sheet_.has_value(); }
  const QString& fileName() const { return fileName_; }
  bool noHeader() const { return noHeader_; }
  // False when the value is the one already set.
  bool setNoHeader(bool value);
  // Reads the file after the access guard. False, and no table, when the
  // file is not UTF-8, breaks a limit, leaves a quote open or has no rows,
  // or access is gone.
  bool read(NativeAdminModel& model, const std::string& bytes, const QString& name);
  // Why the last read gave no table: the rule the file broke, with its line
  // where it has one ("NATIVE.IMPORT_INVALID" when it was not the file).
  QString refusal(const AdminTexts& texts) const;
  // The rows to import: every row, or all but the first when it is a header.
  std::vector<CSVRow> dataRows() const;
  // "1. a · b · c" per row to import.
  QStringList rowLines() const;

 private:
  std::optional<NativeSpreadsheet> sheet_;
  std::optional<CSVBreach> breach_;
  std::size_t breachLine_ = 0;
  QString fileName_;
  bool noHeader_ = true;
};

// The column names of `collection`'s files in file order ("Name · Abbreviation").
QString importColumnsLine(const AdminTexts& texts, const std::string& collection);
// What an import did: its rows imported, refused and skipped.
QString importReportLine(const AdminTexts& texts, std::int64_t success, std::int64_t failed, std::int64_t skipped);

// What every spreadsheet import screen shares: the collection it imports
// into and its texts, the file chosen and read into a table, the
// confirmation before the import, the model's busy flag and import
// progress, and the last import's report. A screen adds whether its table
// may be imported, why not, and the import itself.
class ImportScreenModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString collection READ collection CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString target READ target NOTIFY changed)
  Q_PROPERTY(QString hint READ hint CONSTANT)
  Q_PROPERTY(QString columns READ columns CONSTANT)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool hasTable READ hasTable NOTIFY changed)
  Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
  Q_PROPERTY(bool noHeader READ noHeader WRITE setNoHeader NOTIFY changed)
  Q_PROPERTY(bool canImport READ canImport NOTIFY changed)
  // Why the table cannot be imported (empty when it can).
  Q_PROPERTY(QString tableProblem READ tableProblem NOTIFY changed)
  Q_PROPERTY(QStringList rowLines READ rowLines NOTIFY changed)
  Q_PROPERTY(bool confirmAsked READ confirmAsked NOTIFY changed)
  Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY progressChanged)
  Q_PROPERTY(qint64 completed READ completed NOTIFY progressChanged)
  Q_PROPERTY(qint64 total READ total NOTIFY progressChanged)
  Q_PROPERTY(QString reportText READ reportText NOTIFY changed)

 public:
  ~ImportScreenModel() override;

  QString collection() const { return QString::fromStdString(collection_); }
  QString title() const;
  // The tenant for schools, else the selected school.
  QString target() const;
  QString hint() const;
  QString columns() const;
  QString error() const { return error_; }
  bool hasTable() const { return sheet_.has(); }
  QString fileName() const { return sheet_.fileName(); }
  bool noHeader() const { return sheet_.noHeader(); }
  void setNoHeader(bool value);
  virtual bool canImport() const = 0;
  virtual QString tableProblem() const = 0;
  QStringList rowLines() const { return sheet_.rowLines(); }
  bool confirmAsked() const { return confirm_; }
  QString confirmText() const;
  bool busy() const;
  qint64 completed() const;
  qint64 total() const;
  QString reportText() const;

  // Reads and checks the file (the file chooser's answer, or a dropped file).
  Q_INVOKABLE void chooseFile(const QUrl& file);
  // The bytes of a file named `name`, as chooseFile reads them.
  void useBytes(const std::string& bytes, const QString& name);
  Q_INVOKABLE void askImport();
  Q_INVOKABLE void cancelImport();
  Q_INVOKABLE virtual void startImport() = 0;

 Q_SIGNALS:
  void changed();
  void progressChanged();
  // An import ended (whatever it reported): the list reloads.
  void imported();

 protected:
  // `model` and `texts` outlive this object.
  ImportScreenModel(NativeAdminModel& model, const AdminTexts& texts, std::string collection, QObject* parent);

  NativeAdminModel& model_;
  const AdminTexts& texts_;
  const std::string collection_;
  ImportSheet sheet_;
  bool confirm_ = false;
  QString error_;
  std::optional<OrganizationImportReport> report_;
};

// The spreadsheet import screen of schools ("scholen") or the selected
// school's subjects ("vakken"): a comma- or semicolon-separated file of at
// most 2 MiB is read and checked as a whole, its rows are listed, and only
// a table that passes every rule can be imported, after a confirmation. A
// file that does not read or breaks a rule says so and imports nothing.
class AdminImportModel final : public ImportScreenModel {
  Q_OBJECT
  Q_PROPERTY(QString failuresText READ failuresText NOTIFY progressChanged)

 public:
  // `model` and `texts` outlive this object.
  AdminImportModel(NativeAdminModel& model, const AdminTexts& texts, std::string collection,
                   QObject* parent = nullptr);
  ~AdminImportModel() override;

  bool canImport() const override;
  // The refused rows by number where rows break their rule.
  QString tableProblem() const override;
  QString failuresText() const;
  void startImport() override;

  // The model's busy flag or its import progress changed.
  void modelChanged();

 private:
  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
