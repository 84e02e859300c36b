/*
 * Backs the invoicing screen by keeping the loaded subscription rows, the month's fetched billing
 * data and the user's selection, and by deriving from them what the view reads. Data arrives in
 * two steps: loadRows() fills the rows, then fetch() gets costs and invoices for those rows, and a
 * new row load or another month discards the billing data. Changes to an invoice or a subscription
 * first pass an ask step and a confirm step. After an update run the billing data is fetched
 * again, and after a status change the rows are reloaded. Getters compute their result on each
 * call, so a change of state must be followed by the matching signal.
 */
#include "admin/billing/invoice_admin_model.h"

#include <algorithm>
#include <utility>

#include <QVariantMap>

#include "admin/billing/billing_links.h"
#include "admin/billing/billing_operations.h"
#include "admin/model/admin_operation_frame.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/values/admin_values.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin::billing {
namespace {

}  // namespace

// The first row load starts right here with the default filters, so a view attached afterwards
// finds loading() already true.
InvoiceAdminModel::InvoiceAdminModel(AdminWorkspace& workspace, QObject* parent)
    : AdminSplitScreenState(parent), workspace_(workspace), model_(workspace.model()) {
  // The model's busy flag and messages, as the workspace tells them.
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &InvoiceAdminModel::stateChanged);
  loadRows();
}

InvoiceAdminModel::~InvoiceAdminModel() = default;

std::string InvoiceAdminModel::adminText(const std::string& key, const foundation::TextParams& params) const {
  return workspace_.texts().text(key, params);
}

// Each parameter is passed on as text through QVariant::toString(), so a value that has no text
// form becomes an empty string.
QString InvoiceAdminModel::text(const QString& key, const QVariantMap& params) const {
  foundation::TextParams values;
  for (auto it = params.begin(); it != params.end(); ++it) values[it.key().toStdString()] = it.value().toString().toStdString();
  return toQString(adminText(key.toStdString(), values));
}

// Covers the state and row signals only. Changes to the filters, the confirmations or the sheet
// need their own signal.
void InvoiceAdminModel::emitAll() {
  Q_EMIT stateChanged();
  Q_EMIT rowsChanged();
}

bool InvoiceAdminModel::busy() const { return model_.busy(); }

// processing_ is needed beside the model's busy flag: it stays set through the fetch that follows
// a run, when the run's own operations are already over.
bool InvoiceAdminModel::locked() const { return busy() || processing_; }

void InvoiceAdminModel::setActiveOnly(bool value) {
  // Without this check, writing back an unchanged value would reload the rows and lose both
  // selection and billing data.
  if (value == activeOnly_) return;
  activeOnly_ = value;
  Q_EMIT filtersChanged();
  loadRows();
}

void InvoiceAdminModel::setPreviousMonth(bool value) {
  if (value == previousMonth_) return;
  // The month is changed before dropFetch(), because that call can run a waiting callback and send
  // signals, whose receivers should already see the new month. The rows stay, since the load does
  // not depend on the month.
  previousMonth_ = value;
  // Another month: its data is fetched with the load button, and a fetch
  // of the month before is no longer wanted.
  dropFetch();
  data_.reset();
  selectedIDs_.clear();
  Q_EMIT filtersChanged();
  emitAll();
}

// The selection is left alone: a selected row that the search hides stays selected, does not count
// for an update, and counts again once the search shows it.
void InvoiceAdminModel::setSearch(const QString& text) {
  search_ = text.toStdString();
  Q_EMIT rowsChanged();
}

// Looks through all loaded rows, also those the search hides. The pointer leads into rows_ and
// lasts only until the next load replaces them, so what must outlive that is copied.
const NativeInsightRecord* InvoiceAdminModel::find(const std::string& id) const {
  const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const NativeInsightRecord& r) { return r.id == id; });
  return it == rows_.end() ? nullptr : &*it;
}

// Returns pointers into rows_, for use at once and not for keeping across a load.
std::vector<const NativeInsightRecord*> InvoiceAdminModel::filteredRows() const {
  std::vector<const NativeInsightRecord*> out;
  for (const auto& row : rows_)
    if (adminQueryMatches(search_, {insightDisplayName(row.id, row.data), textOf(row.data, "_nativeTenant")}))
      out.push_back(&row);
  return out;
}

