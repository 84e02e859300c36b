/*
 * Runs the inspection of one account as a series of jobs on the admin model and holds what the
 * screen shows. prepare asks for the describe answer, sets up the file service and calls load,
 * which fetches the first or next part of the current page or of a chat's messages. Deleting and
 * opening a file start from a record already in records_. generation_ marks the newest request, so
 * answers to earlier ones are dropped, and loading_ keeps loading, deleting and opening from
 * overlapping. A chat is shown by a second object of the same class, owned by this one.
 */
#include "admin/accounts/account_inspection_model.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>

#include "admin/accounts/account_file_rules.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_texts.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

struct Answer {
  JSONValue reply;
};

}  // namespace

AccountInspectionModel::AccountInspectionModel(NativeAdminModel& model, const AdminTexts& texts, AdminAccount account,
                                               std::optional<NativeInsightRecord> chat, AccountFileService::Setup files,
                                               QObject* parent)
    : AdminScreenState(parent),
      model_(model),
      texts_(texts),
      account_(std::move(account)),
      chat_(std::move(chat)),
      fileSetup_(std::move(files)) {}

// The file service is a child of this object, so the QObject base deletes it after the members,
// jobs_ included, are gone.
AccountInspectionModel::~AccountInspectionModel() {
  // Leaving the view: the preview's address goes (and its local copy).
  if (files_ != nullptr) files_->closePreview();
}

// Reads only the const members account_ and chat_, which lets the property be CONSTANT and go
// without a change signal.
QString AccountInspectionModel::title() const {
  if (chat_) return toQString(inspectionText(chat_->data, "title"));
  return toQString(account_.name.empty() ? account_.email : account_.name);
}

QVariantList AccountInspectionModel::pages() const {
  QVariantList out;
  // A chat view shows the messages of one chat, so it has no pages to choose from; setPage refuses
  // there too.
  if (chat_) return out;
  const auto offered = offeredInspectionPages(capabilities_);
  for (const auto& page : inspectionPageTable()) {
    if (std::find(offered.begin(), offered.end(), page.page) == offered.end()) continue;
    out.push_back(QVariantMap{{"page", QString::fromLatin1(page.page)}, {"label", toQString(texts_.text(page.label))}});
  }
  return out;
}

void AccountInspectionModel::setPage(const QString& page) {
  const std::string next = page.toStdString();
  // A change asked for while a request runs is dropped, not queued: load would return at once, and
  // page_ would name a page whose records had not been requested.
  if (next == page_ || loading_ || chat_) return;
  const auto& table = inspectionPageTable();
  if (std::none_of(table.begin(), table.end(), [&](const InspectionPage& p) { return next == p.page; })) return;
  page_ = next;
  Q_EMIT changed();
  load(false);
}

QVariantList AccountInspectionModel::records() const {
  QVariantList out;
  // Sorts a copy; records_ keeps the order of arrival, to which further parts are appended.
  for (const auto& record : orderedInspectionRecords(records_, chat_.has_value())) {
    const JSONValue& data = record.data;
    QVariantMap row{{"id", toQString(record.id)},
                    {"title", toQString(inspectionText(data, "title"))},
                    {"createdAt", toQString(inspectionText(data, "createdAt"))},
                    {"prompt", toQString(inspectionText(data, "prompt"))},
                    {"response", toQString(inspectionText(data, "response"))},
                    {"name", toQString(inspectionText(data, "name"))},
                    {"contentType", toQString(inspectionText(data, "contentType"))},
                    {"tree", toQString(inspectionText(data, "tree"))}};
    const JSONValue* available = data.member("available");
    row["available"] = available != nullptr && available->isBool() && *available == JSONValue(true);
    const auto status = inspectionFileStatusKey(data);
    row["statusText"] = status ? toQString(texts_.text(*status)) : QString();
    // 3 completed of 12 gives "3 / 12"; a record without these fields gives "0 / 0".
    row["counts"] = QStringLiteral("%1 / %2").arg(inspectionNumber(data, "completed")).arg(inspectionNumber(data, "total"));
    QVariantList nodes;
    if (const JSONValue* list = data.member("nodes"); list != nullptr && list->isArray()) {
      for (const auto& node : *list->arrayValue()) {
        // A node that is not a map is left out, whereas inspectionRecords refuses a whole answer
        // for such an item.
        if (!node.isObject()) continue;
        nodes.push_back(QVariantMap{{"title", toQString(inspectionText(node, "title"))},
                                    {"done", inspectionText(node, "status") == "selected"},
                                    {"completedAt", toQString(inspectionText(node, "completedAt"))}});
      }
    }
    row["nodes"] = nodes;
    out.push_back(row);
  }
  return out;
}

