#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include "admin/accounts/account_file_service.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"

namespace corvane::app::admin {

class AdminTexts;
class NativeAdminModel;

// The most accounts one bulk action or export covers.
inline constexpr std::size_t kMaxBulkSelection = 100;

// The accounts ticked by "select all": the first 100 of the shown ones.
std::set<std::string> bulkSelectAll(const std::vector<AdminAccount>& shown);
// The value an action starts with: "Yes" for "enabled", the first role for
// "role" (empty without roles), "advanced" for the others.
std::string bulkDefaultValue(const std::string& action, const std::vector<AdminRole>& roles);

// One change for many accounts, and their export: the page loads and
// searches the accounts itself, ticks up to 100, runs one of the four
// actions after a confirmation (in the administration model's operation
// frame, then reads the accounts again) and exports the ticked accounts:
// as CSV into a fresh private folder of its own (removed by the next
// export and when the page goes), or as an office document that the
// backend stores among the administrator's files and the page then shows
// in the quick-look preview.
class AccountBulkModel final : public AdminScreenState {
  Q_OBJECT
  // [{"id", "title", "email", "selected"}]: the accounts the search shows.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
  Q_PROPERTY(QString action READ action WRITE setAction NOTIFY changed)
  Q_PROPERTY(QString value READ value WRITE setValue NOTIFY changed)
  // [{"id", "title"}]: the four actions; and the values of the chosen one.
  Q_PROPERTY(QVariantList actions READ actions CONSTANT)
  Q_PROPERTY(QVariantList values READ values NOTIFY changed)
  Q_PROPERTY(bool canRun READ canRun NOTIFY changed)
  Q_PROPERTY(bool confirmAsked READ confirmAsked NOTIFY changed)
  Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
  Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY changed)
  // The CSV file the last export wrote; empty when none.
  Q_PROPERTY(QString exportedFile READ exportedFile NOTIFY changed)
  // [{"label", "value"}]: the export formats; and the chosen one.
  Q_PROPERTY(QVariantList formats READ formats CONSTANT)
  Q_PROPERTY(QString format READ format WRITE setFormat NOTIFY changed)
  Q_PROPERTY(bool canExport READ canExport NOTIFY changed)
  // The file service of the exported documents' preview (an
  // AccountFileService); null until the page is prepared.
  Q_PROPERTY(QObject* files READ files NOTIFY changed)

 public:
  AccountBulkModel(NativeAdminModel& model, const AdminTexts& texts, AccountFileService::Setup files = {},
                   QObject* parent = nullptr);
  ~AccountBulkModel() override;

  QVariantList rows() const;
  QString query() const { return query_; }
  void setQuery(const QString& query);
  int selectedCount() const { return static_cast<int>(selectedAccounts().size()); }
  QString action() const { return QString::fromStdString(action_); }
  void setAction(const QString& action);
  QString value() const { return QString::fromStdString(value_); }
  void setValue(const QString& value);
  QVariantList actions() const;
  QVariantList values() const;
  bool loading() const override { return loading_; }
  QString error() const override { return error_; }
  bool canRun() const;
  bool confirmAsked() const { return confirm_; }
  QString confirmTitle() const;
  QString confirmMessage() const;
  QString exportedFile() const { return exportedFile_; }
  QVariantList formats() const;
  QString format() const { return QString::fromStdString(format_); }
  void setFormat(const QString& format);
  bool canExport() const { return canRun() && files_ != nullptr; }
  QObject* files() const { return files_; }
  AccountFileService* fileService() const { return files_; }

  // On screen: the access check, a new file service, the last export
  // removed, then the accounts.
  Q_INVOKABLE void prepare();
  Q_INVOKABLE void load();
  Q_INVOKABLE void setSelected(const QString& id, bool selected);
  Q_INVOKABLE void selectAll();
  Q_INVOKABLE void askRun();
  Q_INVOKABLE void confirmRun();
  Q_INVOKABLE void cancelRun();
  // Exports the ticked accounts in the chosen format.
  Q_INVOKABLE void exportSelected();
  // The exported CSV file: opened with the desktop's application, or
  // copied to a file the user chose (replaced whole or not at all).
  Q_INVOKABLE void openExport();
  Q_INVOKABLE void saveExportTo(const QUrl& file);
  // The last CSV export's folder removed.
  void clearExport();

  std::vector<AdminAccount> selectedAccounts() const;

 private:
  std::vector<AdminAccount> shownAccounts() const;

  NativeAdminModel& model_;
  const AdminTexts& texts_;
  std::vector<AdminAccount> rows_;
  std::set<std::string> selection_;
  QString query_;
  std::string action_ = "interfaceMode";
  std::string value_ = "advanced";
  bool loading_ = false;
  QString error_;
  bool confirm_ = false;
  QString exportedFile_;
  std::string format_ = "csv";
  AccountFileService::Setup fileSetup_;
  AccountFileService* files_ = nullptr;
  int generation_ = 0;
  int exportGeneration_ = 0;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