std::vector<InvoiceAdminModel::Job> InvoiceAdminModel::updatableSelection() const {
  // Only the rows the search shows: a selected row filtered away is not
  // what the user confirms.
  std::vector<Job> jobs;
  const JSONValue* billing = data_ ? &*data_ : nullptr;
  for (const NativeInsightRecord* row : filteredRows()) {
    if (!selectedIDs_.contains(row->id)) continue;
    // A selected row that yields no payload is left out without a message. The job owns copies of
    // the id, row and payload, so it does not depend on rows_ later.
    if (auto payload = invoiceUpdateForRow(row->data, billing)) jobs.push_back({row->id, row->data, std::move(*payload)});
  }
  return jobs;
}

QString InvoiceAdminModel::rateLine() const {
  // Both a missing fetch and data without a rate give an empty line.
  if (!data_) return {};
  const auto rate = data_->number("usdToEurRate");
  if (!rate) return {};
  return toQString(adminText("SHARED.BILLING.EXCHANGE_RATE") + ": " + plainNumber(*rate));
}

QString InvoiceAdminModel::bulkLabel() const {
  // Counts the rows that would really be updated: with five selected, one hidden by the search and
  // one without a payload, the label says 3.
  return toQString(adminText("SHARED.BILLING.BULK_UPDATE_MESSAGE", {{"count", std::to_string(updatableSelection().size())}}));
}

QString InvoiceAdminModel::bulkBlocked() const {
  return updatableSelection().empty() ? toQString(adminText("SHARED.BILLING.NOTHING_SELECTED")) : QString();
}

QVariantList InvoiceAdminModel::rows() const {
  const JSONValue* billing = data_ ? &*data_ : nullptr;
  QVariantList out;
  for (const NativeInsightRecord* row : filteredRows()) {
    // A row without the flag counts as inactive here, which agrees with confirmStatusChange()
    // switching such a row to active.
    const bool active = row->data.flag("isActief") == true;
    QVariantMap item{{"id", toQString(row->id)},
                     {"name", toQString(insightDisplayName(row->id, row->data))},
                     {"tenant", toQString(textOf(row->data, "_nativeTenant"))},
                     {"activeValue", toQString(adminText(active ? "SHARED.BILLING.STATUS.ACTIVE" : "SHARED.BILLING.STATUS.INACTIVE"))},
                     {"statusAction", toQString(adminText(active ? "SHARED.BILLING.ACTIONS.SET_INACTIVE" : "SHARED.BILLING.ACTIONS.SET_ACTIVE"))},
                     {"hasCustomer", row->data.member("_nativeCustomerID") != nullptr},
                     {"selected", selectedIDs_.contains(row->id)}};
    // Stays an empty list when the row has no costs, so "costs" is present in each item.
    QVariantList costLines;
    if (const auto costs = costsForRow(row->data, billing))
      for (const auto provider : aiProviderKeys()) {
        const auto line = providerCostLine(*costs, provider);
        costLines.push_back(QVariantMap{{"text", toQString(line.text)}, {"failed", line.failed}});
      }
    item["costs"] = costLines;
    const auto invoice = invoiceForRow(row->data, billing);
    // The invoice keys below are added only when there is an invoice, so the view has to look at
    // hasInvoice before it reads them.
    item["hasInvoice"] = invoice.has_value();
    if (invoice) {
      item["invoiceHeadline"] = toQString(invoiceHeadline(*invoice));
      item["invoiceState"] = toQString(adminText("SHARED.BILLING.INVOICE_STATES." + invoiceStateSuffix(*invoice)));
      item["invoiceLinked"] = trustedInvoiceURL(textOf(*invoice, "url")).has_value();
      item["invoiceAmount"] = toQString(invoiceAmountLine(*invoice).value_or(""));
    }
    // Tells whether the row could be updated, whether or not it is selected.
    item["updatable"] = invoiceUpdateForRow(row->data, billing).has_value();
    out.push_back(item);
  }
  return out;
}

// --- loading

