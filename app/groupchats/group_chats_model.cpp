/*
 * Holds the state behind a group chat screen: the chat list, one open conversation, the draft, and
 * the sends, AI requests and manager's actions that go to the backend. Requests pass through
 * call(), which runs them on a worker queue per lane and posts the outcome back to the model,
 * where it is applied and signalled. A revision that grows with each selection marks answers for
 * an earlier chat as stale, and generation numbers do the same for the polls. After a change the
 * conversation is read again, and the functions at the end turn the held state into Qt values for
 * the views.
 */
#include "groupchats/group_chats_model.h"

#include <algorithm>

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>

#include "corvane/backend/functions.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/settings_store.h"
#include "ui/background_jobs.h"
#include "ui/interface_locale.h"
#include "workspace/background_work.h"
#include "workspace/workspace_model.h"

namespace corvane::groupchats {

using core::JSONValue;

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

bool hasRole(const std::vector<std::string>& roles, std::string_view role) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// Tells a clear refusal from a failure that may pass. Only the three codes below give true; an
// unavailable backend, another exception type or a null pointer gives false, and askAI() then
// keeps its request id for the next try.
bool refusedForGood(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const backend::FunctionsError& error) {
    using Code = backend::FunctionsErrorCode;
    return error.code() == Code::permissionDenied || error.code() == Code::resourceExhausted ||
           error.code() == Code::failedPrecondition;
  } catch (...) {
  }
  return false;
}

QStringList toQStrings(const std::vector<std::string>& texts) {
  QStringList out;
  for (const auto& text : texts) out << q(text);
  return out;
}

std::vector<std::string> fromQStrings(const QStringList& texts) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(texts.size()));
  for (const auto& text : texts) out.push_back(text.toStdString());
  return out;
}

// Lets applyConversation() stay silent when a poll brings nothing new. A field added to
// GroupChatConversation has to be compared here too, or a change in that field alone raises no
// signal.
bool sameConversation(const GroupChatConversation& a, const GroupChatConversation& b) {
  return a.chat == b.chat && a.isManager == b.isManager && a.canRequestAI == b.canRequestAI && a.aiBusy == b.aiBusy &&
         a.aiFailed == b.aiFailed && a.students == b.students && a.messages == b.messages && a.pinned == b.pinned &&
         a.hasOlder == b.hasOlder && a.nextBefore == b.nextBefore;
}

}  // namespace

GroupChatsModel::GroupChatsModel(User user, Services services, QObject* parent)
    : QObject(parent), user_(std::move(user)), services_(std::move(services)) {
  // clock() reads services_, so the timers are made here, after the initialisers. lanes_ gets an
  // empty slot for each lane; call() makes the queue in it at the lane's first request.
  listTimer_ = std::make_unique<PollTimer>(clock());
  conversationTimer_ = std::make_unique<PollTimer>(clock());
  lanes_.resize(static_cast<std::size_t>(Lane::count));
  loadSeen();
  // followCommand() uses the workspace without a test, which holds because it is connected only
  // when there is one.
  if (services_.workspace != nullptr) {
    connect(services_.workspace, &workspace::WorkspaceModel::pendingCommandChanged, this, &GroupChatsModel::followCommand);
  }
}

void GroupChatsModel::followCommand() {
  const auto& command = services_.workspace->pendingCommand();
  if (!command || command->kind != workspace::WorkspaceCommand::Kind::focusComposer) return;
  // The command is taken before the signal goes out, so it is handled once. If clearing it raises
  // pendingCommandChanged again, that round finds no command and stops at the check above.
  // Commands of another kind stay pending.
  services_.workspace->setPendingCommand(std::nullopt);
  ++focusRequest_;
  Q_EMIT focusRequestChanged();
}

GroupChatsModel::~GroupChatsModel() {
  // The waits and the calls end before the state they would touch goes.
  listTimer_.reset();
  conversationTimer_.reset();
  lanes_.clear();
}

core::Clock& GroupChatsModel::clock() const {
  return services_.clock != nullptr ? *services_.clock : core::Clock::system();
}

std::string GroupChatsModel::language() const { return services_.language ? services_.language() : "nl"; }

// Without a text service the key itself comes back, for example GROUP_CHAT.NOT_SENT.
std::string GroupChatsModel::textOf(std::string_view key) const {
  return services_.text ? services_.text(key) : std::string(key);
}

std::string GroupChatsModel::requestId() const {
  return services_.newRequestId ? services_.newRequestId() : core::randomUuid();
}

// Adds the tenant, language and environment, so callers give only what belongs to their own
// action. One of answered and failed runs, never both; once the queue is asked to stop neither
// runs, and a done that they carry does not run either. The lane's number is its index in lanes_,
// so Lane::count must stay the last value.
void GroupChatsModel::call(Lane lane, JSONValue request, std::function<void(JSONValue)> answered,
                           std::function<void(std::exception_ptr)> failed) {
  request["tenantId"] = JSONValue(user_.tenant);
  request["language"] = JSONValue(language());
  request["env"] = JSONValue(protocol::kEnvironment);
  auto& worker = lanes_[static_cast<std::size_t>(lane)];
  if (!worker) worker = std::make_unique<workspace::WorkerQueue>();
  QPointer<GroupChatsModel> self(this);
  // The job runs away from the model's own thread, so it works on copies of the request and the
  // call function and holds the model only through a guarded pointer.
  worker->post([self, call = services_.call, request = std::move(request), answered = std::move(answered),
                failed = std::move(failed)](std::stop_token stop) {
    JSONValue answer;
    std::exception_ptr failure;
    try {
      // A missing backend function ends as an ordinary failed call, so callers need no separate
      // path for it.
      if (!call) throw backend::FunctionsError(backend::FunctionsErrorCode::unavailable, "no backend");
      answer = call(request, stop);
    } catch (...) {
      failure = std::current_exception();
    }
    if (stop.stop_requested()) return;
    app::postGuarded(self, [answered, failed, answer = std::move(answer), failure] {
      // An answer that is not an object becomes an empty one, so the callbacks can look up members
      // without testing for that first.
      if (failure) failed(failure);
      else answered(answer.isObject() ? answer : JSONValue::object());
    });
  });
}

