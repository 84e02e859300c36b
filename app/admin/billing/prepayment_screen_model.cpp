/*
 * Loads the prepayment overview of one environment as a single JSON value and works out the
 * screen's texts, amounts and rows from it on each call. With super access the tenants are read
 * first for a picker, and a choice there starts a new load; otherwise the overview is loaded
 * straight away. A load first empties the old overview, and the getters then read an empty object.
 * The invoice lines pass through one search filter, and its result also defines the indexes by
 * which an invoice is opened.
 */
#include "admin/billing/prepayment_screen_model.h"

#include <QLocale>
#include <QVariantMap>

#include "admin/billing/billing_links.h"
#include "admin/billing/billing_operations.h"
#include "admin/billing/billing_records.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/usage/usage_operations.h"
#include "admin/values/admin_text.h"
#include "admin/values/admin_values.h"
#include "corvane/foundation/file_failure.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin::billing {
namespace {

// Two decimals with the euro sign, grouped as the interface locale does: 1234.5 has the digits
// 1,234.50 in English and 1.234,50 in Dutch.
QString euros(double amount) { return interfaceLocale().toCurrencyString(amount, QStringLiteral("\u20ac"), 2); }

}  // namespace

// Loads nothing by itself; the first read starts with appear.
PrepaymentScreenModel::PrepaymentScreenModel(AdminWorkspace& workspace, QObject* parent)
    : AdminSplitScreenState(parent), workspace_(workspace), model_(workspace.model()) {}

PrepaymentScreenModel::~PrepaymentScreenModel() = default;

std::string PrepaymentScreenModel::text(const std::string& key) const { return workspace_.texts().text(key); }

// Gives a reference, to data_ or to a shared empty object, so callers need no check for a missing
// overview. Do not keep it across a load, which resets data_.
const JSONValue& PrepaymentScreenModel::overview() const {
  static const JSONValue empty = JSONValue::object();
  return data_ ? *data_ : empty;
}

// Also false when the tenants could not be read, since the list is then still empty.
bool PrepaymentScreenModel::showsPicker() const { return hasSuperAccess(model_) && !tenants_.empty(); }

QVariantList PrepaymentScreenModel::environments() const {
  // The first entry has an empty value and stands for no choice; load then passes no tenant at
  // all.
  QVariantList out{QVariantMap{{"value", QString()}, {"label", toQString(text("API_PREPAYMENT.ENVIRONMENT"))}}};
  for (const auto& tenant : tenants_)
    out.push_back(QVariantMap{{"value", toQString(tenant.id)}, {"label", toQString(insightDisplayName(tenant.id, tenant.data))}});
  return out;
}

void PrepaymentScreenModel::setSelected(const QString& key) {
  if (key.toStdString() == selected_) return;
  selected_ = key.toStdString();
  Q_EMIT selectedChanged();
  load();
}

// With super access the overview waits for the tenants, so the two reads run one after the other.
// A failure of the first does not hold back the second.
void PrepaymentScreenModel::appear() {
  if (!hasSuperAccess(model_)) {
    load();
    return;
  }
  NativeAdminModel* model = &model_;
  jobs_.run(
      this, [model](std::stop_token stop) { return loadTenantScopes(*model, stop); },
      [this](std::vector<NativeInsightRecord> tenants) {
        tenants_ = std::move(tenants);
        Q_EMIT tenantsChanged();
        load();
      },
      [this](std::exception_ptr failure) {
        // load does not clear this text when it starts, so it stays visible until an overview
        // arrives.
        error_ = foundation::nativeErrorMessage(failure);
        Q_EMIT stateChanged();
        load();
      });
}

void PrepaymentScreenModel::load() {
  loading_ = true;
  // Dropped before the read, so the figures of the previous environment are not shown under the
  // new selection. The lines come from data_ as well, hence both signals.
  data_.reset();
  Q_EMIT stateChanged();
  Q_EMIT linesChanged();
  const std::string requested = selected_;
  NativeAdminModel* model = &model_;
  startLatestLoad(
      jobs_, this, loads_,
      [model, requested](std::stop_token stop) {
        // A copy of the selection from the start of the load; a later choice starts its own load,
        // and the latest one counts.
        return loadPrepaymentOverview(*model, requested.empty() ? std::nullopt : std::optional(requested), stop);
      },
      [this](JSONValue overview) {
        data_ = std::move(overview);
        error_.reset();
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT linesChanged();
        Q_EMIT finished(true);
      },
      [this](std::exception_ptr failure) {
        // The overview was already emptied at the start, so the lines have not changed since and
        // need no signal.
        error_ = foundation::nativeErrorMessage(failure);
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT finished(false);
      });
}

