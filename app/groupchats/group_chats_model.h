#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "corvane/core/clock.h"
#include "corvane/core/json_value.h"
#include "groupchats/group_chat_records.h"
#include "groupchats/poll_timer.h"

namespace corvane::foundation {
class SettingsStore;
}
namespace corvane::workspace {
class WorkerQueue;
class WorkspaceModel;
}

namespace corvane::groupchats {

// The group chats of the signed-in user: the list, the open chat, what the
// user has seen, and the actions on a chat, all through the one "groupChat"
// callable. Lives on the GUI thread; every call runs on a worker lane of
// its kind and its answer lands back here. An answer that arrives after the
// user switched chats is dropped (`revision`). Failures of actions become
// `error`; loads show their failure in place.
class GroupChatsModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList visibleChats READ visibleChatList NOTIFY listChanged)
  Q_PROPERTY(QVariantList availableGroups READ availableGroupList NOTIFY listChanged)
  Q_PROPERTY(bool canCreate READ canCreate NOTIFY listChanged)
  Q_PROPERTY(bool listLoaded READ listLoaded NOTIFY listChanged)
  Q_PROPERTY(bool listFailed READ listFailed NOTIFY listChanged)
  Q_PROPERTY(bool showArchived READ showArchived WRITE setShowArchived NOTIFY listChanged)
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY listChanged)
  Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY listChanged)
  Q_PROPERTY(QString chatId READ chatIdText NOTIFY selectionChanged)
  Q_PROPERTY(bool hasConversation READ hasConversation NOTIFY conversationChanged)
  Q_PROPERTY(QVariantMap conversation READ conversationMap NOTIFY conversationChanged)
  Q_PROPERTY(QVariantList messages READ messageList NOTIFY conversationChanged)
  Q_PROPERTY(QVariantList pinned READ pinnedList NOTIFY conversationChanged)
  Q_PROPERTY(QVariantList students READ studentList NOTIFY conversationChanged)
  Q_PROPERTY(bool conversationLoading READ conversationLoading NOTIFY conversationChanged)
  Q_PROPERTY(bool conversationFailed READ conversationFailed NOTIFY conversationChanged)
  Q_PROPERTY(QString title READ title NOTIFY conversationChanged)
  Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
  Q_PROPERTY(bool requestingAI READ requestingAI NOTIFY stateChanged)
  Q_PROPERTY(bool managing READ managing NOTIFY stateChanged)
  Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY stateChanged)
  Q_PROPERTY(bool aiBusyBanner READ aiBusyBanner NOTIFY stateChanged)
  Q_PROPERTY(bool aiFailedBanner READ aiFailedBanner NOTIFY stateChanged)
  Q_PROPERTY(QString draft READ draftText WRITE setDraft NOTIFY draftChanged)
  Q_PROPERTY(int draftCount READ draftCount NOTIFY draftChanged)
  Q_PROPERTY(bool draftTooLong READ draftTooLong NOTIFY draftChanged)
  Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
  Q_PROPERTY(bool canRequestAI READ canRequestAI NOTIFY stateChanged)
  Q_PROPERTY(bool hasReplyTo READ hasReplyTo NOTIFY draftChanged)
  Q_PROPERTY(QString replyLine READ replyLine NOTIFY draftChanged)
  Q_PROPERTY(int scrollToEnd READ scrollToEnd NOTIFY scrollToEndChanged)
  // Raised by the window's focus-composer command; the input takes the focus.
  Q_PROPERTY(int focusRequest READ focusRequest NOTIFY focusRequestChanged)
  Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
  Q_PROPERTY(double listWidth READ listWidth CONSTANT)
  // The back button to the groups: an employee who is a teacher.
  Q_PROPERTY(bool showsGroupsButton READ showsGroupsButton CONSTANT)
  Q_PROPERTY(QStringList activities READ activityList CONSTANT)
  Q_PROPERTY(QStringList helpKinds READ helpKindList CONSTANT)
  Q_PROPERTY(QStringList accessLevels READ accessLevelList CONSTANT)

 public:
  // The signed-in user as this model needs it.
  struct User {
    std::string uid;
    std::string tenant;  // the tenant key, sent as "tenantId"
    std::vector<std::string> roles;
    bool isDocent = false;
  };

  using Call = std::function<core::JSONValue(const core::JSONValue& request, std::stop_token stop)>;
  struct Services {
    Call call;                                        // the "groupChat" callable
    foundation::SettingsStore* preferences = nullptr;  // seen markers, list width; none kept when null
    core::Clock* clock = nullptr;                      // polls and expiry; the system clock when null
    std::function<std::string()> language;            // sent as "language"; "nl" when unset
    std::function<std::string(std::string_view)> text;  // catalogue texts; the key itself when unset
    std::function<std::string()> newRequestId;        // random UUIDs when unset
    // The window's workspace, whose focus-composer command moves the focus
    // into the message input; none followed when null.
    workspace::WorkspaceModel* workspace = nullptr;
  };

  static constexpr std::chrono::seconds kListInterval{15};
  static constexpr std::chrono::seconds kConversationInterval{5};

  GroupChatsModel(User user, Services services, QObject* parent = nullptr);
  ~GroupChatsModel() override;

  // --- State -----------------------------------------------------------
  const std::vector<GroupChatSummary>& chats() const noexcept { return chats_; }
  const std::vector<GroupChatSummary>& groups() const noexcept { return availableGroups_; }
  bool canCreate() const noexcept { return canCreate_; }
  bool listLoaded() const noexcept { return listLoaded_; }
  bool listFailed() const noexcept { return listFailed_; }
  bool showArchived() const noexcept { return showArchived_; }
  void setShowArchived(bool archived);
  const std::optional<std::string>& chatId() const noexcept { return chatId_; }
  const std::optional<GroupChatConversation>& conversation() const noexcept { return conversation_; }
  bool conversationLoading() const noexcept { return conversationLoading_; }
  bool conversationFailed() const noexcept { return conversationFailed_; }
  bool sending() const noexcept { return sending_; }
  bool requestingAI() const noexcept { return requestingAI_; }
  bool managing() const noexcept { return managing_; }
  bool loadingOlder() const noexcept { return loadingOlder_; }
  const std::string& draft() const noexcept { return draft_; }
  const std::optional<GroupChatMessage>& replyTo() const noexcept { return replyTo_; }
  int scrollToEnd() const noexcept { return scrollToEnd_; }
  int focusRequest() const noexcept { return focusRequest_; }
  const std::optional<std::string>& error() const noexcept { return error_; }
  int revision() const noexcept { return revision_; }
  const std::map<std::string, std::int64_t>& seen() const noexcept { return seen_; }
  const std::optional<GroupChatAIDraft>& aiDraft() const noexcept { return aiDraft_; }
  bool polling() const noexcept { return polling_; }

  // --- Loading ---------------------------------------------------------
  // Each runs `done` once its answer was handled (or dropped as stale).
  void loadChats(std::function<void()> done);
  void loadConversation(bool scrollToEnd, std::function<void()> done);
  Q_INVOKABLE void loadChats() { loadChats({}); }
  Q_INVOKABLE void loadConversation(bool scrollToEnd = false) { loadConversation(scrollToEnd, {}); }
  Q_INVOKABLE void loadOlder();
  // The refresh of the open chat's options menu: the chat, then the list.
  Q_INVOKABLE void refresh();
  void loadSeen();
  bool isUnread(const GroupChatSummary& chat) const;
  void markSeen(const std::string& chatId, std::int64_t sequence);
  void selectChat(std::optional<std::string> chatId);
  Q_INVOKABLE void selectChat(const QString& chatId);

  // The two polls while the screen shows: the list every 15 s and the open
  // chat every 5 s, each counted from the end of the previous load.
  Q_INVOKABLE void startPolling();
  Q_INVOKABLE void stopPolling();

  // --- Actions ---------------------------------------------------------
  void setDraft(std::string draft);
  void setDraft(const QString& draft) { setDraft(draft.toStdString()); }
  bool canSend() const;
  Q_INVOKABLE void send();
  void send(std::function<void()> done);
  // The reply target by message id; an unknown id clears it.
  Q_INVOKABLE void replyToMessage(const QString& messageId);
  Q_INVOKABLE void clearReply();
  bool canRequestAI() const;
  GroupChatAIDraft makeAIDraft() const;
  void askAI(GroupChatAIDraft draft, std::function<void()> done);
  void performManagerAction(core::JSONValue request, std::function<void()> done);
  void togglePin(const std::string& messageId, std::function<void()> done);
  void toggleArchived(std::function<void()> done);
  void setAccess(GroupChatStudent::Access access, const std::string& studentId, std::function<void()> done);
  // Answers with the new chat's id, or the failure.
  void createChat(const std::string& name, const std::vector<std::string>& groupIds, const std::string& activity,
                  const std::string& requestId,
                  std::function<void(std::optional<std::string> id, std::exception_ptr failure)> done);

  Q_INVOKABLE QVariantMap makeAIDraftMap() const;
  Q_INVOKABLE void askAI(const QVariantMap& draft);
  Q_INVOKABLE void togglePin(const QString& messageId) { togglePin(messageId.toStdString(), {}); }
  Q_INVOKABLE void toggleArchived() { toggleArchived({}); }
  Q_INVOKABLE void setAccess(const QString& access, const QString& studentId);
  // Emits chatCreated or chatCreateFailed with the request id.
  Q_INVOKABLE void createChat(const QString& name, const QStringList& groupIds, const QString& activity,
                              const QString& requestId);
  Q_INVOKABLE void clearError();

  // --- What the views ask ---------------------------------------------
  Q_INVOKABLE QString text(const QString& key) const;
  Q_INVOKABLE QString newRequestId() const;
  Q_INVOKABLE int characterCount(const QString& text) const;
  // The ask-AI sheet's Ask: a non-blank question of at most 2000
  // characters and 1 to 20 context messages.
  Q_INVOKABLE bool canAsk(const QString& question, const QStringList& contextIds) const;
  // The new-chat sheet's Create: a non-blank name of at most 100
  // characters and 1 to 20 groups.
  Q_INVOKABLE bool canSave(const QString& name, const QStringList& groupIds) const;
  // `ids` with `id` added at the end (once) or every occurrence removed.
  Q_INVOKABLE QStringList toggled(const QStringList& ids, const QString& id, bool on) const;
  // The archive entry of a list row's menu: "" when the row is not the
  // open chat or the user does not manage it.
  Q_INVOKABLE QString archiveMenuText(const QString& chatId) const;
  // The AI request sheet's help value of a message map.
  Q_INVOKABLE QString helpText(const QVariantMap& message) const;
  Q_INVOKABLE void copyText(const QString& text) const;
  // The whole text of a loaded message, however much of it the bubble shows.
  Q_INVOKABLE void copyMessage(const QString& messageId) const;

  QVariantList visibleChatList() const;
  QVariantList availableGroupList() const;
  QString emptyTitle() const;
  QString emptyDescription() const;
  QString chatIdText() const { return QString::fromStdString(chatId_.value_or("")); }
  bool hasConversation() const noexcept { return conversation_.has_value(); }
  QVariantMap conversationMap() const;
  QVariantList messageList() const;
  QVariantList pinnedList() const;
  QVariantList studentList() const;
  QString title() const;
  bool aiBusyBanner() const;
  bool aiFailedBanner() const;
  QString draftText() const { return QString::fromStdString(draft_); }
  int draftCount() const;
  bool draftTooLong() const { return draftCount() > protocol::kMessageLimit; }
  bool hasReplyTo() const noexcept { return replyTo_.has_value(); }
  QString replyLine() const;
  QString errorText() const { return QString::fromStdString(error_.value_or("")); }
  double listWidth() const;
  bool showsGroupsButton() const;
  QStringList activityList() const;
  QStringList helpKindList() const;
  QStringList accessLevelList() const;

 Q_SIGNALS:
  void listChanged();
  void selectionChanged();
  void conversationChanged();
  void stateChanged();
  void draftChanged();
  void scrollToEndChanged();
  void focusRequestChanged();
  void errorChanged();
  void chatCreated(const QString& requestId, const QString& chatId);
  void chatCreateFailed(const QString& requestId);

 private:
  enum class Lane { list, read, older, send, ai, manage, create, count };
  struct SendAttempt {
    std::string text;
    std::string id;
    std::optional<std::string> replyTo;
  };

  // Sends one request on its lane with the tenant, language and
  // environment added; `answered` or `failed` runs on this thread.
  void call(Lane lane, core::JSONValue request, std::function<void(core::JSONValue)> answered,
            std::function<void(std::exception_ptr)> failed);
  std::string language() const;
  std::string textOf(std::string_view key) const;
  std::string requestId() const;
  void setError(std::optional<std::string> error);
  void setBusy(bool& flag, bool value);
  void applyConversation(GroupChatConversation fresh, bool askedToScroll);
  std::string seenKey() const;
  // The send on its way in a chat, kept in the preferences until the
  // backend has confirmed it, so that a send cut off (the application
  // ended, the screen left, the chat switched before a failure) comes back
  // in its chat as not sent, with the same request id.
  std::string unsentKey() const;
  void rememberUnsent(const std::string& chatId, const SendAttempt& attempt);
  void forgetUnsent(const std::string& chatId, const std::optional<std::string>& requestId);
  void restoreUnsent(const std::string& chatId);
  // After the first load of a chat whose send came back: when the chat
  // holds it as the user's own message after what the chat held when it was
  // sent, the backend took it before the answer was lost, and it shows as
  // sent.
  void settleRestoredSend();
  struct RestoredSend {
    std::string chatId;
    std::string text;
    std::int64_t after = 0;
  };
  std::optional<RestoredSend> restoredSend_;
  void pollList(int generation);
  void restartConversationPoll();
  void pollConversation(int generation);
  QVariantMap messageMap(const GroupChatMessage& message) const;
  core::Clock& clock() const;
  void followCommand();

  User user_;
  Services services_;
  std::vector<GroupChatSummary> chats_;
  std::vector<GroupChatSummary> availableGroups_;
  bool canCreate_ = false;
  bool listLoaded_ = false;
  bool listFailed_ = false;
  bool showArchived_ = false;
  std::optional<std::string> chatId_;
  std::optional<GroupChatConversation> conversation_;
  bool conversationLoading_ = false;
  bool conversationFailed_ = false;
  bool sending_ = false;
  bool requestingAI_ = false;
  bool managing_ = false;
  bool loadingOlder_ = false;
  std::string draft_;
  std::optional<GroupChatMessage> replyTo_;
  int scrollToEnd_ = 0;
  int focusRequest_ = 0;
  std::optional<std::string> error_;
  int revision_ = 0;
  std::optional<SendAttempt> sendAttempt_;
  std::optional<std::string> aiAttempt_;
  std::optional<GroupChatAIDraft> aiDraft_;
  std::map<std::string, std::int64_t> seen_;
  bool polling_ = false;
  int listPoll_ = 0;
  int conversationPoll_ = 0;
  std::unique_ptr<PollTimer> listTimer_;
  std::unique_ptr<PollTimer> conversationTimer_;
  // Last: joined before the rest goes.
  std::vector<std::unique_ptr<workspace::WorkerQueue>> lanes_;
};

}  // namespace corvane::groupchats