void GroupChatsModel::setError(std::optional<std::string> error) {
  // The same message twice in a row raises one signal, unless clearError() ran in between.
  if (error_ == error) return;
  error_ = std::move(error);
  Q_EMIT errorChanged();
}

// The flag is one of the model's own members, passed by reference. canSend() and canRequestAI()
// depend on such flags, so changing one without this function leaves the views with an old answer.
void GroupChatsModel::setBusy(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  Q_EMIT stateChanged();
}

void GroupChatsModel::clearError() { setError(std::nullopt); }

// --- The list and the seen markers ------------------------------------------

void GroupChatsModel::loadChats(std::function<void()> done) {
  // Noted when the request leaves. If the selection changes before the answer comes, the list
  // stays as it was, but done still runs, because the polls and the loads chained to this one wait
  // for it.
  const int revision = revision_;
  call(
      Lane::list, requests::list(),
      [this, revision, done](JSONValue answer) {
        if (revision == revision_) {
          GroupChatList list = GroupChatList::fromAnswer(answer);
          chats_ = std::move(list.chats);
          availableGroups_ = std::move(list.availableGroups);
          canCreate_ = list.canCreate;
          listFailed_ = false;
          listLoaded_ = true;
          Q_EMIT listChanged();
        }
        if (done) done();
      },
      [this, revision, done](std::exception_ptr) {
        if (revision == revision_) {
          // The chats of the last good load stay in place. listLoaded_ turns true here as well: it
          // says that a load has ended, not that it succeeded.
          listFailed_ = true;
          listLoaded_ = true;
          Q_EMIT listChanged();
        }
        if (done) done();
      });
}

// The uid is part of the key, so two users of the same settings store keep separate markers.
std::string GroupChatsModel::seenKey() const { return std::string(protocol::kSeenKeyPrefix) + user_.uid; }

void GroupChatsModel::loadSeen() {
  seen_.clear();
  if (services_.preferences == nullptr) return;
  const auto stored = services_.preferences->get(seenKey());
  if (!stored || !stored->isObject()) return;
  // The markers are gathered aside and taken over only if each one is an integer. A single value
  // such as 3.5 leaves seen_ empty, and every chat then counts as seen up to 0.
  std::map<std::string, std::int64_t> markers;
  for (const auto& [chat, value] : *stored->objectValue()) {
    const auto number = value.numberValue();
    if (!number || *number != static_cast<double>(static_cast<std::int64_t>(*number))) return;  // not an integer
    markers[chat] = static_cast<std::int64_t>(*number);
  }
  seen_ = std::move(markers);
}

// A chat without a marker counts as seen up to 0. With marker 12, sequence 12 is read and 13 is
// unread. The open chat is left out, as applyConversation() marks its messages as seen when they
// arrive.
bool GroupChatsModel::isUnread(const GroupChatSummary& chat) const {
  if (chat.archived) return false;
  const auto marker = seen_.find(chat.id);
  if (chat.sequence <= (marker == seen_.end() ? 0 : marker->second)) return false;
  return chatId_ != chat.id;
}

void GroupChatsModel::markSeen(const std::string& chatId, std::int64_t sequence) {
  if (sequence < 1) return;
  // Markers only go up: with 12 held, 9 or 12 changes nothing, so an older answer cannot make a
  // chat unread again.
  if (const auto marker = seen_.find(chatId); marker != seen_.end() && marker->second >= sequence) return;
  seen_[chatId] = sequence;
  if (services_.preferences != nullptr) {
    // One key holds the markers of all chats, so the whole map is written each time.
    JSONValue stored = JSONValue::object();
    for (const auto& [chat, value] : seen_) stored[chat] = JSONValue(value);
    try {
      services_.preferences->set(seenKey(), std::move(stored));
    } catch (const std::exception&) {
      // Kept in memory for this screen; the next write tries again.
    }
  }
  Q_EMIT listChanged();
}

std::string GroupChatsModel::unsentKey() const { return std::string(protocol::kUnsentKeyPrefix) + user_.uid; }

// Keeps a send on disk while its outcome is open, one entry per chat, so a newer send replaces the
// older one. The "after" value is the highest sequence loaded at that moment: with messages 5, 6
// and 7 it is 7, and only an own message from 8 on can later show that this send arrived.
void GroupChatsModel::rememberUnsent(const std::string& chatId, const SendAttempt& attempt) {
  if (services_.preferences == nullptr) return;
  const auto stored = services_.preferences->get(unsentKey());
  JSONValue unsent = stored && stored->isObject() ? *stored : JSONValue::object();
  std::int64_t after = 0;
  if (conversation_) {
    for (const auto& message : conversation_->messages) after = std::max(after, message.sequence);
  }
  JSONValue entry = JSONValue::object({{"text", attempt.text}, {"requestId", attempt.id}, {"after", after}});
  // The author and the shown text go along with the id, so restoreUnsent() can show the quotation
  // before any message has been read.
  if (attempt.replyTo && replyTo_ && replyTo_->id == *attempt.replyTo) {
    entry["replyTo"] =
        JSONValue::object({{"id", replyTo_->id}, {"author", replyTo_->author}, {"text", shownText(replyTo_->text)}});
  }
  unsent[chatId] = std::move(entry);
  try {
    services_.preferences->set(unsentKey(), std::move(unsent));
  } catch (const std::exception&) {
    // The send goes on; only its return after a crash is lost.
  }
}

