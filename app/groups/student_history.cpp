/*
 * Finds the chats of one student or account in the backend and shows them, with the selected
 * chat's messages, in a read-only sheet. The page keeps the student selection, decides who may
 * open a history and holds the one open sheet model. That model runs the page's queries as jobs on
 * its worker and hands each result to a task posted through gui_, which writes the fields and
 * emits changed. Opening creates the model, announces it and then starts it. The chats arrive
 * first, the newest one becomes the selection, and that selection loads its messages.
 */
#include "groups/student_history.h"

#include <algorithm>

#include <QDateTime>
#include <QLocale>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/query.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/flamelink_store.h"
#include "groups/groups_model.h"
#include "groups/record_fields.h"
#include "ui/gui_tasks.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"
#include "workspace/background_work.h"

namespace corvane::groups {
namespace {

using backend::DocumentValue;
using backend::FieldPath;

constexpr std::int64_t kHistoryChats = 20;
// Goes between the parts of a list answer, not after the last one: the parts "a" and "b" become a,
// blank line, ---, blank line, b.
constexpr std::string_view kResponseSeparator = "\n\n---\n\n";

// The message's attachments with the older name fields, as every screen
// reads them; a record that has no JSON form gives none.
std::vector<chatmodel::NativeAttachment> attachmentsOf(const Record& data) {
  // An exception leaving here would end the whole read in chatMessages, and loadMessages would
  // then show no messages at all. Catching it per record costs only that record's attachments.
  try {
    return chatmodel::NativeAttachment::fromMessageData(backend::documentDataToJSON(data));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

ChatSummary ChatSummary::from(const backend::DocumentSnapshot& document) {
  ChatSummary summary;
  summary.id = document.id();
  // A snapshot without data counts as an empty record, so the summary still carries its id, with
  // an empty title and no date.
  const Record data = document.data ? *document.data : Record{};
  // textOf can't be used for this first choice: it returns the same empty text for a missing
  // "titel" and an empty one, and an empty one must not fall back to "naam".
  if (const auto* title = member(data, "titel"); title != nullptr && title->stringValue() != nullptr)
    summary.title = *title->stringValue();
  else
    summary.title = textOf(data, "naam");
  if (const auto* meta = member(data, "_fl_meta_"); meta != nullptr && meta->mapValue() != nullptr) {
    if (const auto* created = meta->member("createdDate")) {
      if (const auto stamp = created->timestampValue()) summary.created = stamp->toTimePoint();
    }
  }
  return summary;
}

chatmodel::NativeChatMessage historyMessage(const std::string& id, const Record& data) {
  chatmodel::NativeChatMessage message;
  message.id = id;
  message.prompt = textOf(data, "prompt");
  // A text answer is taken whole. A list counts only when each part is a text; a single part of
  // another type leaves the response empty instead of giving half an answer. An empty list also
  // ends as an empty response.
  if (const auto* response = member(data, "response")) {
    if (const std::string* whole = response->stringValue()) {
      message.response = *whole;
    } else if (const auto* parts = response->arrayValue();
               parts != nullptr && std::all_of(parts->begin(), parts->end(),
                                               [](const DocumentValue& part) { return part.stringValue() != nullptr; })) {
      for (std::size_t i = 0; i < parts->size(); ++i) {
        if (i > 0) message.response += kResponseSeparator;
        message.response += *(*parts)[i].stringValue();
      }
    }
  }
  message.status = textOf(data, "status");
  message.attachments = attachmentsOf(data);
  message.type = "tekst";
  return message;
}

// The page's reads and actions of the history.

std::vector<ChatSummary> GroupDetailModel::studentChats(const std::string& accountID, std::stop_token stop) const {
  // Throws whatever the backend throws; start() turns that into the error text. The query sorts
  // newest first before it cuts off at kHistoryChats, so the first summary is the one start()
  // selects.
  const foundation::FlamelinkStore store(*groups_.services().backend, groups_.context().uid, tenant());
  const auto query = store.query("chats")
                         .whereEqualTo(FieldPath("_fl_meta_.createdBy"), DocumentValue(accountID))
                         .orderBy(FieldPath("_fl_meta_.createdDate"), backend::SortDirection::descending)
                         .limit(kHistoryChats);
  std::vector<ChatSummary> chats;
  for (const auto& document : store.database("chats").query(query, backend::Source::server, stop).documents)
    chats.push_back(ChatSummary::from(document));
  return chats;
}

// Finds the account by e-mail address within the page's tenant, so an account of another tenant
// with the same address doesn't match. The address is passed as the row holds it. No match throws
// HistoryFailure, which start() tells apart from other failures to show its own text.
std::string GroupDetailModel::accountID(const StudentRow& student, std::stop_token stop) const {
  backend::DocumentDatabase& accounts = groups_.services().backend->database();
  const auto query = backend::Query(backend::CollectionPath("accounts"))
                         .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(tenant()))
                         .whereEqualTo(FieldPath("email"), DocumentValue(student.email))
                         .limit(1);
  const auto found = accounts.query(query, backend::Source::server, stop);
  if (found.documents.empty()) throw HistoryFailure(HistoryFailure::Code::noAccount);
  return found.documents.front().id();
}

std::vector<chatmodel::NativeChatMessage> GroupDetailModel::chatMessages(const std::string& chatID,
                                                                         std::stop_token stop) const {
  const foundation::FlamelinkStore store(*groups_.services().backend, groups_.context().uid, tenant());
  // The "chat" field is compared with a document reference, so the filter needs the database name
  // and the full path; the bare chat id would be a text and not equal to it.
  const backend::DocumentPath chat = backend::CollectionPath("chats").document(chatID);
  const auto query = store.query("chatberichten")
                         .whereEqualTo(FieldPath("chat"),
                                       DocumentValue(backend::DocumentReference{store.database("chats").name(), chat.string()}))
                         .orderBy(FieldPath("_fl_meta_.createdDate"));
  std::vector<chatmodel::NativeChatMessage> messages;
  for (const auto& document : store.database("chatberichten").query(query, backend::Source::server, stop).documents)
    messages.push_back(historyMessage(document.id(), document.data ? *document.data : Record{}));
  return messages;
}

QStringList GroupDetailModel::studentSelection() const {
  QStringList ids;
  for (const auto& id : studentSelection_) ids << app::toQString(id);
  return ids;
}

// A plain click replaces the selection with this row; an extending click toggles the row and
// leaves the others. The row becomes the anchor in each case, even when the toggle just removed
// it, and the next range starts there.
void GroupDetailModel::selectStudent(const QString& id, bool extend) {
  const std::string row = id.toStdString();
  const auto found = std::find(studentSelection_.begin(), studentSelection_.end(), row);
  if (!extend) {
    studentSelection_ = {row};
  } else if (found != studentSelection_.end()) {
    studentSelection_.erase(found);
  } else {
    studentSelection_.push_back(row);
  }
  studentAnchor_ = row;
  touch();
}

// Replaces the selection with the rows between the anchor and the clicked row, both included, in
// the order studentRows() gives them. The anchor itself doesn't move, so a second range click
// pivots on the same row. A clicked id that isn't among the rows changes nothing.
void GroupDetailModel::selectStudentRange(const QString& id) {
  std::vector<std::string> order;
  for (const auto& entry : studentRows()) order.push_back(entry.toMap().value(QStringLiteral("id")).toString().toStdString());
  const auto to = std::find(order.begin(), order.end(), id.toStdString());
  if (to == order.end()) return;
  auto from = std::find(order.begin(), order.end(), studentAnchor_);
  // The anchor may be unset or no longer among the rows; the range then shrinks to the clicked
  // row.
  if (from == order.end()) from = to;
  // The click can lie above the anchor. With rows a, b, c, d, anchor d and a click on b, this
  // gives first = b and last = d, and the selection becomes b, c, d.
  const auto [first, last] = std::minmax(from, to);
  studentSelection_.assign(first, last + 1);
  touch();
}

QVariantList GroupDetailModel::studentMenu(const QString& clickedID) const {
  const std::string clicked = clickedID.toStdString();
  std::vector<std::string> ids = studentSelection_;
  // A click outside the selection is about the clicked row alone; the stored selection stays as it
  // is, since ids is a copy.
  if (std::find(ids.begin(), ids.end(), clicked) == ids.end()) ids = {clicked};
  QVariantList items;
  // Both actions concern one student, so a larger selection gets an empty menu.
  if (ids.size() != 1) return items;
  const auto student = std::find_if(students_.begin(), students_.end(), [&](const StudentRow& s) { return s.id == ids.front(); });
  if (student == students_.end()) return items;
  if (student->hasAccount && canViewHistory())
    items.push_back(QVariantMap{{"action", "history"},
                                {"id", app::toQString(student->id)},
                                {"text", say("GROUP_PAGE.TABLE.VIEW_HISTORY", {{"name", student->firstName}})}});
  if (!student->email.empty())
    items.push_back(
        QVariantMap{{"action", "copyEmail"}, {"id", app::toQString(student->id)}, {"text", say("NATIVE.GROUPS.COPY_EMAIL")}});
  return items;
}

// Only the first id counts, as the sheet shows one history at a time.
void GroupDetailModel::openSelectedHistory(const QStringList& ids) {
  if (ids.isEmpty()) return;
  openStudentHistory(ids.front());
}

// Checks the right and the account again, because a call need not come from the menu. The target
// carries the student but no account id; the worker looks that up by e-mail address in
// accountID().
void GroupDetailModel::openStudentHistory(const QString& studentID) {
  if (!canViewHistory()) return;
  const std::string id = studentID.toStdString();
  const auto student = std::find_if(students_.begin(), students_.end(), [&](const StudentRow& s) { return s.id == id; });
  if (student == students_.end() || !student->hasAccount) return;
  showHistory(HistoryTarget{student->id, student->displayName(), *student, std::nullopt});
}

// Here the account id is already known, so the target carries it and no student, and start() skips
// the e-mail lookup.
void GroupDetailModel::openAccountHistory(const QString& accountID) {
  if (!canViewHistory()) return;
  const std::string id = accountID.toStdString();
  const auto account = std::find_if(accounts_.begin(), accounts_.end(), [&](const AnonymousAccount& a) { return a.id == id; });
  if (account == accounts_.end()) return;
  showHistory(HistoryTarget{account->id, account->displayName, std::nullopt, account->id});
}

// Replaces an open history with a new one. historyChanged goes out before start(), so listeners
// see the new model in its loading state and can follow its changes from the beginning.
void GroupDetailModel::showHistory(HistoryTarget target) {
  if (history_ != nullptr) history_->deleteLater();
  history_ = new StudentHistoryModel(*this, std::move(target), this);
  Q_EMIT historyChanged();
  history_->start();
}

void GroupDetailModel::closeHistory() {
  if (history_ == nullptr) return;
  // The member is cleared before the signal, so a listener that asks for history() gets null and
  // not the model that is going away.
  StudentHistoryModel* closing = history_;
  history_ = nullptr;
  Q_EMIT historyChanged();
  // The sheet still reads it while it goes; its loads stop with it.
  closing->deleteLater();
}

StudentHistoryModel* GroupDetailModel::history() const { return history_; }
QObject* GroupDetailModel::historyObject() const { return history_; }

// The sheet's model.

StudentHistoryModel::StudentHistoryModel(const GroupDetailModel& page, HistoryTarget target, QObject* parent)
    : QObject(parent),
      page_(page),
      target_(std::move(target)),
      gui_(std::make_unique<app::GuiTasks>()),
      worker_(std::make_unique<workspace::WorkerQueue>()) {}

// The worker goes first, because a job that is still running uses gui_ and target_.
StudentHistoryModel::~StudentHistoryModel() { worker_.reset(); }

// The flag lets the chats load once per model; a repeated call does nothing. The job only reads
// target_ and page_, and leaves the fields to the posted task.
void StudentHistoryModel::start() {
  if (started_) return;
  started_ = true;
  worker_->post([this](std::stop_token stop) {
    std::optional<std::vector<ChatSummary>> chats;
    std::string failure;
    try {
      // An id given by the target wins; the e-mail lookup runs only without one.
      std::string account = target_.accountID.value_or("");
      if (account.empty() && target_.student) account = page_.accountID(*target_.student, stop);
      chats = page_.studentChats(account, stop);
    } catch (const HistoryFailure&) {
      failure = page_.groups_.services().say("APP_MESSAGES.M_3A875F0A7F5F");
    } catch (...) {
      failure = foundation::nativeErrorMessage(std::current_exception());
    }
    // An unset chats means the load failed, while a set but empty list means there are no chats.
    // Only the first sets error_, and only the second makes empty() true.
    gui_->post([this, chats = std::move(chats), failure] {
      if (chats) {
        chats_ = *chats;
        if (chats_.empty()) selected_.reset();
        else selected_ = chats_.front().id;
      } else {
        error_ = app::toQString(failure);
      }
      loading_ = false;
      Q_EMIT changed();
      loadMessages();
    });
  });
  loadMessages();
}

// Selecting the current chat again returns early, so it doesn't reload. Otherwise changed goes out
// at once, and the messages on show stay until the new load answers.
void StudentHistoryModel::select(const QString& id) {
  std::optional<std::string> chosen;
  if (!id.isEmpty()) chosen = id.toStdString();
  if (chosen == selected_) return;
  selected_ = std::move(chosen);
  Q_EMIT changed();
  loadMessages();
}

void StudentHistoryModel::loadMessages() {
  // Counted before the check for a selection, so clearing the selection also outdates a load still
  // under way. If chat A is load 2 and chat B load 3, A's answer finds 2 != 3 and is dropped.
  const int load = ++messageLoad_;
  if (!selected_) {
    if (!messages_.empty()) {
      messages_.clear();
      Q_EMIT changed();
    }
    return;
  }
  worker_->post([this, load, chat = *selected_](std::stop_token stop) {
    std::vector<chatmodel::NativeChatMessage> messages;
    try {
      messages = page_.chatMessages(chat, stop);
    } catch (...) {
      // A failed load leaves the pane empty, without a message.
    }
    gui_->post([this, load, messages = std::move(messages)]() mutable {
      if (load != messageLoad_) return;  // a later selection's load decides
      messages_ = std::move(messages);
      Q_EMIT changed();
    });
  });
}

// A chat without a date gets an empty "created" text. The moment is cut to whole milliseconds, the
// unit QDateTime takes.
QVariantList StudentHistoryModel::chatRows() const {
  QVariantList rows;
  const QLocale locale = app::interfaceLocale();
  for (const auto& chat : chats_) {
    QString created;
    if (chat.created) {
      const QDateTime when = QDateTime::fromMSecsSinceEpoch(
          std::chrono::duration_cast<std::chrono::milliseconds>(chat.created->time_since_epoch()).count());
      created = app::momentText(when, locale);
    }
    rows.push_back(QVariantMap{{"id", app::toQString(chat.id)}, {"title", app::toQString(chat.title)}, {"created", created}});
  }
  return rows;
}

// Hands out id, prompt and answer only; status and attachments stay reachable through messages().
QVariantList StudentHistoryModel::messageRows() const {
  QVariantList rows;
  for (const auto& m : messages_)
    rows.push_back(QVariantMap{{"id", app::toQString(m.id)}, {"prompt", app::toQString(m.prompt)}, {"response", app::toQString(m.response)}});
  return rows;
}

}  // namespace corvane::groups