QString PrepaymentScreenModel::title() const { return toQString(prepaymentTitle(overview())); }
bool PrepaymentScreenModel::linked() const { return overview().flag("linked") == true; }
QString PrepaymentScreenModel::reason() const {
  return toQString(text("API_PREPAYMENT.REASONS." + prepaymentReasonSuffix(overview())));
}
QString PrepaymentScreenModel::balance() const { return euros(overview().number("balance").value_or(0)); }
// A missing balance is not negative, which agrees with balance() showing it as zero.
bool PrepaymentScreenModel::negative() const {
  const auto value = overview().number("balance");
  return value && *value < 0;
}
QString PrepaymentScreenModel::ledgerLine() const {
  return toQString(text("API_PREPAYMENT.LEDGER_CODE") + ": " + textOf(overview(), "ledgerCode"));
}
QString PrepaymentScreenModel::customerLine() const {
  const JSONValue* customer = overview().member("klant");
  // When the customer is missing or not an object, the label is shown with nothing after it.
  const std::string number = customer != nullptr && customer->isObject() ? textOf(*customer, "customerId") : "";
  return toQString(text("API_PREPAYMENT.CUSTOMER_NUMBER") + ": " + number);
}

QVariantList PrepaymentScreenModel::details() const {
  QVariantList out;
  for (const auto& row : subscriptionDetailRows(overview())) {
    // No value gives the text for not set, a text key is looked up, and anything else is shown as
    // received.
    std::string value = !row.value ? text("API_PREPAYMENT.NOT_SET") : row.valueIsTextKey ? text(*row.value) : *row.value;
    out.push_back(QVariantMap{{"key", toQString(row.key)},
                              {"label", toQString(text("API_PREPAYMENT.CUSTOM_FIELDS." + row.key))},
                              {"value", toQString(value)}});
  }
  return out;
}

QString PrepaymentScreenModel::largeSchoolCount() const {
  const auto count = overview().number("largeSchoolCount");
  // A dash keeps an unknown count apart from a count of zero.
  return count ? toQString(plainNumber(*count)) : QStringLiteral("\u2014");
}

QStringList PrepaymentScreenModel::discounts() const {
  QStringList out;
  for (const auto& discount : mapsUnder(overview(), "discounts")) out.push_back(toQString(discountLine(discount)));
  return out;
}

void PrepaymentScreenModel::setSearch(const QString& text) {
  search_ = text.toStdString();  // filters the invoice lines only; never a load
  Q_EMIT linesChanged();
}

// The one place where the search is applied. lines() and shownLine() both use it, so a row's index
// means the same line in each as long as the search and the overview stay the same.
std::vector<JSONValue> PrepaymentScreenModel::shownLines() const {
  std::vector<JSONValue> out;
  for (const auto& line : mapsUnder(overview(), "lines"))
    if (adminQueryMatches(search_, {textOf(line, "description"), textOf(line, "invoiceNumber"), textOf(line, "invoiceDate")}))
      out.push_back(line);
  return out;
}

QVariantList PrepaymentScreenModel::lines() const {
  QVariantList out;
  int index = 0;
  for (const auto& line : shownLines()) {
    // The index counts the shown lines, not those of the reply: when the search leaves only the
    // third line, that line gets index 0. A missing state is looked up as unknown and a missing
    // amount shows as zero.
    out.push_back(QVariantMap{
        {"key", QStringLiteral("line-%1").arg(index)},
        {"index", index},
        {"headline", toQString(textOf(line, "invoiceNumber") + " \u00b7 " + textOf(line, "invoiceDate"))},
        {"description", toQString(textOf(line, "description"))},
        {"state", toQString(text("API_PREPAYMENT.STATES." + upperCased(line.string("invoiceState").value_or("unknown"))))},
        {"amount", euros(line.number("amountExclTax").value_or(0))},
        {"linked", trustedInvoiceURL(textOf(line, "url")).has_value()}});
    ++index;
  }
  return out;
}

std::optional<JSONValue> PrepaymentScreenModel::shownLine(int index) const {
  const auto shown = shownLines();
  // Catches an index from before the search or a reload shortened the list.
  if (index < 0 || static_cast<std::size_t>(index) >= shown.size()) return std::nullopt;
  return shown[static_cast<std::size_t>(index)];
}

// Applies the same test as the linked flag in lines(), so a row that is not linked gives no
// address here.
std::optional<std::string> PrepaymentScreenModel::invoiceAddress(int index) const {
  const auto line = shownLine(index);
  if (!line) return std::nullopt;
  return trustedInvoiceURL(textOf(*line, "url"));
}

// True means the question was put to the user, not that the invoice was opened. An index outside
// the list returns false without a message, while a refused address also sets the error text.
bool PrepaymentScreenModel::openInvoice(int index, QObject* from) {
  const auto line = shownLine(index);
  if (!line) return false;
  // The address comes from the bookkeeping service: asked about, never
  // opened at once, and refused unless it is one of the service's own.
  if (askBookkeepingLink(textOf(*line, "url"), from)) return true;
  error_ = text(kLinkRefusedKey);
  Q_EMIT stateChanged();
  return false;
}

}  // namespace corvane::app::admin::billing