// With a request id, the entry goes only if it still belongs to that request, so the late answer
// to one send does not remove the entry of a newer one. Without an id, the chat's entry goes
// whatever it holds.
void GroupChatsModel::forgetUnsent(const std::string& chatId, const std::optional<std::string>& requestId) {
  if (services_.preferences == nullptr) return;
  const auto stored = services_.preferences->get(unsentKey());
  if (!stored || !stored->isObject()) return;
  const JSONValue* entry = stored->member(chatId);
  if (entry == nullptr || (requestId && entry->string("requestId") != requestId)) return;
  JSONValue unsent = *stored;
  unsent.mutableObject()->erase(chatId);
  try {
    // The last entry takes the key with it, so no empty object stays behind.
    if (unsent.objectValue()->empty()) services_.preferences->remove(unsentKey());
    else services_.preferences->set(unsentKey(), std::move(unsent));
  } catch (const std::exception&) {
  }
}

// Fills the draft, the attempt and the reply target directly and raises no draftChanged;
// selectChat() calls it after clearing them and raises the signals itself.
void GroupChatsModel::restoreUnsent(const std::string& chatId) {
  if (services_.preferences == nullptr) return;
  const auto stored = services_.preferences->get(unsentKey());
  const JSONValue* entry = stored && stored->isObject() ? stored->member(chatId) : nullptr;
  if (entry == nullptr) return;
  const auto text = entry->string("text");
  const auto id = entry->string("requestId");
  // An entry without a text or a request id cannot be sent again, so it is removed.
  if (!text || trimmed(*text).empty() || !id || id->empty()) return forgetUnsent(chatId, std::nullopt);
  std::optional<std::string> replyId;
  if (const JSONValue* reply = entry->member("replyTo"); reply != nullptr && reply->isObject()) {
    if (const auto target = reply->string("id"); target && !target->empty()) {
      GroupChatMessage quoted;
      quoted.id = *target;
      quoted.author = reply->string("author").value_or("");
      quoted.text = reply->string("text").value_or("");
      replyTo_ = std::move(quoted);
      replyId = target;
    }
  }
  draft_ = *text;
  // With the stored id in the attempt, send() treats the unchanged text to the same reply target
  // as a retry of the earlier request, even in a new session.
  sendAttempt_ = SendAttempt{*text, *id, replyId};
  restoredSend_ = RestoredSend{chatId, *text, entry->integer("after").value_or(0)};
  setError(textOf("GROUP_CHAT.NOT_SENT"));
}

// Finds out from the first conversation read after a restore whether the send had arrived after
// all. With "after" at 7, an own message 8 with the same text is the delivery, while the same text
// at 6 is an earlier message. The check is made once, whatever it finds.
void GroupChatsModel::settleRestoredSend() {
  if (!restoredSend_ || !conversation_ || conversation_->chat.id != restoredSend_->chatId) return;
  // A copy, because the next line empties the member and the values are still needed below.
  const RestoredSend restored = *restoredSend_;
  restoredSend_.reset();
  const bool delivered = std::any_of(conversation_->messages.begin(), conversation_->messages.end(),
                                     [&](const GroupChatMessage& message) {
                                       return message.isOwn && message.sequence > restored.after &&
                                              message.text == restored.text;
                                     });
  if (!delivered) return;
  forgetUnsent(restored.chatId, std::nullopt);
  // An attempt made since then for another text is left alone, and so is a draft the user has
  // changed. The error goes only if it is still the one that restoreUnsent() set.
  if (sendAttempt_ && sendAttempt_->text == restored.text) {
    sendAttempt_.reset();
    replyTo_.reset();
    if (draft_ == restored.text) setDraft(std::string());
    Q_EMIT draftChanged();
    if (error_ == textOf("GROUP_CHAT.NOT_SENT")) setError(std::nullopt);
  }
}

void GroupChatsModel::setShowArchived(bool archived) {
  if (showArchived_ == archived) return;
  showArchived_ = archived;
  Q_EMIT listChanged();
}

// --- The selection and the open chat ---------------------------------------

void GroupChatsModel::selectChat(const QString& chatId) {
  selectChat(chatId.isEmpty() ? std::nullopt : std::optional<std::string>(chatId.toStdString()));
}

void GroupChatsModel::selectChat(std::optional<std::string> chatId) {
  // Selecting the open chat again must not throw away its draft or its running calls.
  if (chatId == chatId_) return;
  // Calls still under way compare their noted revision with this one and then leave the new chat's
  // state alone. They do not clear their busy flags either, so the flags are cleared below;
  // otherwise sending_ could stay true for good.
  ++revision_;
  chatId_ = std::move(chatId);
  conversation_.reset();
  conversationFailed_ = false;
  replyTo_.reset();
  draft_.clear();
  sendAttempt_.reset();
  aiAttempt_.reset();
  aiDraft_.reset();
  sending_ = false;
  requestingAI_ = false;
  managing_ = false;
  loadingOlder_ = false;
  conversationLoading_ = chatId_.has_value();
  restoredSend_.reset();
  // Comes after the resets, which would wipe what it restores, and before the signals below, so
  // that the views read the finished state.
  if (chatId_) restoreUnsent(*chatId_);
  Q_EMIT selectionChanged();
  Q_EMIT conversationChanged();
  Q_EMIT draftChanged();
  Q_EMIT stateChanged();
  Q_EMIT listChanged();  // the unread marks leave out the open chat
  // The new poll reads the chat at once. When polling is off nothing is read here, and the chat
  // waits for startPolling() or refresh().
  if (polling_) restartConversationPoll();
}

