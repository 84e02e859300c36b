/*
 * Reads and changes a tenant's invoice processing through one service function and turns the
 * answers into lists and flags for the screen. Each request is put together from the members
 * before its job starts; the job works on captured copies and the admin model, and a callback
 * stores the reply and emits the signal. The bootstrap load comes first, because its environment
 * and capabilities decide whether the queue may be read, an administration created or a review
 * offered. Queue and detail reads are counted, so an overtaken answer is dropped, and reviews and
 * artifact fetches compare the detail's count themselves before they touch the sheet.
 */
#include "admin/billing/invoice_processing_model.h"

#include <algorithm>

#include <QSaveFile>
#include <QUrl>
#include <QVariantMap>

#include "admin/billing/billing_records.h"
#include "admin/billing/invoice_processing.h"
#include "admin/model/admin_operation_frame.h"
#include "admin/model/admin_types.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin::billing {
namespace {

// One call of the service for the model's tenant.
JSONValue callService(NativeAdminModel& model, const JSONValue& data, std::stop_token stop) {
  return model.services().call(std::string(kInvoiceProcessingFunction), data, std::nullopt, stop);
}

// A read: the call inside the access guard.
JSONValue readService(NativeAdminModel& model, const JSONValue& data, std::stop_token stop) {
  return runGuarded(model, [&] { return callService(model, data, stop); });
}

// A change: the call in the operation frame, its failure (another
// operation holding busy too) for the screen's own place.
JSONValue changeService(NativeAdminModel& model, const JSONValue& data, std::stop_token stop) {
  return runHeld(model, [&] { return callService(model, data, stop); });
}

// What the bootstrap job hands to its callback in one piece. The failure of the second request
// travels as data instead of being thrown, so the environment and capabilities of the first still
// arrive. The list stays unset both when that request failed and when it was not made.
struct Loaded {
  JSONValue environment = JSONValue::object();
  JSONValue capabilities = JSONValue::object();
  std::optional<std::vector<JSONValue>> administrations;
  std::exception_ptr failure;  // of the administrations request
};

}  // namespace

// Starts the first load at once, so the model is already loading when the screen binds to it.
InvoiceProcessingModel::InvoiceProcessingModel(AdminWorkspace& workspace, QObject* parent)
    : AdminScreenState(parent), workspace_(workspace), model_(workspace.model()) {
  // The model's busy flag, as the workspace tells it.
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &InvoiceProcessingModel::changed);
  load();
}

InvoiceProcessingModel::~InvoiceProcessingModel() = default;

std::string InvoiceProcessingModel::t(const std::string& key) const { return workspace_.texts().text(key); }
QString InvoiceProcessingModel::text(const QString& key) const { return toQString(t(key.toStdString())); }
std::string InvoiceProcessingModel::failureText(std::exception_ptr error) const { return t(invoiceErrorKey(error)); }

// loading_ covers the bootstrap load only; queue and detail reads do not set it.
bool InvoiceProcessingModel::busy() const { return loading_ || model_.busy(); }

// False until a bootstrap reply is in, so before that loadWork returns at once and canCreate
// refuses the editor.
bool InvoiceProcessingModel::enabled() const { return environment_ && environment_->flag("enabled") == true; }
bool InvoiceProcessingModel::canCreate() const { return enabled() && hasCapability(capabilities_, "create"); }

void InvoiceProcessingModel::setTab(const QString& tab) {
  // Choosing the open tab again ends here, so it does not read the queue a second time.
  if (tab.toStdString() == tab_) return;
  tab_ = tab.toStdString();
  Q_EMIT changed();
  if (tab_ == "work") loadWork();  // the queue is read each time its tab is shown
}

// Takes a value from states(), where the first entry is empty and means all work. The new filter
// is announced before its rows arrive; until then work() still gives the rows of the old one.
void InvoiceProcessingModel::setState(const QString& state) {
  if (state.toStdString() == state_) return;
  state_ = state.toStdString();
  Q_EMIT changed();
  loadWork();
}

// --- loads