void InvoiceAdminModel::loadRows() {
  // Set before dropFetch(), whose signals and waiting callback then already find the screen
  // loading. The old rows stay visible until the answer replaces them, but without selection or
  // costs.
  loading_ = true;
  dropFetch();  // the costs of other rows than those coming
  data_.reset();
  selectedIDs_.clear();
  emitAll();
  NativeAdminModel* model = &model_;
  // Copied for the load, so a filter switched later does not alter a load under way; the switch
  // starts a newer one instead.
  const bool activeOnly = activeOnly_;
  startLatestLoad(
      jobs_, this, rowLoads_,
      [model, activeOnly](std::stop_token stop) { return loadSubscriptions(*model, activeOnly, stop); },
      [this](std::vector<NativeInsightRecord> rows) {
        rows_ = std::move(rows);
        error_.reset();
        loading_ = false;
        emitAll();
        Q_EMIT finished();
      },
      [this](std::exception_ptr failure) {
        // On failure the old rows go too, as they may belong to the other filter setting.
        rows_.clear();
        error_ = foundation::nativeErrorMessage(failure);
        loading_ = false;
        emitAll();
        Q_EMIT finished();
      });
}

void InvoiceAdminModel::loadBillingData() {
  // A second press while a fetch runs is ignored rather than restarting it; only internal callers
  // of fetch() overtake a running one.
  if (fetching_) return;
  fetch([this] { Q_EMIT finished(); });
}

void InvoiceAdminModel::fetch(std::function<void()> after) {
  // Must come before afterFetch_ is assigned: it runs the callback of the fetch being replaced,
  // which would otherwise be overwritten and never called.
  dropFetch();  // a fetch still running is overtaken by this one
  fetching_ = true;
  afterFetch_ = std::move(after);
  data_.reset();
  emitAll();
  NativeAdminModel* model = &model_;
  // The load works on copies of the rows and the month. It covers all loaded rows, also those the
  // search hides, so changing the search needs no new fetch.
  startLatestLoad(
      jobs_, this, costLoads_,
      [model, rows = rows_, month = previousMonth_](std::stop_token stop) {
        return loadTenantCosts(*model, rows, month, stop);
      },
      [this](JSONValue data) {
        data_ = std::move(data);
        error_.reset();
        endFetch();
      },
      [this](std::exception_ptr failure) {
        error_ = foundation::nativeErrorMessage(failure);
        endFetch();
      });
}

// The flag is cleared and the callback taken out of the member before it is called. A callback
// that starts another fetch can then store its own without this one running twice or wiping it.
void InvoiceAdminModel::endFetch() {
  fetching_ = false;
  const auto after = std::exchange(afterFetch_, nullptr);
  emitAll();
  if (after) after();
}

void InvoiceAdminModel::dropFetch() {
  costLoads_.drop();  // its answer, or its failure, changes nothing
  // The waiting callback runs for a dropped fetch too. After an update run it is what clears
  // processing_, so without it a change of month at that moment would leave the screen locked.
  if (fetching_) endFetch();
}

// --- selection and the invoice update run

void InvoiceAdminModel::toggleSelection(const QString& id) {
  if (locked()) return;
  const std::string key = id.toStdString();
  // erase() returns 0 when the id was not selected, and only then is it inserted.
  if (!selectedIDs_.erase(key)) selectedIDs_.insert(key);
  Q_EMIT rowsChanged();
}

void InvoiceAdminModel::askInvoiceUpdate() {
  // The same conditions are looked at again on confirming, since the question may stay open while
  // rows, search or selection change.
  if (locked() || updatableSelection().empty()) return;
  confirmInvoices_ = true;
  Q_EMIT confirmChanged();
}

void InvoiceAdminModel::askRowUpdate(const QString& id) {
  if (locked()) return;
  // Replaces the whole selection. If the row turns out to have nothing to update, it stays
  // selected but no question opens.
  selectedIDs_ = {id.toStdString()};
  Q_EMIT rowsChanged();
  askInvoiceUpdate();
}

void InvoiceAdminModel::cancelInvoiceUpdate() {
  confirmInvoices_ = false;
  Q_EMIT confirmChanged();
}