void GroupChatsModel::loadConversation(bool scrollToEnd, std::function<void()> done) {
  // done runs here too, and also after a failed or stale read, because callers use it to clear a
  // busy flag or to start the next wait.
  if (!chatId_) {
    if (done) done();
    return;
  }
  const int revision = revision_;
  const auto failedLoad = [this, revision, done](std::exception_ptr) {
    if (revision == revision_) {
      // The conversation read before stays in place; only the flag tells that the last read
      // failed.
      conversationFailed_ = true;
      conversationLoading_ = false;
      Q_EMIT conversationChanged();
    }
    if (done) done();
  };
  call(
      Lane::read, requests::read(*chatId_),
      [this, revision, scrollToEnd, done, failedLoad](JSONValue answer) {
        if (revision != revision_) {
          if (done) done();
          return;
        }
        auto fresh = GroupChatConversation::fromMap(answer);
        // An answer that does not make a conversation counts as a failed read.
        if (!fresh) return failedLoad(nullptr);
        applyConversation(std::move(*fresh), scrollToEnd);
        // Looks for the restored text among the messages just applied, so it cannot come before
        // applyConversation().
        settleRestoredSend();
        // A chat archived or reopened elsewhere moves between the list's
        // segments before the load ends.
        const auto listed = std::find_if(chats_.begin(), chats_.end(),
                                         [&](const GroupChatSummary& chat) { return chat.id == conversation_->chat.id; });
        // conversationLoading_ is set only by a selection, so a later poll finds it false and
        // raises no signal here.
        const auto finish = [this, revision, done] {
          if (revision == revision_ && conversationLoading_) {
            conversationLoading_ = false;
            Q_EMIT conversationChanged();
          }
          if (done) done();
        };
        if (listed != chats_.end() && listed->archived != conversation_->chat.archived) loadChats(finish);
        else finish();
      },
      failedLoad);
}

// Replaces the held page with the fresh one but keeps the older messages that loadOlder() put in
// front. With 1 to 50 held and 31 to 60 read, 1 to 30 are kept and the answer supplies the rest,
// so a changed or removed message from 31 on follows the answer.
void GroupChatsModel::applyConversation(GroupChatConversation fresh, bool askedToScroll) {
  const std::optional<GroupChatConversation> old = conversation_;
  if (old && !fresh.messages.empty()) {
    const auto firstFresh = fresh.messages.front().sequence;
    const auto now = clock().now();
    std::vector<GroupChatMessage> kept;
    for (const auto& message : old->messages) {
      // Kept messages are not in the answer, so their expiry has to be checked here against the
      // clock; those without an expiry time stay.
      if (message.sequence < firstFresh && (!message.expiresAt || *message.expiresAt > now)) kept.push_back(message);
    }
    if (!kept.empty()) {
      kept.insert(kept.end(), fresh.messages.begin(), fresh.messages.end());
      fresh.messages = std::move(kept);
      // The paging marks belong to the front of the joined list. In the example above, the
      // answer's own marks would point before 31, and loadOlder() would then fetch 1 to 30 a
      // second time.
      fresh.hasOlder = old->hasOlder;
      fresh.nextBefore = old->nextBefore;
    }
  }
  const std::int64_t newLast = fresh.messages.empty() ? 0 : fresh.messages.back().sequence;
  const std::int64_t oldLast = !old || old->messages.empty() ? 0 : old->messages.back().sequence;
  std::int64_t highest = 0;
  for (const auto& message : fresh.messages) highest = std::max(highest, message.sequence);
  // A read that succeeds after a failed one counts as a change even with the same content, because
  // the views must hear that the failure is over.
  const bool changed = !old || !sameConversation(*old, fresh) || conversationFailed_;
  conversation_ = std::move(fresh);
  conversationFailed_ = false;
  if (changed) {
    Q_EMIT conversationChanged();
    Q_EMIT stateChanged();
  }
  markSeen(conversation_->chat.id, highest);
  // Scrolls at the first read, when the last message is newer, or when asked, as after a send.
  // With last message 60 before and after, a poll leaves the user's place alone. scrollToEnd_ is a
  // counter, so two requests in a row still give two different values.
  if (!old || oldLast < newLast || askedToScroll) {
    ++scrollToEnd_;
    Q_EMIT scrollToEndChanged();
  }
}

void GroupChatsModel::loadOlder() {
  // One page at a time: a second call before the answer would ask for the same nextBefore and put
  // the same messages in front twice.
  if (!chatId_ || !conversation_ || !conversation_->hasOlder || !conversation_->nextBefore || loadingOlder_) return;
  setBusy(loadingOlder_, true);
  const int revision = revision_;
  call(
      Lane::older, requests::read(*chatId_, conversation_->nextBefore),
      [this, revision](JSONValue answer) {
        if (revision != revision_) return;
        if (auto page = GroupChatConversation::fromMap(answer); page && conversation_) {
          // The older page goes in front, so the list keeps running from old to new;
          // applyConversation() depends on that when it compares the first and last sequences.
          std::vector<GroupChatMessage> messages = std::move(page->messages);
          messages.insert(messages.end(), conversation_->messages.begin(), conversation_->messages.end());
          conversation_->messages = std::move(messages);
          conversation_->hasOlder = page->hasOlder;
          conversation_->nextBefore = page->nextBefore;
          Q_EMIT conversationChanged();
        }
        setBusy(loadingOlder_, false);
      },
      [this, revision](std::exception_ptr failure) {
        if (revision != revision_) return;
        setError(groupChatErrorMessage(failure, language()));
        setBusy(loadingOlder_, false);
      });
}

void GroupChatsModel::refresh() {
  // The list follows the conversation even when no chat is open or its read fails, because done
  // runs in those cases too.
  loadConversation(false, [self = QPointer<GroupChatsModel>(this)] {
    if (self) self->loadChats({});
  });
}

// --- The polls -------------------------------------------------------------

void GroupChatsModel::startPolling() {
  if (polling_) return;
  polling_ = true;
  // A new generation for each start, so a load left over from before a stop cannot continue its
  // old loop next to this one.
  pollList(++listPoll_);
  restartConversationPoll();
}

void GroupChatsModel::stopPolling() {
  if (!polling_) return;
  polling_ = false;
  // Cancelling ends a wait, but a load may be under way instead. The raised generations keep its
  // done from starting a new wait.
  ++listPoll_;
  ++conversationPoll_;
  listTimer_->cancel();
  conversationTimer_->cancel();
}