QString AccountInspectionModel::deleteName() const {
  return pendingDelete_ ? toQString(inspectionText(pendingDelete_->data, "name")) : QString();
}

// The guard's exception ends in fail, which sets the error, clears loading_ and signals, so a
// caller that gets false has only to return.
bool AccountInspectionModel::stillAllowed() {
  try {
    model_.ensureAccess();
    return true;
  } catch (...) {
    fail(std::current_exception());
    return false;
  }
}

// Job callbacks compare generations before they come here, because loading_ may by then belong to
// a newer request.
void AccountInspectionModel::fail(std::exception_ptr error) {
  error_ = toQString(foundation::nativeErrorMessage(error));
  loading_ = false;
  Q_EMIT changed();
}

void AccountInspectionModel::prepare() {
  // If request 4 is running and a new one takes 5, the callbacks of 4 find that their number no
  // longer matches and return without using the answer.
  const int generation = ++generation_;
  // The job gets the admin model and copies of its arguments instead of this, so its thread reads
  // none of the view's fields while they change. The other requests below do the same.
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, account = account_](std::stop_token stop) {
        return Answer{model->inspectAccount(account, "describe", JSONValue::object(), stop)};
      },
      [this, generation](Answer answer) {
        if (generation != generation_) return;
        // The answer arrived: is the administrator still allowed to see it?
        if (!stillAllowed()) return;
        capabilities_ = std::move(answer.reply);
        // A repeated prepare replaces the file service. The old one closes its preview, which
        // removes the local copy, and is deleted only from the event loop, after changed() has
        // announced its successor.
        if (files_ != nullptr) {
          files_->closePreview();
          files_->deleteLater();
        }
        files_ = new AccountFileService(fileSetup_, this);
        // busy() and the files property depend on the service's state, so its changes are passed
        // on as changes of this screen.
        connect(files_, &AccountFileService::changed, this, &AccountInspectionModel::changed);
        Q_EMIT changed();
        load(false);
      },
      [this, generation](std::exception_ptr error) {
        if (generation != generation_) return;
        fail(error);
      });
}

// A first part empties the rows and the cursor before the request goes out, so the old page
// disappears at once; a further part keeps the rows and sends the cursor. Without a cursor a
// further part asks from the start again, and the merge leaves out the ids already held.
void AccountInspectionModel::load(bool more) {
  if (loading_) return;
  loading_ = true;
  error_.clear();
  JSONValue payload = JSONValue::object();
  if (!more) {
    records_.clear();
    cursor_.reset();
  } else if (cursor_) {
    payload["cursor"] = *cursor_;
  }
  std::string action = page_;
  // In a chat view the action is messages whatever page_ holds; page_ keeps its initial value
  // there because setPage refuses.
  if (chat_) {
    payload["chatId"] = chat_->id;
    action = "messages";
  }
  Q_EMIT changed();
  const int generation = ++generation_;
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, account = account_, action, payload](std::stop_token stop) {
        return Answer{model->inspectAccount(account, action, payload, stop)};
      },
      [this, generation, more](Answer answer) {
        if (generation != generation_) return;
        if (!stillAllowed()) return;
        try {
          // Throws before anything is changed, so after a malformed further part the held rows and
          // cursor_ are intact and loadMore can ask for the same part again.
          auto incoming = inspectionRecords(answer.reply);
          mergeInspectionRecords(records_, std::move(incoming), more);
          cursor_ = inspectionCursor(answer.reply);
        } catch (...) {
          fail(std::current_exception());
          return;
        }
        loading_ = false;
        Q_EMIT changed();
      },
      [this, generation](std::exception_ptr error) {
        if (generation != generation_) return;
        fail(error);
      });
}