void InvoiceProcessingModel::load() {
  // Only the flag and the failure text are reset. The environment, capabilities and list of an
  // earlier load stay in place, so the reload after a save does not blank the screen.
  loading_ = true;
  failure_.reset();
  Q_EMIT changed();
  NativeAdminModel* model = &model_;
  // Read once here, so both requests of the job go to the same tenant.
  const std::string tenant = model_.tenantKey();
  jobs_.run(
      this,
      [model, tenant](std::stop_token stop) {
        Loaded loaded;
        const JSONValue reply = readService(*model, invoiceRequest("bootstrap", tenant), stop);
        if (const JSONValue* environment = reply.member("environment"); environment && environment->isObject())
          loaded.environment = *environment;
        loaded.capabilities = invoiceCapabilities(reply.member("capabilities"));
        // The list is requested only when the first reply both enables the feature and grants
        // read.
        if (loaded.environment.flag("enabled") == true && hasCapability(loaded.capabilities, "read")) {
          try {
            loaded.administrations = invoiceMapList(readService(*model, invoiceRequest("administrations", tenant), stop));
          } catch (...) {
            // Kept as a value: a throw from here would end in the error callback and lose the
            // environment just read.
            loaded.failure = std::current_exception();
          }
        }
        return loaded;
      },
      [this](Loaded loaded) {
        environment_ = std::move(loaded.environment);
        capabilities_ = std::move(loaded.capabilities);
        // After a failed administrations request the earlier list is kept and shown next to the
        // failure text.
        if (loaded.administrations) administrations_ = std::move(*loaded.administrations);
        if (loaded.failure) failure_ = failureText(loaded.failure);
        loading_ = false;
        Q_EMIT changed();
        Q_EMIT finished();
      },
      [this](std::exception_ptr error) {
        failure_ = failureText(error);
        // An empty object marks the first load as answered: hasEnvironment turns true while
        // enabled stays false. An environment from an earlier load is not overwritten.
        if (!environment_) environment_ = JSONValue::object();
        loading_ = false;
        Q_EMIT changed();
        Q_EMIT finished();
      });
}

// Reads the queue for the current filter, and does nothing while the feature is not enabled. A
// failure sets the screen's error text and leaves the rows already shown.
void InvoiceProcessingModel::loadWork() {
  if (!enabled()) return;
  NativeAdminModel* model = &model_;
  // The filter is copied into the request here, so a later setState cannot change a read under
  // way; it starts a newer one instead.
  const JSONValue data = invoiceRequest("workItems", model_.tenantKey(), JSONValue::object({{"state", state_}}));
  // A newer filter's answer wins.
  startLatestLoad(
      jobs_, this, workLoads_,
      [model, data](std::stop_token stop) { return invoiceMapList(readService(*model, data, stop)); },
      [this](std::vector<JSONValue> work) {
        work_ = std::move(work);
        Q_EMIT changed();
        Q_EMIT finished();
      },
      [this](std::exception_ptr error) {
        failure_ = failureText(error);
        Q_EMIT changed();
        Q_EMIT finished();
      });
}

QVariantList InvoiceProcessingModel::administrations() const {
  QVariantList out;
  int index = 0;
  // The index is the record's position in administrations_. A record without a true active flag is
  // shown as inactive.
  for (const auto& record : administrations_)
    out.push_back(QVariantMap{{"index", index++},
                              {"name", toQString(textOf(record, "name"))},
                              {"mailbox", toQString(textOf(record, "mailboxId"))},
                              {"destination", toQString(textOf(record, "destination"))},
                              {"active", toQString(t(record.flag("active") == true ? "INVOICE.ACTIVE" : "INVOICE.INACTIVE"))}});
  return out;
}

// The property is declared CONSTANT, so a binding does not ask again and keeps the labels it got
// first.
QVariantList InvoiceProcessingModel::states() const {
  QVariantList out{QVariantMap{{"value", QString()}, {"label", toQString(t("INVOICE.WORK_ALL"))}}};
  for (const auto state : kInvoiceWorkStates)
    out.push_back(QVariantMap{{"value", toQString(std::string(state))}, {"label", toQString(t("INVOICE.WORK_STATE_" + std::string(state)))}});
  return out;
}

QVariantList InvoiceProcessingModel::work() const {
  QVariantList out;
  for (const auto& item : work_) {
    // The same key function as in openDetail. The ids handed to the screen come back through
    // clickWork into selection_, so the two must stay in step or selected rows are no longer
    // recognised.
    const std::string id = workRowID(item);
    out.push_back(QVariantMap{{"id", toQString(id)},
                              {"subject", toQString(textOf(item, "subject"))},
                              {"sender", toQString(textOf(item, "sender"))},
                              {"administration", toQString(textOf(item, "administrationId"))},
                              {"state", toQString(t("INVOICE.WORK_STATE_" + textOf(item, "state")))},
                              {"delivery", toQString(t("INVOICE.WORK_DELIVERY_" + textOf(item, "delivery")))},
                              {"selected", selection_.contains(id)}});
  }
  return out;
}