void GroupChatsModel::pollList(int generation) {
  // The wait starts when the load has ended, so a slow answer delays the next request instead of
  // letting requests pile up. The generation is tested after the load and again after the wait,
  // since a stop can fall in either.
  loadChats([this, generation] {
    if (!polling_ || generation != listPoll_) return;
    listTimer_->start(kListInterval, this, [this, generation] {
      if (polling_ && generation == listPoll_) pollList(generation);
    });
  });
}

void GroupChatsModel::restartConversationPoll() {
  // Each loop has its own number. If loop 3 reads one chat and a selection starts loop 4, the late
  // answer for loop 3 finds another number and starts no timer, so there is one loop at a time.
  const int generation = ++conversationPoll_;
  conversationTimer_->cancel();
  if (!polling_ || !chatId_) return;
  pollConversation(generation);
}

void GroupChatsModel::pollConversation(int generation) {
  loadConversation(false, [this, generation] {
    if (!polling_ || generation != conversationPoll_) return;
    conversationTimer_->start(kConversationInterval, this, [this, generation] {
      if (polling_ && generation == conversationPoll_) pollConversation(generation);
    });
  });
}

// --- Sending ---------------------------------------------------------------

void GroupChatsModel::setDraft(std::string draft) {
  if (draft == draft_) return;
  draft_ = std::move(draft);
  // A text the user cleared after it failed does not come back in a later
  // session (this one keeps the attempt, should the same text be sent).
  if (!sending_ && chatId_ && trimmed(draft_).empty()) forgetUnsent(*chatId_, std::nullopt);
  Q_EMIT draftChanged();
  // canSend() depends on the draft, so the state changes along with it.
  Q_EMIT stateChanged();
}

int GroupChatsModel::draftCount() const { return groupchats::characterCount(draft_); }

// A draft of only spaces cannot be sent, and an archived chat takes no messages. The limit is
// counted on the draft as typed, before send() trims it.
bool GroupChatsModel::canSend() const {
  return conversation_ && !conversation_->chat.archived && !sending_ && !trimmed(draft_).empty() &&
         draftCount() <= protocol::kMessageLimit;
}

void GroupChatsModel::send() { send({}); }

void GroupChatsModel::send(std::function<void()> done) {
  if (!canSend() || !chatId_) {
    if (done) done();
    return;
  }
  const std::string text = trimmed(draft_);
  // Stays true until the conversation has been read again after the send, so no second send starts
  // between the answer and that read.
  setBusy(sending_, true);
  const int revision = revision_;
  const std::optional<std::string> replyId = replyTo_ ? std::optional<std::string>(replyTo_->id) : std::nullopt;
  // A retry of the same text to the same reply target keeps its request id,
  // so the backend can tell it from a second message.
  if (!sendAttempt_ || sendAttempt_->text != text || sendAttempt_->replyTo != replyId) {
    sendAttempt_ = SendAttempt{text, requestId(), replyId};
  }
  // Has to come before the call: if the session ends before an answer, this entry is what brings
  // the text back.
  rememberUnsent(*chatId_, *sendAttempt_);
  call(
      Lane::send, requests::send(*chatId_, text, sendAttempt_->id, sendAttempt_->replyTo),
      [this, revision, text, done, chat = *chatId_, id = sendAttempt_->id](JSONValue) {
        // Stands before the revision check because the message has arrived, whichever chat is open
        // by now. The chat and the request id were captured for this, as chatId_ may have changed.
        forgetUnsent(chat, id);
        if (revision != revision_) {
          if (done) done();
          return;
        }
        // What the user typed while the send was under way differs from the sent text and stays in
        // the draft.
        if (trimmed(draft_) == text) setDraft(std::string());
        sendAttempt_.reset();
        if (replyTo_) {
          replyTo_.reset();
          Q_EMIT draftChanged();
        }
        loadConversation(true, [this, revision, done] {
          if (revision == revision_) setBusy(sending_, false);
          if (done) done();
        });
      },
      [this, revision, done](std::exception_ptr failure) {
        if (revision == revision_) {
          // The typed text, the reply target and the attempt stay for a retry.
          setError(groupChatErrorMessage(failure, language()));
          setBusy(sending_, false);
        }
        if (done) done();
      });
}

void GroupChatsModel::replyToMessage(const QString& messageId) {
  // An id that is not among the loaded messages leaves no reply target. A message that is found is
  // copied, so the target outlasts later reads of the list.
  replyTo_.reset();
  if (conversation_) {
    for (const auto& message : conversation_->messages) {
      if (message.id == messageId.toStdString()) replyTo_ = message;
    }
  }
  Q_EMIT draftChanged();
  Q_EMIT stateChanged();
}

void GroupChatsModel::clearReply() {
  if (!replyTo_) return;
  replyTo_.reset();
  Q_EMIT draftChanged();
}

// --- The AI ----------------------------------------------------------------

bool GroupChatsModel::canRequestAI() const {
  // requestingAI_ covers the time between the request and the read that can report aiBusy. At
  // least one message is needed, because makeAIDraft() takes the last one as context.
  return conversation_ && conversation_->canRequestAI && !conversation_->aiBusy && !requestingAI_ &&
         !conversation_->messages.empty();
}

GroupChatAIDraft GroupChatsModel::makeAIDraft() const {
  // A request that was not accepted comes back as it was, ready for another try. Otherwise the
  // draft starts with the default help for the chat's activity and the last message as its
  // context.
  if (aiDraft_) return *aiDraft_;
  GroupChatAIDraft draft;
  draft.help = std::string(defaultHelp(conversation_ ? conversation_->chat.activity : std::string()));
  if (conversation_ && !conversation_->messages.empty()) draft.contextIDs = {conversation_->messages.back().id};
  return draft;
}

