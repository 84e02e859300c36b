#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "chatmodel/native_chat_message.h"
#include "groups/group_detail_model.h"
#include "groups/group_records.h"

namespace corvane::groups {

// One chat of a student's history list.
struct ChatSummary {
  std::string id;
  std::string title;
  std::optional<std::chrono::system_clock::time_point> created;

  // The title is "titel" when it is a text (even an empty one), else
  // "naam", else empty; the date is "_fl_meta_.createdDate" only when it is
  // a timestamp.
  static ChatSummary from(const backend::DocumentSnapshot& document);
  friend bool operator==(const ChatSummary&, const ChatSummary&) = default;
};

// No account document of the tenant carries the student's e-mail address.
class HistoryFailure : public std::runtime_error {
 public:
  enum class Code { noAccount };
  explicit HistoryFailure(Code code) : std::runtime_error("no account for the student"), code_(code) {}
  Code code() const noexcept { return code_; }

 private:
  Code code_;
};

// A stored chat message as the history shows it: its id, prompt, answer
// (the parts of a list answer joined by a horizontal rule), status and
// attachments; everything else empty.
chatmodel::NativeChatMessage historyMessage(const std::string& id, const Record& data);

// The chat history of one student or account, shown read-only: up to
// twenty of their newest chats and the messages of the selected one. Made
// for one showing of the sheet by GroupDetailModel::openHistory; its loads
// run on its own thread, and a message list that arrives for an earlier
// selection is dropped.
class StudentHistoryModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString targetId READ targetId CONSTANT)
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QVariantList chats READ chatRows NOTIFY changed)
  Q_PROPERTY(QString selected READ selected WRITE select NOTIFY changed)
  Q_PROPERTY(QVariantList messages READ messageRows NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)

 public:
  StudentHistoryModel(const GroupDetailModel& page, HistoryTarget target, QObject* parent = nullptr);
  ~StudentHistoryModel() override;

  const HistoryTarget& target() const noexcept { return target_; }
  QString targetId() const { return QString::fromStdString(target_.id); }
  QString name() const { return QString::fromStdString(target_.name); }
  const std::vector<ChatSummary>& chats() const noexcept { return chats_; }
  const std::vector<chatmodel::NativeChatMessage>& messages() const noexcept { return messages_; }
  QVariantList chatRows() const;
  QVariantList messageRows() const;
  QString selected() const { return QString::fromStdString(selected_.value_or("")); }
  bool loading() const noexcept { return loading_; }
  QString error() const { return error_; }
  bool empty() const { return !loading_ && error_.isEmpty() && chats_.empty(); }

  // Loads the chats once; the first one is selected and its messages load.
  void start();
  // Selects a chat by id (an empty id clears the selection and the pane).
  Q_INVOKABLE void select(const QString& id);

 Q_SIGNALS:
  void changed();

 private:
  void loadMessages();

  const GroupDetailModel& page_;
  HistoryTarget target_;
  std::vector<ChatSummary> chats_;
  std::optional<std::string> selected_;
  std::vector<chatmodel::NativeChatMessage> messages_;
  bool loading_ = true;
  bool started_ = false;
  QString error_;
  // Counts message loads; only the answer of the latest one is shown.
  int messageLoad_ = 0;
  std::unique_ptr<app::GuiTasks> gui_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::groups