// With a and b selected, a toggling click on b leaves a, a toggling click on c gives a, b and c,
// and a plain click on c leaves c alone. erase returns how many keys it removed, so zero means the
// row was not selected and gets added.
void InvoiceProcessingModel::clickWork(const QString& id, bool toggle) {
  const std::string key = id.toStdString();
  if (!toggle) selection_ = {key};
  else if (!selection_.erase(key)) selection_.insert(key);
  Q_EMIT changed();
}

// With the queue a, b, c and b and c selected, a double click on c opens b, the first of the
// selection in queue order; a double click on a opens a and leaves the selection alone. When no
// row of the queue matches, the sheet stays as it was.
void InvoiceProcessingModel::openDetail(const QString& id) {
  const std::string clicked = id.toStdString();
  const std::set<std::string> concerned = selection_.contains(clicked) ? selection_ : std::set<std::string>{clicked};
  const auto it = std::find_if(work_.begin(), work_.end(),
                               [&](const JSONValue& item) { return concerned.contains(workRowID(item)); });
  if (it == work_.end()) return;
  // A copy of the row, so a queue read that replaces work_ does not change the open sheet.
  detailRow_ = *it;
  detail_ = JSONValue::object();
  reason_.clear();
  // Needed here because a review started for the previous item no longer clears the flag once its
  // count is out of date; without this the new sheet would stay locked.
  reviewBusy_ = false;
  detailFailure_.reset();
  pendingBytes_.reset();
  pendingName_.clear();
  Q_EMIT detailChanged();
  loadDetail();
}

// An unset detailRow_ is what closed means: detailOpen turns false, and callbacks that still
// arrive test it before they write. The reason, the failure and the busy flag are left for
// openDetail to reset.
void InvoiceProcessingModel::closeDetail() {
  details_.drop();
  detailRow_.reset();
  pendingBytes_.reset();
  pendingName_.clear();
  Q_EMIT detailChanged();
}

// --- the work detail

void InvoiceProcessingModel::loadDetail() {
  NativeAdminModel* model = &model_;
  // detailRow_ must be set here; openDetail fills it just before the call.
  const JSONValue reference = workReference(*detailRow_);
  const JSONValue data = invoiceRequest("workDetail", model_.tenantKey(), JSONValue::object(), &reference);
  startLatestLoad(
      jobs_, this, details_, [model, data](std::stop_token stop) { return readService(*model, data, stop); },
      [this](JSONValue reply) {
        if (!detailRow_) return;
        // A reply that is not an object is replaced by the queue row, so the getters that read
        // detail_ still have the row's fields to work with.
        detail_ = reply.isObject() ? std::move(reply) : *detailRow_;
        Q_EMIT detailChanged();
        Q_EMIT finished();
      },
      [this](std::exception_ptr error) {
        // The sheet was closed while the read ran, so there is nothing to show the failure on.
        if (!detailRow_) return;
        detail_ = *detailRow_;
        detailFailure_ = failureText(error);
        Q_EMIT detailChanged();
        Q_EMIT finished();
      });
}

QString InvoiceProcessingModel::detailTitle() const { return detailRow_ ? toQString(textOf(*detailRow_, "subject")) : QString(); }

// The reason may be a text key or plain words; only a key is looked up, the rest is shown as
// received.
QString InvoiceProcessingModel::detailReason() const {
  const std::string reason = textOf(detail_, "reason");
  return toQString(isInvoiceTextKey(reason) ? t(reason) : reason);
}

// A single entry that is not a string empties the whole list: two texts with a number between them
// give no warnings at all, not two.
QStringList InvoiceProcessingModel::warnings() const {
  QStringList out;
  const auto* list = detail_.member("warnings");
  if (list == nullptr || !list->isArray()) return out;
  for (const auto& warning : *list->arrayValue()) {
    if (!warning.isString()) return {};  // not a list of texts: none
    out.push_back(toQString(*warning.stringValue()));
  }
  return out;
}

// The positions in this list are the indexes fetchArtifact takes. Both go through invoiceMapList
// on the same member, so a filter or sort added to one has to be added to the other.
QStringList InvoiceProcessingModel::artifacts() const {
  QStringList out;
  for (const auto& artifact : invoiceMapList(detail_.member("artifacts") ? *detail_.member("artifacts") : JSONValue()))
    out.push_back(toQString(textOf(artifact, "name")));
  return out;
}

QStringList InvoiceProcessingModel::history() const {
  QStringList out;
  for (const auto& entry : invoiceMapList(detail_.member("history") ? *detail_.member("history") : JSONValue()))
    out.push_back(toQString(workHistoryLine(entry)));
  return out;
}