void GroupChatsModel::askAI(GroupChatAIDraft draft, std::function<void()> done) {
  if (!canRequestAI() || !chatId_) {
    if (done) done();
    return;
  }
  // A changed draft is a new request and needs a new id, while an unchanged one keeps the id of
  // the try before. The comparison needs the previous draft, so it comes before aiDraft_ is
  // replaced.
  if (!aiDraft_ || !aiDraft_->sameRequest(draft)) aiAttempt_.reset();
  aiDraft_ = draft;
  setBusy(requestingAI_, true);
  const int revision = revision_;
  if (!aiAttempt_) aiAttempt_ = requestId();
  call(
      Lane::ai, requests::requestAI(*chatId_, *aiAttempt_, draft),
      [this, revision, done](JSONValue) {
        if (revision != revision_) {
          if (done) done();
          return;
        }
        aiAttempt_.reset();
        aiDraft_.reset();
        loadConversation(true, [this, revision, done] {
          if (revision == revision_) setBusy(requestingAI_, false);
          if (done) done();
        });
      },
      [this, revision, done](std::exception_ptr failure) {
        if (revision != revision_) {
          if (done) done();
          return;
        }
        // A refusal makes the next try a new request.
        if (refusedForGood(failure)) aiAttempt_.reset();
        setError(groupChatErrorMessage(failure, language()));
        loadConversation(false, [this, revision, done] {
          if (revision == revision_) {
            // If the chat itself reports a failed AI request, the next try gets a new id.
            // Otherwise an id that was not refused above is kept, so an unchanged draft repeats
            // the same request.
            if (conversation_ && conversation_->aiFailed) aiAttempt_.reset();
            setBusy(requestingAI_, false);
          }
          if (done) done();
        });
      });
}

QVariantMap GroupChatsModel::makeAIDraftMap() const {
  const GroupChatAIDraft draft = makeAIDraft();
  return {{"question", q(draft.question)}, {"help", q(draft.help)}, {"contextIds", toQStrings(draft.contextIDs)}};
}

void GroupChatsModel::askAI(const QVariantMap& map) {
  GroupChatAIDraft draft;
  draft.question = map.value("question").toString().toStdString();
  draft.help = map.value("help").toString().toStdString();
  draft.contextIDs = fromQStrings(map.value("contextIds").toStringList());
  askAI(std::move(draft), {});
}

// --- The manager's actions -------------------------------------------------

void GroupChatsModel::performManagerAction(JSONValue request, std::function<void()> done) {
  // Only a manager acts, and one action at a time; in the other cases nothing is sent and only
  // done runs.
  if (!chatId_ || !conversation_ || !conversation_->isManager || managing_) {
    if (done) done();
    return;
  }
  setBusy(managing_, true);
  const int revision = revision_;
  request["groupId"] = JSONValue(*chatId_);
  // Each action gets a new id, unlike send() and askAI(), which keep theirs for a retry.
  request["requestId"] = JSONValue(requestId());
  // Used after success and failure alike. The model does not change pins, access or the archived
  // state itself but takes them from this read, and managing_ falls only when it has ended.
  const auto reload = [this, revision, done] {
    loadConversation(false, [this, revision, done] {
      if (revision == revision_) setBusy(managing_, false);
      if (done) done();
    });
  };
  call(
      Lane::manage, std::move(request),
      [this, revision, done, reload](JSONValue) {
        if (revision != revision_) {
          if (done) done();
          return;
        }
        reload();
      },
      [this, revision, done, reload](std::exception_ptr failure) {
        if (revision != revision_) {
          if (done) done();
          return;
        }
        setError(groupChatErrorMessage(failure, language()));
        reload();
      });
}

void GroupChatsModel::togglePin(const std::string& messageId, std::function<void()> done) {
  if (!conversation_) {
    if (done) done();
    return;
  }
  // The held conversation decides the direction: a pinned message is asked to be unpinned and the
  // other way round. performManagerAction() adds the chat and the request id.
  performManagerAction(requests::pin(messageId, !conversation_->isPinned(messageId)), std::move(done));
}

void GroupChatsModel::toggleArchived(std::function<void()> done) {
  if (!conversation_) {
    if (done) done();
    return;
  }
  performManagerAction(requests::archive(!conversation_->chat.archived), [this, done] {
    // The list follows whatever the action did.
    loadChats(done);
  });
}

void GroupChatsModel::setAccess(GroupChatStudent::Access access, const std::string& studentId,
                                std::function<void()> done) {
  performManagerAction(requests::setAccess(studentId, access), std::move(done));
}

void GroupChatsModel::setAccess(const QString& access, const QString& studentId) {
  // An access name that accessFromRaw() does not know sends nothing.
  if (const auto level = accessFromRaw(access.toStdString())) setAccess(*level, studentId.toStdString(), {});
}

// The caller supplies the request id, so it can repeat a failed creation with the same one. done
// is called without a test and must be set; it gets either an id or a failure. An answer without
// an id counts as a failure.
void GroupChatsModel::createChat(const std::string& name, const std::vector<std::string>& groupIds,
                                 const std::string& activity, const std::string& requestId,
                                 std::function<void(std::optional<std::string>, std::exception_ptr)> done) {
  call(
      Lane::create, requests::create(name, groupIds, activity, requestId),
      [this, done](JSONValue answer) {
        const auto id = answer.string("id");
        if (!id || id->empty()) {
          done(std::nullopt, std::make_exception_ptr(GroupChatError(GroupChatErrorCode::missingId,
                                                                    std::string(GroupChatError::kDomain))));
          return;
        }
        // The list is read first, so that the new chat can be in it when done runs. If that read
        // fails the id is still passed on, because the chat has been made.
        loadChats([done, id] { done(id, nullptr); });
      },
      [done](std::exception_ptr failure) { done(std::nullopt, failure); });
}

