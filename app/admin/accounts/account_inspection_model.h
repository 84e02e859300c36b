#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "admin/accounts/account_file_service.h"
#include "admin/accounts/account_inspection.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"

namespace corvane::app::admin {

class AdminTexts;
class NativeAdminModel;

// An administrator looking into one login account: its e-learning
// progress, its chats (and a chat's messages, in a view of their own) and
// its files, page by page, all through the backend's inspection function.
// The access guard is passed before every request and again when its
// answer arrives; an answer that comes after the access was lost is
// dropped. Texts of the account's chats are shown as plain text.
class AccountInspectionModel final : public AdminScreenState {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool inChat READ inChat CONSTANT)
  // [{"page", "label"}]: the pages the describe answer offers.
  Q_PROPERTY(QVariantList pages READ pages NOTIFY changed)
  Q_PROPERTY(QString page READ page WRITE setPage NOTIFY changed)
  Q_PROPERTY(bool copyOffered READ copyOffered NOTIFY changed)
  // The records in display order, each a map of the fields its row shows.
  Q_PROPERTY(QVariantList records READ records NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY changed)
  // The messages of the chat opened from the chats page; null when none.
  Q_PROPERTY(QObject* chatView READ chatView NOTIFY chatViewChanged)
  // The file service of the files' preview (an AccountFileService); null
  // until the describe answer came.
  Q_PROPERTY(QObject* files READ files NOTIFY changed)
  Q_PROPERTY(bool deleteAsked READ deleteAsked NOTIFY changed)
  Q_PROPERTY(QString deleteName READ deleteName NOTIFY changed)

 public:
  // `model` and `texts` outlive this object. `chat` set: the messages of
  // that chat.
  AccountInspectionModel(NativeAdminModel& model, const AdminTexts& texts, AdminAccount account,
                         std::optional<NativeInsightRecord> chat = std::nullopt, AccountFileService::Setup files = {},
                         QObject* parent = nullptr);
  ~AccountInspectionModel() override;

  QString title() const;
  bool inChat() const { return chat_.has_value(); }
  QVariantList pages() const;
  QString page() const { return QString::fromStdString(page_); }
  void setPage(const QString& page);
  bool copyOffered() const { return inspectionOffersCopyID(capabilities_); }
  bool loading() const override { return loading_; }
  QString error() const override { return error_; }
  QVariantList records() const;
  bool hasMore() const { return cursor_.has_value(); }
  bool showsEmpty() const { return records_.empty() && !loading_ && error_.isEmpty(); }
  QObject* chatView() const { return chatView_.data(); }
  QObject* files() const { return files_; }
  AccountFileService* fileService() const { return files_; }
  // A request runs or a file preview is fetched.
  bool busy() const override { return loading_ || (files_ != nullptr && files_->previewLoading()); }
  bool deleteAsked() const { return pendingDelete_.has_value(); }
  QString deleteName() const;

  // The describe request, then the first part of the current page.
  Q_INVOKABLE void prepare();
  // The first part again (the retry) or the next part.
  Q_INVOKABLE void reload() { load(false); }
  Q_INVOKABLE void loadMore() { load(true); }
  Q_INVOKABLE void openChat(const QString& id);
  Q_INVOKABLE void closeChat();
  Q_INVOKABLE void askDeleteFile(const QString& id);
  Q_INVOKABLE void confirmDeleteFile();
  Q_INVOKABLE void cancelDeleteFile();
  Q_INVOKABLE void copyAccountID();
  // The file record's address from the backend, then its preview.
  Q_INVOKABLE void openFile(const QString& id);

  const std::vector<NativeInsightRecord>& heldRecords() const { return records_; }

 Q_SIGNALS:
  void chatViewChanged();

 private:
  void load(bool more);
  // The guard once the answer is in; false (the error set) when lost.
  bool stillAllowed();
  void fail(std::exception_ptr error);

  NativeAdminModel& model_;
  const AdminTexts& texts_;
  const AdminAccount account_;
  const std::optional<NativeInsightRecord> chat_;
  core::JSONValue capabilities_ = core::JSONValue::object();
  std::string page_ = "progress";
  std::vector<NativeInsightRecord> records_;
  std::optional<std::string> cursor_;
  bool loading_ = false;
  QString error_;
  std::optional<NativeInsightRecord> pendingDelete_;
  AccountFileService::Setup fileSetup_;
  AccountFileService* files_ = nullptr;
  QPointer<AccountInspectionModel> chatView_;
  int generation_ = 0;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