// Works only from the chats page of an account view, so chat views do not nest. The new view gets
// its own copy of the record and does not depend on records_, which a reload here empties.
void AccountInspectionModel::openChat(const QString& id) {
  if (chat_ || page_ != "chats") return;
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [&](const NativeInsightRecord& r) { return r.id == id.toStdString(); });
  if (it == records_.end()) return;
  closeChat();
  chatView_ = new AccountInspectionModel(model_, texts_, account_, *it, fileSetup_, this);
  Q_EMIT chatViewChanged();
  chatView_->prepare();
}

// The pointer is cleared before the signal, so chatView() already gives null when the page reacts,
// while deleteLater keeps the old view alive until control is back in the event loop.
void AccountInspectionModel::closeChat() {
  if (!chatView_) return;
  chatView_->deleteLater();
  chatView_.clear();
  Q_EMIT chatViewChanged();
}

void AccountInspectionModel::askDeleteFile(const QString& id) {
  if (page_ != "files" || chat_) return;
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [&](const NativeInsightRecord& r) { return r.id == id.toStdString(); });
  if (it == records_.end()) return;
  // A copy, so that the question keeps its name and id even if the list is reloaded before the
  // answer.
  pendingDelete_ = *it;
  Q_EMIT changed();
}

void AccountInspectionModel::cancelDeleteFile() {
  if (!pendingDelete_) return;
  pendingDelete_.reset();
  Q_EMIT changed();
}

void AccountInspectionModel::confirmDeleteFile() {
  if (!pendingDelete_) return;
  // Taken out and cleared ahead of the loading_ check, so the question closes even when the
  // deletion is then dropped.
  const NativeInsightRecord record = *pendingDelete_;
  pendingDelete_.reset();
  Q_EMIT changed();
  // A deletion confirmed while another request runs is dropped.
  if (loading_) return;
  loading_ = true;
  error_.clear();
  Q_EMIT changed();
  const int generation = ++generation_;
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, account = account_, id = record.id](std::stop_token stop) {
        model->deleteAccountFile(account, id, stop);
        return true;
      },
      [this, generation, id = record.id](bool) {
        if (generation != generation_) return;
        // The list is not requested again: only the row with this id goes, and cursor_ stays, so
        // loadMore continues from the same place.
        std::erase_if(records_, [&](const NativeInsightRecord& r) { return r.id == id; });
        loading_ = false;
        Q_EMIT changed();
      },
      [this, generation](std::exception_ptr error) {
        if (generation != generation_) return;
        fail(error);
      });
}

// Works in two stages under one loading_ flag: a job asks the backend for the file's address, then
// the file service fetches it. The flag is cleared when the preview has ended, or at once if
// openPreview started nothing. The generation is compared at both points, so a late end does not
// clear the flag of a newer request.
void AccountInspectionModel::openFile(const QString& id) {
  if (files_ == nullptr || loading_ || files_->previewLoading() || page_ != "files" || chat_) return;
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [&](const NativeInsightRecord& r) { return r.id == id.toStdString(); });
  if (it == records_.end()) return;
  loading_ = true;
  Q_EMIT changed();
  const int generation = ++generation_;
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, account = account_, fileID = it->id](std::stop_token stop) {
        const JSONValue answer =
            model->inspectAccount(account, "file-url", JSONValue::object({{"fileId", fileID}}), stop);
        return inspectionFileAddress(answer);
      },
      [this, generation](InspectionFileAddress address) {
        if (generation != generation_) return;
        if (!stillAllowed()) return;
        // The file service decides which addresses it fetches; its own
        // failures show in its error.
        // The service is this view's own: its answers never outlive it.
        loadingWhilePreviewed(*files_, *this, loading_, [this, generation] { return generation == generation_; },
                              [&](std::function<void()> ended) {
                                // This lambda runs before loadingWhilePreviewed returns, so the
                                // address it captures by reference is still alive; openPreview
                                // then makes its own copies for the job.
                                files_->openPreview(QString::fromStdString(address.url),
                                                    QString::fromStdString(address.name), std::move(ended));
                              });
      },
      [this, generation](std::exception_ptr error) {
        if (generation != generation_) return;
        fail(error);
      });
}

void AccountInspectionModel::copyAccountID() {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(toQString(account_.id));
}

}  // namespace corvane::app::admin
