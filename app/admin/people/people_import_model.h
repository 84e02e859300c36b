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
class PeopleImportModel final : public ImportScreenModel {
  Q_OBJECT
  Q_PROPERTY(bool students READ students CONSTANT)
  // [{"id", "name"}]: the published groups of the selected school.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  Q_PROPERTY(QString groupID READ groupID WRITE setGroupID NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  // The rows the last import refused, one line each with its reason.
  Q_PROPERTY(QStringList failureLines READ failureLines NOTIFY progressChanged)

 public:
  // `workspace` outlives this object; `collection` is one of the three.
  PeopleImportModel(AdminWorkspace& workspace, std::string collection, QObject* parent = nullptr);
  ~PeopleImportModel() override;

  bool students() const { return collection_ == "leerlingen"; }
  QVariantList groups() const;
  QString groupID() const { return QString::fromStdString(groupID_); }
  void setGroupID(const QString& id);
  bool canImport() const override;
  // One line per refused row.
  QString tableProblem() const override;
  bool running() const { return running_; }
  // Out of line: the screens ask it through a guarded pointer.
  bool isRunning() const;
  QStringList failureLines() const;

  void startImport() override;
  // Ends a running import before its next row; the rows done stay.
  Q_INVOKABLE void stopImport();

 private:
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;
  void loadGroups();

  std::vector<AdminGroup> groups_;
  std::string groupID_;
  bool running_ = false;
  // Number and reason of each row the running or last import refused.
  std::vector<std::pair<std::int64_t, std::string>> failedRows_;
  std::stop_source stopper_;

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
