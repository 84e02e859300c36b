#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "history/history_export.h"
#include "history/history_rows.h"
#include "workspace/background_work.h"
#include "workspace/chat_list_operations.h"
#include "workspace/chat_list_store.h"
#include "workspace/workspace_model.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}

namespace corvane::history {

// The state behind one history screen: the user's cloud chats (a list of
// its own, up to 200 and more on request) and the window's offline chats
// as rows, narrowed by scope, search and six filters, sorted by one
// column, with the selection; this month's usage; the actions on chats
// with their busy flag, notice and error; and the export of a chat.
//
// Lives on the GUI thread with its screen. Backend work (the usage counts,
// assistant names, the writes of a batch, the export) runs on the model's
// own worker and reports back here; nothing reaches a model that is gone.
class HistoryModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the history screen")
  Q_PROPERTY(QVariantList rows READ rowList NOTIFY changed)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
  Q_PROPERTY(QString scope READ scopeName WRITE setScopeName NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  Q_PROPERTY(QString dateRange READ dateRangeName WRITE setDateRangeName NOTIFY changed)
  Q_PROPERTY(QString place READ placeName WRITE setPlaceName NOTIFY changed)
  Q_PROPERTY(QString modelFilter READ modelFilter WRITE setModelFilter NOTIFY changed)
  Q_PROPERTY(QString assistant READ assistantName WRITE setAssistantName NOTIFY changed)
  Q_PROPERTY(bool pinnedOnly READ pinnedOnly WRITE setPinnedOnly NOTIFY changed)
  Q_PROPERTY(bool offlineOnly READ offlineOnly WRITE setOfflineOnly NOTIFY changed)
  Q_PROPERTY(QString sortKey READ sortKeyName NOTIFY changed)
  Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY changed)
  Q_PROPERTY(QStringList selection READ selectionList WRITE setSelectionList NOTIFY changed)
  Q_PROPERTY(bool hasActiveFilters READ hasActiveFilters NOTIFY changed)
  // The selected chats the history lists, and whether all of them are
  // archived (then the toolbar restores them; any other selection archives).
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
  // The offline-only filter is offered while the window lists offline chats
  // and is not working offline itself.
  Q_PROPERTY(bool offersOfflineFilter READ offersOfflineFilter NOTIFY changed)
  Q_PROPERTY(bool selectionAllArchived READ selectionAllArchived NOTIFY changed)
  Q_PROPERTY(int archivedCount READ archivedCountValue NOTIFY changed)
  Q_PROPERTY(bool reachedLimit READ reachedLimit NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
  Q_PROPERTY(QString notice READ notice NOTIFY changed)
  Q_PROPERTY(QString error READ error WRITE setError NOTIFY changed)
  Q_PROPERTY(QVariantMap usage READ usageMap NOTIFY changed)
  Q_PROPERTY(QVariantList dateOptions READ dateOptions NOTIFY changed)
  Q_PROPERTY(QVariantList placeOptions READ placeOptions NOTIFY changed)
  Q_PROPERTY(QVariantList modelOptions READ modelOptionList NOTIFY changed)
  Q_PROPERTY(QVariantList assistantOptions READ assistantOptionList NOTIFY changed)
  Q_PROPERTY(QVariantList projectOptions READ projectOptions NOTIFY changed)
  Q_PROPERTY(QObject* workspace READ workspaceObject CONSTANT)

 public:
  // The writes of one chat; each throws the store's error. Empty members
  // use the chat list's own operations.
  struct ChatWrites {
    std::function<void(const ChatSummary&, bool pinned)> setPinned;
    std::function<void(const ChatSummary&, bool archived)> setArchived;
    std::function<void(const ChatSummary&)> keep;
    std::function<void(const ChatSummary&)> remove;
  };

  struct Services {
    workspace::WorkspaceModel* workspace = nullptr;
    backend::Backend* backend = nullptr;
    foundation::FunctionGateway* gateway = nullptr;  // the export's callable
    workspace::RuntimeAccess* runtime = nullptr;     // the moves and local chats
    workspace::CallableCaller call;                  // the chat list's writes
    ChatWrites writes;
    // Shows a path in the desktop's file manager; false when nothing on
    // this desktop could (the screen's error then says so).
    std::function<bool(const std::string& path)> reveal;
    // Opens a saved document in its default application.
    std::function<void(const QUrl& file)> open;
    // The wait between two looks for the export's file record.
    std::function<void()> exportPause;
  };

  static constexpr int kPageSize = 200;

  explicit HistoryModel(Services services, QObject* parent = nullptr);
  ~HistoryModel() override;

  // (Re)starts the own chat list in the workspace's mode, reloads the
  // offline chats and, online, counts this month's usage.
  Q_INVOKABLE void load();
  // Stops the live listener; what is loaded stays.
  Q_INVOKABLE void stop();
  Q_INVOKABLE void loadMore();
  Q_INVOKABLE void clearFilters();
  Q_INVOKABLE void sortBy(const QString& key);
  Q_INVOKABLE void loadAssistantNames();

  // Selection by the table: a plain click selects one row, with `extend`
  // the row toggles.
  Q_INVOKABLE void select(const QString& id, bool extend);
  Q_INVOKABLE void selectAllRows();

  // The actions; ids without a listed chat are skipped.
  Q_INVOKABLE void open(const QString& id);
  Q_INVOKABLE void rename(const QString& id, const QString& title);
  Q_INVOKABLE void setPinned(const QStringList& ids, bool pinned);
  Q_INVOKABLE void setArchived(const QStringList& ids, bool archived);
  Q_INVOKABLE void keep(const QStringList& ids);
  Q_INVOKABLE void deleteChats(const QStringList& ids);
  // Into the project, or out of any project for an empty id.
  Q_INVOKABLE void move(const QStringList& ids, const QString& projectId);
  Q_INVOKABLE void reveal(const QString& id);

  // The row menu for the ids the table hands over (each entry: "action",
  // "label", and "enabled", "destructive", "separator", "value" where
  // they apply).
  Q_INVOKABLE QVariantList menuFor(const QStringList& ids) const;
  Q_INVOKABLE QString deleteTitle(const QStringList& ids) const;
  Q_INVOKABLE QString deleteMessage(const QStringList& ids) const;
  Q_INVOKABLE QString storedTitle(const QString& id) const;
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;
  // The folder Show in the file manager opens: the first project's primary
  // folder, else the work folder, when it exists on disk.
  std::optional<std::string> folderToReveal(const ChatSummary& chat) const;

  // Export: renders the chat on the worker; `exportReady` then asks the view
  // for the place, `saveExport` copies it there and opens it.
  Q_INVOKABLE void startExport(const QString& id, const QString& format, bool includeHeaders);
  Q_INVOKABLE void saveExport(const QUrl& chosen);
  Q_INVOKABLE void discardExport();
  const std::optional<std::filesystem::path>& exportedFile() const noexcept { return exportedPath_; }

  // For C++ callers and tests.
  std::vector<ChatSummary> allChats() const;
  std::vector<ChatSummary> chats(const QStringList& ids) const;
  std::vector<HistoryRow> rows() const;
  HistoryFilters& filters() noexcept { return filters_; }
  void setFilters(const HistoryFilters& filters);
  const SortOrder& sortOrder() const noexcept { return sortOrder_; }
  void setSortOrder(SortOrder order);
  const std::optional<Usage>& usage() const noexcept { return usage_; }
  const std::map<std::string, std::string>& assistantNames() const noexcept { return assistantNames_; }
  workspace::ChatListStore& store() noexcept { return *store_; }
  std::string folderKey(const std::string& path) const;

  // Properties.
  QVariantList rowList() const;
  int rowCount() const;
  QString scopeName() const;
  void setScopeName(const QString& value);
  QString search() const;
  void setSearch(const QString& value);
  QString dateRangeName() const;
  void setDateRangeName(const QString& value);
  QString placeName() const;
  void setPlaceName(const QString& value);
  QString modelFilter() const;
  void setModelFilter(const QString& value);
  QString assistantName() const;
  void setAssistantName(const QString& value);
  bool pinnedOnly() const noexcept { return filters_.pinnedOnly; }
  void setPinnedOnly(bool value);
  bool offlineOnly() const noexcept { return filters_.offlineOnly; }
  void setOfflineOnly(bool value);
  QString sortKeyName() const;
  bool sortAscending() const noexcept { return sortOrder_.ascending; }
  QStringList selectionList() const;
  void setSelectionList(const QStringList& ids);
  const std::set<std::string>& selection() const noexcept { return selection_; }
  int selectedCount() const;
  bool offersOfflineFilter() const;
  bool selectionAllArchived() const;
  bool hasActiveFilters() const { return filters_.hasActiveFilters(); }
  int archivedCountValue() const;
  bool reachedLimit() const;
  bool loaded() const;
  bool busy() const noexcept { return busy_ > 0; }
  bool exporting() const noexcept { return exporting_; }
  QString notice() const { return notice_; }
  QString error() const { return error_; }
  void setError(const QString& value);
  QVariantMap usageMap() const;
  QVariantList dateOptions() const;
  QVariantList placeOptions() const;
  QVariantList modelOptionList() const;
  QVariantList assistantOptionList() const;
  QVariantList projectOptions() const;
  QObject* workspaceObject() const { return workspace_; }

 Q_SIGNALS:
  void changed();
  // The export is downloaded: the view asks where to save `suggestedName`.
  void exportReady(const QString& suggestedName);
  // A batch ended (the tests wait for it).
  void actionFinished();

 private:
  enum class Action { pin, unpin, archive, restore, keep, remove };
  void runBatch(Action action, const QStringList& ids);
  void finishBatch(Action action, const QStringList& ids, const std::vector<ChatSummary>& found,
                   const std::vector<std::string>& failed, const std::optional<std::string>& firstError);
  void showNotice(const QString& text);
  void loadUsage();
  HistoryInputs inputs() const;
  std::string say(std::string_view key, const std::map<std::string, std::string, std::less<>>& params = {}) const;
  agent::AccountScope account() const;
  QVariantMap rowMap(const HistoryRow& row) const;
  ExportServices exportServices();
  QString titlesOf(const std::vector<std::string>& ids) const;

  Services services_;
  // Outlives the screen's model; cleared should it go first.
  workspace::WorkspaceModel* workspace_ = nullptr;
  workspace::ChatListOperations::Services listServices_;
  std::unique_ptr<workspace::WorkerQueue> worker_;
  std::unique_ptr<workspace::ChatListStore> store_;
  HistoryFilters filters_;
  SortOrder sortOrder_;
  std::set<std::string> selection_;
  std::map<std::string, std::string> assistantNames_;
  std::set<std::string> requestedAssistants_;
  std::optional<Usage> usage_;
  int busy_ = 0;
  bool exporting_ = false;
  QString notice_;
  QString error_;
  QTimer noticeTimer_;
  mutable std::map<std::string, std::string> folderKeys_;
  // The downloaded export until it is saved or dropped.
  std::shared_ptr<void> exportedHolder_;
  std::optional<std::filesystem::path> exportedPath_;
};

}  // namespace corvane::history