void InvoiceAdminModel::confirmInvoiceUpdate() {
  // The question is answered once: a second confirm finds the flag cleared and does nothing.
  if (!confirmInvoices_) return;
  confirmInvoices_ = false;
  Q_EMIT confirmChanged();
  // One run at a time; the screen is locked while one goes on.
  if (processing_) return;
  // Worked out anew instead of remembered from the question, so the run covers what is selected
  // and shown now.
  std::vector<Job> jobs = updatableSelection();
  if (jobs.empty()) {
    // The selection emptied (deselected, filtered away or read again)
    // after the question: nothing runs, and no success is told.
    notice_.reset();
    error_ = adminText("SHARED.BILLING.MESSAGES.NOTHING_SELECTED");
    emitAll();
    Q_EMIT finished();
    return;
  }
  // Taken before the jobs are moved into the run, because the partial count below needs it.
  const std::size_t total = jobs.size();
  processing_ = true;
  emitAll();
  // Each row in an operation frame of its own, so the model holds the last
  // row's outcome; a failed row never stops the run, and a row met while
  // another operation holds busy counts as failed.
  startFramedCounted(
      jobs_, this, model_, std::move(jobs),
      [month = previousMonth_](NativeAdminModel& model, const Job& job, std::stop_token stop) {
        updateInvoice(model, job.id, job.row, month, job.payload, stop);
      },
      [this, total](std::optional<std::size_t> completed) {
        const auto endRun = [this] {
          processing_ = false;
          emitAll();
          Q_EMIT finished();
        };
        // Without a count there is no result to tell: the run ends with no notice and no new
        // fetch, and the selection is kept.
        if (!completed) {
          endRun();
          return;
        }
        selectedIDs_.clear();
        const std::string succeeded = std::to_string(*completed);
        // With 5 jobs and 5 completed the success text is used. With 3 completed it is the partial
        // text, given success 3 and error 2.
        const std::string key = *completed == total ? "SHARED.BILLING.MESSAGES.BULK_UPDATE_SUCCESS"
                                                    : "SHARED.BILLING.MESSAGES.BULK_UPDATE_PARTIAL";
        notice_ = adminText(key, {{"count", succeeded}, {"success", succeeded},
                                  {"error", std::to_string(total - *completed)}});
        // Shows the notice and the cleared selection now, while processing_ is still set; the lock
        // is lifted only by endRun after the fetch.
        emitAll();
        // The invoices as the bookkeeping service now holds them; the run
        // ends with that fetch, however it ends (an answer, a failure, or
        // dropped for another month or other rows).
        fetch(endRun);
      },
      BatchMessages::lastItem);
}

// --- the active switch

QString InvoiceAdminModel::statusMessage() const {
  return pendingStatus_ ? toQString(insightDisplayName(pendingStatus_->id, pendingStatus_->data)) : QString();
}

void InvoiceAdminModel::askStatusChange(const QString& id) {
  if (locked()) return;
  const NativeInsightRecord* row = find(id.toStdString());
  if (row == nullptr) return;
  // Kept as a copy, because a reload may replace rows_ while the question is open.
  pendingStatus_ = *row;
  Q_EMIT confirmChanged();
}

void InvoiceAdminModel::cancelStatusChange() {
  pendingStatus_.reset();
  Q_EMIT confirmChanged();
}

void InvoiceAdminModel::confirmStatusChange() {
  if (!pendingStatus_) return;
  // Copied out before the reset, which destroys the stored record.
  const NativeInsightRecord row = *pendingStatus_;
  pendingStatus_.reset();
  Q_EMIT confirmChanged();
  const auto shown = row.data.flag("isActief");
  // The new value is the opposite of the one in the row that was asked about: true becomes false,
  // false becomes true, and a missing flag becomes true.
  const bool active = shown ? !*shown : true;
  // Claimed here: while another operation holds busy, nothing is written.
  const bool started = startFramed(
      jobs_, this, model_,
      [row, active](NativeAdminModel& model, std::stop_token stop) {
        writeSubscriptionActive(model, row.id, row.data, active, stop);
      },
      [this](bool changed) {
        // After a change finished() is left to the end of the row load, so listeners hear it when
        // the new rows are in place.
        if (changed) loadRows();
        else Q_EMIT finished();
      },
      model_.adminText("SHARED.BILLING.MESSAGES.SUBSCRIPTION_STATUS_CHANGED"));
  // When the operation could not start, its callback is not relied on, so the end is announced
  // here.
  if (!started) Q_EMIT finished();
}