// The only one of these three that looks at the update capability. deliveryOpen and approveAllowed
// pass true in its place and answer for the item alone, so review has to check this one as well.
bool InvoiceProcessingModel::reviewShown() const {
  return detailRow_ && reviewOffer(detail_, *detailRow_, hasCapability(capabilities_, "update")).shown;
}
bool InvoiceProcessingModel::deliveryOpen() const {
  return detailRow_ && reviewOffer(detail_, *detailRow_, true).approveOffered;
}
bool InvoiceProcessingModel::approveAllowed() const {
  return detailRow_ && reviewOffer(detail_, *detailRow_, true).approveAllowed;
}

void InvoiceProcessingModel::setReason(const QString& reason) {
  reason_ = reason.toStdString();
  Q_EMIT detailChanged();
}
bool InvoiceProcessingModel::reasonGiven() const { return reviewReasonGiven(reason_); }

// Repeats the conditions the screen's buttons depend on, so a call that comes too late or with an
// unknown word is ignored without a message.
void InvoiceProcessingModel::review(const QString& decision) {
  const std::string choice = decision.toStdString();
  const bool known = choice == "approve" || choice == "retry" || choice == "reject" || choice == "dryRun";
  // Dropped while another administration operation runs.
  if (!detailRow_ || reviewBusy_ || model_.busy() || !known || !reviewShown() || !reasonGiven()) return;
  // A dry run needs no open delivery. Retry and reject do, and approve needs its own allowance on
  // top.
  if (choice != "dryRun" && !deliveryOpen()) return;
  if (choice == "approve" && !approveAllowed()) return;
  // Set before the job starts, so a second click is stopped by the check above.
  reviewBusy_ = true;
  Q_EMIT detailChanged();
  // The count of the detail now on screen. Opening another item moves it on, which tells the
  // callbacks below that their sheet is gone.
  const int shown = details_.latest();
  NativeAdminModel* model = &model_;
  const JSONValue reference = workReference(*detailRow_);
  // The version is that of the detail on screen at this moment, and the reason is sent as typed.
  const JSONValue data = invoiceRequest(
      "reviewWork", model_.tenantKey(),
      JSONValue::object({{"decision", choice}, {"reason", reason_}, {"expectedVersion", workExpectedVersion(detail_)}}),
      &reference);
  jobs_.run(
      this, [model, data](std::stop_token stop) { return changeService(*model, data, stop); },
      [this, shown](JSONValue reply) {
        if (details_.current(shown) && detailRow_) {
          // A reply that is not an object leaves the detail as shown. The reason is cleared in
          // either case, so the next decision needs a new one.
          if (reply.isObject()) detail_ = std::move(reply);
          reason_.clear();
          detailFailure_.reset();
          reviewBusy_ = false;
          Q_EMIT detailChanged();
        }
        loadWork();  // the queue follows the review, also after the sheet closed
        Q_EMIT finished();
      },
      [this, shown](std::exception_ptr error) {
        // The reason stays after a failure, so the same decision can be sent again without
        // retyping.
        if (details_.current(shown) && detailRow_) {
          detailFailure_ = failureText(error);
          reviewBusy_ = false;
          Q_EMIT detailChanged();
        }
        Q_EMIT finished();
      });
}

void InvoiceProcessingModel::fetchArtifact(int index) {
  if (!detailRow_) return;
  // The list is built again from the current detail_, so an index from an older detail is measured
  // against the new one and ignored when out of range.
  const auto list = invoiceMapList(detail_.member("artifacts") ? *detail_.member("artifacts") : JSONValue());
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
  const std::string requested = textOf(list[static_cast<std::size_t>(index)], "name");
  const int shown = details_.latest();
  NativeAdminModel* model = &model_;
  const JSONValue reference = workReference(*detailRow_);
  const JSONValue data =
      invoiceRequest("workArtifact", model_.tenantKey(), JSONValue::object({{"name", requested}}), &reference);
  jobs_.run(
      this,
      [model, data, requested](std::stop_token stop) {
        const JSONValue reply = readService(*model, data, stop);
        auto bytes = artifactBytes(reply);
        // Thrown inside the job, this reaches the error callback like a failed call, so a reply
        // without a file is shown on the sheet too.
        if (!bytes) throw unavailable("the artifact reply carries no file");
        return std::make_pair(reply.string("name").value_or(requested), std::move(*bytes));
      },
      [this, shown](std::pair<std::string, std::string> file) {
        if (!details_.current(shown) || !detailRow_) return;
        // The requested name already stands in for a missing one; this covers a name that is
        // present but empty. pendingArtifact shows the screen only the name, so an empty one would
        // look as if no file were waiting.
        pendingName_ = file.first.empty() ? std::string("document") : file.first;
        pendingBytes_ = std::move(file.second);
        Q_EMIT detailChanged();
        Q_EMIT finished();
      },
      [this, shown](std::exception_ptr error) {
        if (!details_.current(shown) || !detailRow_) return;
        detailFailure_ = failureText(error);
        Q_EMIT detailChanged();
        Q_EMIT finished();
      });
}

