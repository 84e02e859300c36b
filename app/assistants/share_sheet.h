#pragma once

// With whom one library item is shared: the groups, colleagues (or, for a
// student, classmates) the user may choose, the board-wide switch and the
// message for the recipients, and the sharing fields written on save. The
// pure functions hold the rules; ShareSheetModel is the state of the sheet.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "assistants/library_items.h"
#include "corvane/backend/document_value.h"
#include "session/signed_in_context.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}
namespace corvane::workspace {
class WorkerQueue;
}

namespace corvane::assistants {

class AssistantsModel;

// One possible recipient: `path` ("groepen/<id>") is what is chosen and stored.
struct ShareTarget {
  std::string id;
  std::string path;
  std::string name;
  std::string detail;
  friend bool operator==(const ShareTarget&, const ShareTarget&) = default;
};

// A record of the "recipients" answer: none without a text "id"; named by
// its "name" text (also an empty one), else the id.
std::optional<ShareTarget> shareTarget(std::string_view collection, const backend::DocumentData& record);
// A staff record: "naam", else "voornaam" and "achternaam" joined, else the
// document id; its "afdelingen" as the detail.
ShareTarget colleagueTarget(const std::string& documentId, const backend::DocumentData& record);
// The session's groups: all of them for a group administrator, else the
// user's own; records without a text "id" are left out.
std::vector<ShareTarget> groupTargets(const std::vector<backend::DocumentData>& groups,
                                      const std::vector<std::string>& memberGroupIDs, bool groupAdministrator);
// Stable, by name in the file browsers' order.
std::vector<ShareTarget> sortedByName(std::vector<ShareTarget> targets);
// Case-insensitive in the name or detail; an empty search keeps all.
bool shareMatches(const ShareTarget& target, std::string_view search);
// The paths of the references in the item's three sharing lists.
std::set<std::string> sharedPaths(const backend::DocumentData& data);

struct ShareChoice {
  std::set<std::string> chosen;
  bool boardWide = false;
  std::string message;
};
struct ShareUser {
  bool studentOnly = false;
  bool mayShareBoardWide = false;  // "badmin" or "super"
};
// The record the save sends: for a lesson the whole record with its groups
// replaced; otherwise "id" and the sharing fields. References point into
// `database`; "gedeeldOp" is `now` when recipients were added or the
// board-wide switch changed.
backend::DocumentData shareRecord(const AssistantItem& item, const ShareChoice& choice,
                                  const std::vector<ShareTarget>& groups, const std::vector<ShareTarget>& colleagues,
                                  const ShareUser& user, const std::string& database, backend::Timestamp now);

// The share sheet of one item. load() reads the possible recipients and the
// item's current sharing; save() writes it, says so in the library and
// reloads it, then emits `done`.
class ShareSheetModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // {id, path, name, detail, chosen} rows; people() passes the search.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  Q_PROPERTY(QVariantList people READ people NOTIFY changed)
  Q_PROPERTY(bool showsGroups READ showsGroups CONSTANT)
  Q_PROPERTY(bool showsPeople READ showsPeople CONSTANT)
  Q_PROPERTY(QString peopleTitle READ peopleTitle CONSTANT)
  Q_PROPERTY(bool showsBoardWide READ showsBoardWide CONSTANT)
  Q_PROPERTY(QString boardWideText READ boardWideText CONSTANT)
  Q_PROPERTY(bool showsMessage READ showsMessage CONSTANT)
  Q_PROPERTY(bool boardWide READ boardWide WRITE setBoardWide NOTIFY changed)
  Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)

 public:
  struct Services {
    foundation::FunctionGateway* functions = nullptr;
    backend::Backend* backend = nullptr;
    app::session::SignedInContext context;
    bool schoolEdition = true;
    QPointer<AssistantsModel> library;
    std::function<backend::Timestamp()> now = {};
  };

  ShareSheetModel(Services services, AssistantItem item, QObject* parent = nullptr);
  ~ShareSheetModel() override;

  QString title() const;
  bool loading() const noexcept { return loading_; }
  bool saving() const noexcept { return saving_; }
  QString error() const { return error_; }
  QVariantList groups() const;
  QVariantList people() const;
  bool showsGroups() const;
  bool showsPeople() const;
  QString peopleTitle() const;
  bool showsBoardWide() const;
  QString boardWideText() const;
  bool showsMessage() const;
  bool boardWide() const noexcept { return choice_.boardWide; }
  void setBoardWide(bool on);
  QString message() const { return QString::fromStdString(choice_.message); }
  void setMessage(const QString& message);
  QString search() const { return search_; }
  void setSearch(const QString& search);
  const ShareChoice& choice() const noexcept { return choice_; }

  Q_INVOKABLE void load();
  Q_INVOKABLE void toggle(const QString& path);
  Q_INVOKABLE void save();

 Q_SIGNALS:
  void changed();
  void done();

 private:
  QVariantList rows(const std::vector<ShareTarget>& targets, bool searched) const;
  ShareUser shareUser() const;

  Services services_;
  AssistantItem item_;
  bool loading_ = true;
  bool saving_ = false;
  QString error_;
  QString search_;
  ShareChoice choice_;
  std::vector<ShareTarget> groups_;
  std::vector<ShareTarget> colleagues_;
  int generation_ = 0;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::assistants