// --- the billing entries sheet

QString InvoiceAdminModel::sheetTitle() const {
  return sheet_ ? toQString(insightDisplayName(sheet_->id, sheet_->data)) : QString();
}

QVariantList InvoiceAdminModel::sheetEntries() const {
  QVariantList out;
  for (const auto& entry : entries_) {
    QVariantList lines;
    for (const auto& line : billingEntryLines(entry.data)) {
      const auto view = billingLineView(line);
      lines.push_back(QStringList{toQString(view[0]), toQString(view[1]), toQString(view[2])});
    }
    out.push_back(QVariantMap{{"key", toQString(entry.id)},
                              {"title", toQString(billingEntryTitle(entry))},
                              {"lines", lines},
                              {"start", toQString(textOf(entry.data, "start_date"))},
                              {"end", toQString(textOf(entry.data, "end_date"))}});
  }
  return out;
}

void InvoiceAdminModel::openEntries(const QString& id) {
  const NativeInsightRecord* row = find(id.toStdString());
  // Entries belong to a customer, so a row without one opens no sheet.
  if (row == nullptr || row->data.member("_nativeCustomerID") == nullptr) return;
  sheet_ = *row;
  entries_.clear();
  sheetError_.reset();
  loadEntries();
}

void InvoiceAdminModel::retryEntries() {
  // Needs an open sheet, because loadEntries() reads the stored row, and does not start a second
  // load beside a running one.
  if (!sheet_ || sheetLoading_) return;
  loadEntries();
}

void InvoiceAdminModel::closeEntries() {
  // Dropping comes first; as the dropped load no longer resets sheetLoading_, that is done by hand
  // below.
  sheetLoads_.drop();  // an answer still on its way changes nothing
  sheet_.reset();
  entries_.clear();
  sheetLoading_ = false;
  sheetError_.reset();
  Q_EMIT sheetChanged();
}

void InvoiceAdminModel::loadEntries() {
  sheetLoading_ = true;  // an earlier failure stays shown until this ends
  Q_EMIT sheetChanged();
  NativeAdminModel* model = &model_;
  startLatestLoad(
      jobs_, this, sheetLoads_,
      [model, row = *sheet_](std::stop_token stop) { return loadBillingEntries(*model, row.id, row.data, stop); },
      [this](std::vector<BillingEntry> entries) {
        entries_ = std::move(entries);
        sheetError_.reset();
        sheetLoading_ = false;
        Q_EMIT sheetChanged();
      },
      [this](std::exception_ptr failure) {
        sheetError_ = foundation::nativeErrorMessage(failure);
        sheetLoading_ = false;
        Q_EMIT sheetChanged();
      });
}

// --- links

std::optional<JSONValue> InvoiceAdminModel::shownInvoice(const std::string& id) const {
  const NativeInsightRecord* row = find(id);
  if (row == nullptr) return std::nullopt;
  // Without fetched data a null pointer is passed on, the same way rows() does it, so both look at
  // the same invoice.
  return invoiceForRow(row->data, data_ ? &*data_ : nullptr);
}

std::optional<std::string> InvoiceAdminModel::invoiceAddress(const std::string& id) const {
  const auto invoice = shownInvoice(id);
  if (!invoice) return std::nullopt;
  return trustedInvoiceURL(textOf(*invoice, "url"));
}

bool InvoiceAdminModel::openInvoice(const QString& id, QObject* from) {
  // A row without an invoice returns false silently, while a refused address also sets the error.
  // True means that the question was put, not that the link was opened.
  const auto invoice = shownInvoice(id.toStdString());
  if (!invoice) return false;
  // The address comes from the bookkeeping service: asked about, never
  // opened at once, and refused unless it is one of the service's own.
  if (askBookkeepingLink(textOf(*invoice, "url"), from)) return true;
  error_ = adminText(kLinkRefusedKey);
  Q_EMIT stateChanged();
  return false;
}

}  // namespace corvane::app::admin::billing