void GroupChatsModel::createChat(const QString& name, const QStringList& groupIds, const QString& activity,
                                 const QString& requestId) {
  createChat(name.toStdString(), fromQStrings(groupIds), activity.toStdString(), requestId.toStdString(),
             [this, requestId](std::optional<std::string> id, std::exception_ptr) {
               // Both signals carry the request id, so a view can match the outcome to its own
               // request.
               if (id) Q_EMIT chatCreated(requestId, q(*id));
               else Q_EMIT chatCreateFailed(requestId);
             });
}

// --- What the views read ---------------------------------------------------

QString GroupChatsModel::text(const QString& key) const { return q(textOf(key.toStdString())); }

QString GroupChatsModel::newRequestId() const { return q(requestId()); }

int GroupChatsModel::characterCount(const QString& text) const {
  return groupchats::characterCount(text.toStdString());
}

// The question needs more than spaces, though spaces count towards the limit. The context takes
// from one up to kMaxContext messages.
bool GroupChatsModel::canAsk(const QString& question, const QStringList& contextIds) const {
  return !question.trimmed().isEmpty() && characterCount(question) <= protocol::kQuestionLimit &&
         !contextIds.isEmpty() && contextIds.size() <= protocol::kMaxContext;
}

bool GroupChatsModel::canSave(const QString& name, const QStringList& groupIds) const {
  return usableChatName(name.toStdString()) && !groupIds.isEmpty() &&
         groupIds.size() <= protocol::kMaxGroups;
}

// Gives back a changed copy and leaves ids as it was. From a and b, switching b on gives a and b
// again without a duplicate; switching it off gives a.
QStringList GroupChatsModel::toggled(const QStringList& ids, const QString& id, bool on) const {
  QStringList out = ids;
  if (on) {
    if (!out.contains(id)) out << id;
  } else {
    out.removeAll(id);
  }
  return out;
}

QString GroupChatsModel::archiveMenuText(const QString& chatId) const {
  // Whether the user is a manager is known only for the open conversation, which is also the one
  // toggleArchived() acts on. For any other chat the text is empty.
  if (chatId.isEmpty() || !conversation_ || conversation_->chat.id != chatId.toStdString() || !conversation_->isManager)
    return {};
  return text(conversation_->chat.archived ? "GROUP_CHAT.REOPEN" : "GROUP_CHAT.ARCHIVE");
}

QString GroupChatsModel::helpText(const QVariantMap& message) const {
  // A message without a help kind uses the key GROUP_CHAT.HELP_question.
  const QVariant help = message.value("help");
  return text("GROUP_CHAT.HELP_" + (help.isNull() || !help.isValid() ? QStringLiteral("question") : help.toString()));
}

void GroupChatsModel::copyMessage(const QString& messageId) const {
  if (!conversation_) return;
  const std::string id = messageId.toStdString();
  // The pins are searched too, since a pinned message may be older than the loaded pages. The full
  // text is copied, not the shortened one that the views show.
  for (const auto* list : {&conversation_->messages, &conversation_->pinned}) {
    for (const auto& message : *list) {
      if (message.id == id) return copyText(q(message.text));
    }
  }
}

void GroupChatsModel::copyText(const QString& text) const {
  if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setText(text);
  }
}

QVariantList GroupChatsModel::visibleChatList() const {
  QVariantList rows;
  for (const auto& chat : chats_) {
    if (chat.archived != showArchived_) continue;
    const std::string activity = chat.activity.empty() ? std::string() : textOf("GROUP_CHAT.ACTIVITY_" + chat.activity);
    std::string subtitle = isolated(chat.teacher);
    // The dot stands only between two parts: teacher A with activity B gives "A · B", and a
    // missing part leaves no loose dot. The accessible name adds the subtitle and the unread mark
    // after commas.
    if (!activity.empty()) subtitle += (subtitle.empty() ? "" : " \u00B7 ") + activity;
    const bool unread = isUnread(chat);
    std::string accessible = chat.name;
    if (!subtitle.empty()) accessible += ", " + subtitle;
    if (unread) accessible += ", " + textOf("GROUP_CHAT.NEW_MESSAGES");
    rows.push_back(QVariantMap{{"id", q(chat.id)},
                               {"name", q(chat.name)},
                               {"subtitle", q(subtitle)},
                               {"archived", chat.archived},
                               {"unread", unread},
                               {"accessibleName", q(accessible)}});
  }
  return rows;
}

QVariantList GroupChatsModel::availableGroupList() const {
  QVariantList rows;
  for (const auto& group : availableGroups_) {
    std::string label = group.name;
    if (group.isAnonymous) label += " (" + textOf("SHARED.ACCOUNT.ANONYMOUS") + ")";
    rows.push_back(QVariantMap{{"id", q(group.id)}, {"label", q(label)}});
  }
  return rows;
}

QString GroupChatsModel::emptyTitle() const {
  bool empty = listLoaded_ && !listFailed_;
  // One chat in the shown segment is enough to make this false. A list with only archived chats is
  // therefore empty in the open segment. Before the first load and after a failed one there is no
  // title either.
  for (const auto& chat : chats_) empty = empty && chat.archived != showArchived_;
  if (!empty) return {};
  if (hasRole(user_.roles, "leerling") && !showArchived_) return text("DASHBOARD.EMPTY_GROUP_CHATS.TITLE");
  return text("GROUP_CHAT.NO_GROUPS");
}

QString GroupChatsModel::emptyDescription() const {
  // The description goes only with the title that emptyTitle() gives a "leerling" in the open
  // segment.
  if (emptyTitle().isEmpty() || !hasRole(user_.roles, "leerling") || showArchived_) return {};
  return text("DASHBOARD.EMPTY_GROUP_CHATS.DESCRIPTION");
}

