#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "admin/model/admin_types.h"
#include "admin/news/news_operations.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The central news of the platform for a central platform administrator:
// loaded once, then kept live (server snapshots only); searchable; each
// item's status and e-mail state; per item, after confirmation, publish or
// draft, a test or final e-mail send, LinkedIn and deletion, each run in
// the administration's operation frame and followed by a reload; the
// editor of a new or listed item, after which the list is read again; and
// the news assistant the backend prepares, handed to the screen's opener.
class NewsScreenModel final : public AdminSplitScreenState {
  Q_OBJECT
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY rowsChanged)
  // [{"id", "title", "date", "published", "caption", "errorText", "locked",
  //   "actions": [{"value", "label", "destructive"}]}]; the title is the
  // item's id when it has none.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY rowsChanged)
  // The action awaiting confirmation ("" when none); its dialog's title
  // (the item's title, empty when it has none), confirm label and message.
  Q_PROPERTY(QString pendingAction READ pendingAction NOTIFY pendingChanged)
  Q_PROPERTY(QString pendingTitle READ pendingTitle NOTIFY pendingChanged)
  Q_PROPERTY(QString pendingConfirmLabel READ pendingConfirmLabel NOTIFY pendingChanged)
  Q_PROPERTY(QString pendingMessage READ pendingMessage NOTIFY pendingChanged)
  // Whether the opener takes a prepared assistant (the AI creation).
  Q_PROPERTY(bool canStart READ canStart CONSTANT)
  // The open news editor (a NewsEditorModel), null when none is open.
  Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)

 public:
  // What the screen's opener does with the assistant prepared for writing
  // a news item; `canStart` false leaves the AI creation off.
  struct Opener {
    bool canStart = false;
    std::function<void(const PreparedAssistant&)> start;
  };
  NewsScreenModel(AdminWorkspace& workspace, Opener opener, QObject* parent = nullptr);
  NewsScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~NewsScreenModel() override;

  bool loading() const override { return loading_; }
  bool busy() const override;
  QString error() const override { return error_; }
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QVariantList rows() const;
  bool showsEmpty() const;
  QString pendingAction() const { return QString::fromStdString(pending_ ? pending_->action : std::string()); }
  QString pendingTitle() const;
  QString pendingConfirmLabel() const;
  QString pendingMessage() const;
  bool canStart() const { return opener_.canStart; }

  Q_INVOKABLE void load();
  // "publish", "draft", "testen", "verzenden", "delete" or "linkedin".
  Q_INVOKABLE void ask(const QString& id, const QString& action);
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void cancel();
  // Opens the editor for a new item, or for a listed one as it was listed.
  Q_INVOKABLE void openNew();
  Q_INVOKABLE void openEdit(const QString& id);
  // Has the backend prepare the news assistant and hands it to the opener;
  // a failure shows in the screen's error line.
  Q_INVOKABLE void createWithAi();
  QObject* editor() const;

  // For tests.
  const std::vector<AdminManagedRecord>& records() const { return records_; }

 Q_SIGNALS:
  void rowsChanged();
  void pendingChanged();
  void editorChanged();
  void loaded();
  // An action ended (before its reload).
  void finished(bool succeeded);
  // The AI creation ended.
  void prepared(bool succeeded);

 private:
  struct Pending {
    AdminManagedRecord record;
    std::string action;
  };
  // Where the listener's thread posts to; cleared before the model goes.
  struct Target {
    std::mutex mutex;
    NewsScreenModel* screen = nullptr;
  };
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;
  void startListening();
  void apply(std::vector<AdminManagedRecord> records);
  void openEditor(std::optional<AdminManagedRecord> record);

  AdminWorkspace& workspace_;
  Opener opener_;
  NativeAdminModel& model_;
  std::vector<AdminManagedRecord> records_;
  std::optional<Pending> pending_;
  QPointer<QObject> editor_;
  QString query_;
  QString error_;
  bool loading_ = true;
  int generation_ = 0;
  std::shared_ptr<Target> target_;
  backend::ListenerRegistration listener_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