void InvoiceProcessingModel::saveArtifact(const QString& fileUrl) {
  if (!pendingBytes_) return;
  const QUrl url(fileUrl);
  const QString path = url.isLocalFile() ? url.toLocalFile() : fileUrl;
  QSaveFile file(path);  // written whole or not at all
  // The chain stops at the first failure, so commit runs only after all bytes were taken. Without
  // commit an existing file at the path keeps its old content.
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(pendingBytes_->data(), static_cast<qint64>(pendingBytes_->size())) ==
                           static_cast<qint64>(pendingBytes_->size()) &&
                       file.commit();
  if (!written) detailFailure_ = t("INVOICE.ERROR");
  // The bytes are released after a failed write too, so another try starts with fetchArtifact.
  pendingBytes_.reset();
  pendingName_.clear();
  Q_EMIT detailChanged();
}

void InvoiceProcessingModel::discardArtifact() {
  // Emits nothing when saveArtifact has already cleared both.
  if (!pendingBytes_ && pendingName_.empty()) return;
  pendingBytes_.reset();
  pendingName_.clear();
  Q_EMIT detailChanged();
}

// --- the administration editor

void InvoiceProcessingModel::openEditor() {
  // Starts from blank fields each time, so what was typed in an editor closed earlier does not
  // return.
  if (!canCreate() || busy()) return;
  editorOpen_ = true;
  editorID_.clear();
  editorName_.clear();
  editorMailbox_.clear();
  editorDestination_.clear();
  editorActive_ = true;
  editorBusy_ = false;
  editorFailure_.reset();
  Q_EMIT editorChanged();
}

QString InvoiceProcessingModel::editorTitle() const { return editorName_.empty() ? toQString(t("INVOICE.NEW")) : toQString(editorName_); }
void InvoiceProcessingModel::setEditorID(const QString& v) { editorID_ = v.toStdString(); Q_EMIT editorChanged(); }
void InvoiceProcessingModel::setEditorName(const QString& v) { editorName_ = v.toStdString(); Q_EMIT editorChanged(); }
void InvoiceProcessingModel::setEditorMailbox(const QString& v) { editorMailbox_ = v.toStdString(); Q_EMIT editorChanged(); }
void InvoiceProcessingModel::setEditorDestination(const QString& v) {
  editorDestination_ = v.toStdString();
  Q_EMIT editorChanged();
}
void InvoiceProcessingModel::setEditorActive(bool v) { editorActive_ = v; Q_EMIT editorChanged(); }

// False during a save, which also keeps saveEditor from sending the same record twice.
bool InvoiceProcessingModel::editorCanSave() const {
  return !editorBusy_ && administrationCanSave(editorID_, editorName_, editorMailbox_, editorDestination_);
}

void InvoiceProcessingModel::saveEditor() {
  // Dropped while another administration operation runs.
  if (!editorOpen_ || !editorCanSave() || model_.busy()) return;
  editorBusy_ = true;
  Q_EMIT editorChanged();
  NativeAdminModel* model = &model_;
  // The fields are copied into the request here, so typing during the save does not alter what is
  // sent. The editor makes new records only, and the version it sends is fixed.
  const JSONValue data = invoiceRequest(
      "saveAdministration", model_.tenantKey(),
      JSONValue::object({{"config", newInvoiceAdministration(editorID_, editorName_, editorActive_, editorMailbox_,
                                                             editorDestination_)},
                         {"expectedVersion", 0}}));
  jobs_.run(
      this, [model, data](std::stop_token stop) { return changeService(*model, data, stop); },
      [this](JSONValue) {
        editorOpen_ = false;
        editorBusy_ = false;
        Q_EMIT editorChanged();
        // finished is not emitted here but by this load when it ends, so whoever waits for it
        // finds the new list in place.
        load();  // the administrations as saved
      },
      [this](std::exception_ptr error) {
        editorFailure_ = failureText(error);  // what was typed stays
        editorBusy_ = false;
        Q_EMIT editorChanged();
        Q_EMIT finished();
      });
}

// Does not stop a save under way; when that succeeds the administrations are still read again.
void InvoiceProcessingModel::closeEditor() {
  editorOpen_ = false;
  Q_EMIT editorChanged();
}

}  // namespace corvane::app::admin::billing