// Makes the row for both the messages and the pins. In the quotation the escaping goes before the
// line breaks are put in; the other way round, the break tags would be escaped and show as text.
// shownText() reports through shortened whether the text was cut.
QVariantMap GroupChatsModel::messageMap(const GroupChatMessage& message) const {
  bool shortened = false;
  const std::string shown = shownText(message.text, &shortened);
  const std::string replyShown = shownText(message.replyText.value_or(""));
  QVariantMap map{{"id", q(message.id)},
                  {"isAI", message.isAI},
                  {"isOwn", message.isOwn},
                  {"author", q(message.author)},
                  {"text", q(shown)},
                  {"shortened", shortened},
                  {"pinned", conversation_ && conversation_->isPinned(message.id)},
                  {"hasQuote", message.replyAuthor.has_value() && message.replyText.has_value()},
                  {"replyAuthor", q(message.replyAuthor.value_or(""))},
                  {"replyText", q(replyShown)},
                  // The quotation as styled text: the author in bold, both
                  // parts escaped so that they show as written.
                  {"quote", "<b>" + q(isolated(message.replyAuthor.value_or(""))).toHtmlEscaped() + "</b>: " +
                                q(isolated(replyShown)).toHtmlEscaped().replace('\n', "<br>")},
                  // The pins' line: the author, then the text.
                  {"line", q(isolated(message.author) + ": " + isolated(shown))},
                  {"hasAiQuestion", message.aiQuestion.has_value()},
                  {"aiQuestion", q(message.aiQuestion.value_or(""))}};
  // An invalid value stands for no help kind, which helpText() tests for.
  map.insert("help", message.help ? QVariant(q(*message.help)) : QVariant());
  QString time;
  QString shortTime;
  if (message.createdAt) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(message.createdAt->time_since_epoch());
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(millis.count());
    const QLocale locale = app::interfaceLocale();
    time = locale.toString(created.time(), QStringLiteral("HH:mm"));
    shortTime = time;
    map.insert("timeTooltip", locale.toString(created.date(), QLocale::ShortFormat) + " " +
                                  locale.toString(created.time(), QLocale::LongFormat));
  }
  // The key is there even without a creation time, with an empty text; timeTooltip is then left
  // out.
  map.insert("time", time);
  QStringList label;
  // Empty parts are skipped, so a message without a time leaves no double comma in the label.
  for (const QString& part : {q(message.author), shortTime, q(shown)}) {
    if (!part.isEmpty()) label << part;
  }
  map.insert("accessibleName", label.join(", "));
  return map;
}

QVariantMap GroupChatsModel::conversationMap() const {
  // Without a conversation the map is empty. In an archived chat canManage is false while
  // isManager stays true, so the manager can still reopen it.
  if (!conversation_) return {};
  const auto& c = *conversation_;
  return {{"id", q(c.chat.id)},
          {"name", q(c.chat.name)},
          {"activity", q(c.chat.activity)},
          {"archived", c.chat.archived},
          {"isManager", c.isManager},
          {"canManage", c.isManager && !c.chat.archived},
          {"canRequestAI", c.canRequestAI},
          {"aiBusy", c.aiBusy},
          {"aiFailed", c.aiFailed},
          {"hasOlder", c.hasOlder},
          {"pinCount", static_cast<int>(c.pinned.size())},
          {"pinLimitReached", static_cast<int>(c.pinned.size()) >= protocol::kPinLimit},
          {"empty", c.messages.empty()}};
}

QVariantList GroupChatsModel::messageList() const {
  QVariantList out;
  if (conversation_) {
    for (const auto& message : conversation_->messages) out.push_back(messageMap(message));
  }
  return out;
}

QVariantList GroupChatsModel::pinnedList() const {
  QVariantList out;
  if (conversation_) {
    for (const auto& message : conversation_->pinned) out.push_back(messageMap(message));
  }
  return out;
}

QVariantList GroupChatsModel::studentList() const {
  QVariantList out;
  if (conversation_) {
    for (const auto& student : conversation_->students) {
      out.push_back(QVariantMap{{"id", q(student.id)},
                                {"name", q(student.name)},
                                {"access", q(std::string(rawValue(student.access)))}});
    }
  }
  return out;
}

QString GroupChatsModel::title() const {
  return conversation_ ? q(conversation_->chat.name) : text("GROUP_CHAT.PANEL_TITLE");
}

// requestingAI_ makes the banner appear as soon as the user asks, before a read reports aiBusy.
// While it shows, the banner for a failed request stays away.
bool GroupChatsModel::aiBusyBanner() const { return conversation_ && (conversation_->aiBusy || requestingAI_); }

bool GroupChatsModel::aiFailedBanner() const { return conversation_ && !aiBusyBanner() && conversation_->aiFailed; }

QString GroupChatsModel::replyLine() const {
  if (!replyTo_) return {};
  return text("GROUP_CHAT.REPLY") + QString::fromUtf8(" \u2014 ") + q(isolated(replyTo_->author)) + ": " +
         q(isolated(shownText(replyTo_->text)));
}

double GroupChatsModel::listWidth() const {
  if (services_.preferences != nullptr) {
    if (const auto stored = services_.preferences->get(protocol::kListWidthKey)) {
      // A stored value that is not a number counts as none and gives the default width.
      if (const auto width = stored->numberValue()) return *width;
    }
  }
  return protocol::kDefaultListWidth;
}

// The role alone is not enough: the user must be a docent as well.
bool GroupChatsModel::showsGroupsButton() const { return hasRole(user_.roles, "medewerker") && user_.isDocent; }

QStringList GroupChatsModel::activityList() const {
  QStringList out;
  for (const auto activity : kActivities) out << q(std::string(activity));
  return out;
}

QStringList GroupChatsModel::helpKindList() const {
  QStringList out;
  for (const auto kind : kHelpKinds) out << q(std::string(kind));
  return out;
}

// These are the raw names that the text form of setAccess() turns back into a level.
QStringList GroupChatsModel::accessLevelList() const {
  QStringList out;
  for (const auto access : kAllAccess) out << q(std::string(rawValue(access)));
  return out;
}

}  // namespace corvane::groupchats
