#pragma once

#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"

namespace corvane::app::admin {

class NativeAdminModel;
class AdminTexts;

// The school-registry import screen of a platform administrator: the
// locations of the tenant's school board that are no school of it yet, to
// tick (at most 1000) and add after a confirmation, with the progress of
// the import; afterwards the list is read again.
class AdminDuoImportModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString description READ description NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY changed)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
  Q_PROPERTY(bool confirmAsked READ confirmAsked NOTIFY changed)
  Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY progressChanged)
  Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)

 public:
  static constexpr std::size_t kMostSelected = 1000;
  AdminDuoImportModel(NativeAdminModel& model, const AdminTexts& texts, QObject* parent = nullptr);
  ~AdminDuoImportModel() override;

  QString description() const;
  bool loading() const { return loading_; }
  QString error() const { return error_; }
  QVariantList rows() const;
  bool showsEmpty() const { return !loading_ && records_.empty(); }
  int selectedCount() const { return static_cast<int>(selected_.size()); }
  bool confirmAsked() const { return confirm_; }
  QString confirmText() const;
  bool busy() const;
  QString progressText() const;

  Q_INVOKABLE void load();
  Q_INVOKABLE void toggle(const QString& id);
  Q_INVOKABLE void askAdd();
  Q_INVOKABLE void cancelAdd();
  Q_INVOKABLE void runImport();

  void modelChanged();

 Q_SIGNALS:
  void changed();
  void progressChanged();
  // An import went through: the administration reads its schools again.
  void imported();

 private:
  NativeAdminModel& model_;
  const AdminTexts& texts_;
  std::vector<AdminManagedRecord> records_;
  std::set<std::string> selected_;
  std::string board_;
  bool loading_ = false;
  QString error_;
  bool confirm_ = false;

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
