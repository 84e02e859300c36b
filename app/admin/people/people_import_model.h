#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include "admin/model/admin_types.h"
#include "admin/people/people_import.h"
#include "admin/shell/admin_import_model.h"
#include "admin/shell/admin_jobs.h"
#include "admin/values/csv_policy.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The spreadsheet import of the selected school's employees
// ("medewerkers"), students ("leerlingen", into one of the school's
// published groups) or groups ("groepen"): a comma- or semicolon-separated
// file of at most 2 MiB is read and checked as a whole, each refused row
// is named with its reason, and only a table that passes every rule can be
// imported, after a confirmation. The import runs row by row with its
// progress and can be stopped; rows that fail are listed with their number
// and reason, the others are written.
class PeopleImportModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString collection READ collection CONSTANT)
  Q_PROPERTY(bool students READ students CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString target READ target NOTIFY changed)
  Q_PROPERTY(QString hint READ hint CONSTANT)
  Q_PROPERTY(QString columns READ columns CONSTANT)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // [{"id", "name"}]: the published groups of the selected school.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  Q_PROPERTY(QString groupID READ groupID WRITE setGroupID NOTIFY changed)
  Q_PROPERTY(bool hasTable READ hasTable NOTIFY changed)
  Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
  Q_PROPERTY(bool noHeader READ noHeader WRITE setNoHeader NOTIFY changed)
  Q_PROPERTY(bool canImport READ canImport NOTIFY changed)
  // Why the table cannot be imported, one line per refused row.
  Q_PROPERTY(QString tableProblem READ tableProblem NOTIFY changed)
  Q_PROPERTY(QStringList rowLines READ rowLines NOTIFY changed)
  Q_PROPERTY(bool confirmAsked READ confirmAsked NOTIFY changed)
  Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY progressChanged)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(qint64 completed READ completed NOTIFY progressChanged)
  Q_PROPERTY(qint64 total READ total NOTIFY progressChanged)
  // The rows the last import refused, one line each with its reason.
  Q_PROPERTY(QStringList failureLines READ failureLines NOTIFY progressChanged)
  Q_PROPERTY(QString reportText READ reportText NOTIFY changed)

 public:
  // `workspace` outlives this object; `collection` is one of the three.
  PeopleImportModel(AdminWorkspace& workspace, std::string collection, QObject* parent = nullptr);
  ~PeopleImportModel() override;

  QString collection() const { return QString::fromStdString(collection_); }
  bool students() const { return collection_ == "leerlingen"; }
  QString title() const;
  QString target() const;
  QString hint() const;
  QString columns() const;
  QString error() const { return error_; }
  QVariantList groups() const;
  QString groupID() const { return QString::fromStdString(groupID_); }
  void setGroupID(const QString& id);
  bool hasTable() const { return sheet_.has(); }
  QString fileName() const { return sheet_.fileName(); }
  bool noHeader() const { return sheet_.noHeader(); }
  void setNoHeader(bool value);
  bool canImport() const;
  QString tableProblem() const;
  QStringList rowLines() const;
  bool confirmAsked() const { return confirm_; }
  QString confirmText() const;
  bool busy() const;
  bool running() const { return running_; }
  // Out of line: the screens ask it through a guarded pointer.
  bool isRunning() const;
  qint64 completed() const;
  qint64 total() const;
  QStringList failureLines() const;
  QString reportText() const;

  // Reads and checks the file (the file chooser's answer).
  Q_INVOKABLE void chooseFile(const QUrl& file);
  // The bytes of a file named `name`, as chooseFile reads them.
  void useBytes(const std::string& bytes, const QString& name);
  Q_INVOKABLE void askImport();
  Q_INVOKABLE void cancelImport();
  Q_INVOKABLE void startImport();
  // Ends a running import before its next row; the rows done stay.
  Q_INVOKABLE void stopImport();

 Q_SIGNALS:
  void changed();
  void progressChanged();
  // An import ended, whatever it reported: the table reads again.
  void imported();
  // The groups were read (students), for tests.
  void groupsLoaded();

 private:
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;
  void loadGroups();

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  const std::string collection_;
  std::vector<AdminGroup> groups_;
  std::string groupID_;
  ImportSheet sheet_;
  bool confirm_ = false;
  bool running_ = false;
  QString error_;
  std::optional<PeopleImportReport> report_;
  // Number and reason of each row the running or last import refused.
  std::vector<std::pair<std::int64_t, std::string>> failedRows_;
  std::stop_source stopper_;

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
