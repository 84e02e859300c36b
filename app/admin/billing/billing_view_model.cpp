/*
 * Turns billing reads into the lists and maps a QML page binds to, and wires those reads to a
 * tenant of the administration workspace. BillingPages::open() packs the backend calls into a
 * Services value, so the view model itself never touches TenantBilling. Loads and portal requests
 * pass through startFramedShown(): a job lambda fills a shared result, and a completion lambda
 * moves it into the fields or hands it on, then emits the signals. Portal requests also carry a
 * number from openings_, which decides on completion whether their address is still wanted.
 */
#include "admin/billing/billing_view_model.h"

#include <memory>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QTimeZone>

#include "admin/billing/billing_links.h"
#include "admin/billing/billing_view_operations.h"
#include "admin/model/admin_types.h"
#include "admin/model/native_admin_model.h"
#include "admin/model/native_tenant_model.h"
#include "admin/shell/admin_workspace.h"
#include "admin/values/admin_text.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/tenant_page.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin::billing {
namespace {

// Only "EUR" is swapped for its sign; another code such as "USD" is passed as the symbol itself.
// Two decimals are forced, so 12.5 shows as 12.50 with the interface locale's separators.
QString currencyAmount(double amount, const std::string& currency) {
  const QString code = toQString(currency);
  return interfaceLocale().toCurrencyString(amount, code == QLatin1String("EUR") ? QStringLiteral("\u20ac") : code, 2);
}

}  // namespace

// loadWait_ dereferences services_.admin, so the pointer must be set before construction, and
// services_ must stay declared ahead of loadWait_.
BillingViewModel::BillingViewModel(Services services, QObject* parent)
    : AdminScreenState(parent), services_(std::move(services)), loadWait_(*services_.admin) {}

QString BillingViewModel::text(const std::string& key) const { return toQString(services_.text(key, {})); }

// Two checks guard the parse: the length must be 10, and the day must exist, so a 30 February also
// gives "-". The output follows services_.language, not the interface locale used for amounts.
QString BillingViewModel::crmDay(const std::optional<std::string>& day) const {
  if (!day || day->size() != 10) return QStringLiteral("-");
  const QDate date = QDate::fromString(toQString(*day), QStringLiteral("yyyy-MM-dd"));
  if (!date.isValid()) return QStringLiteral("-");
  return QLocale(toQString(services_.language)).toString(date, QLocale::ShortFormat);
}

// Without CRM details the list is empty; with them there are four rows, or five in the school
// edition, and a missing value keeps its row with "-".
QVariantList BillingViewModel::crmRows() const {
  if (!crm_) return {};
  const auto row = [&](const char* key, const std::optional<QString>& value) {
    return QVariantMap{{"label", text(key)}, {"value", value.value_or(QStringLiteral("-"))}};
  };
  const auto some = [](const std::optional<std::string>& value) -> std::optional<QString> {
    if (!value) return std::nullopt;
    return toQString(*value);
  };
  QVariantList out;
  std::optional<QString> kind;
  // The stored kind becomes the last part of a text key, so each kind needs a catalog entry under
  // its upper-cased name.
  if (crm_->kind) kind = text("API_PREPAYMENT.SUBSCRIPTION_KIND." + upperCased(*crm_->kind));
  out.push_back(row("SHARED.CUSTOMERS.COLUMNS.SUBSCRIPTION_TYPE", kind));
  // Zero seats show as "0"; only an absent number falls back to "-".
  out.push_back(row("SHARED.CUSTOMERS.COLUMNS.SEATS",
                    crm_->seats ? std::optional<QString>(QString::number(*crm_->seats)) : std::nullopt));
  if (services_.schoolEdition) out.push_back(row("API_PREPAYMENT.CUSTOM_FIELDS.EDUCATION_SECTOR", some(crm_->sector)));
  out.push_back(row("SHARED.CUSTOMERS.COLUMNS.SUBSCRIPTION_START_DATE", crmDay(crm_->startDate)));
  out.push_back(row("SHARED.CUSTOMERS.COLUMNS.END_DATE", crmDay(crm_->endDate)));
  return out;
}

QStringList BillingViewModel::crmIssues() const {
  QStringList out;
  if (!crm_ || !services_.isSuper) return out;
  for (const auto& key : crm_->issueKeys()) out.push_back(text(key));
  return out;
}

QString BillingViewModel::crmFetchedOn() const {
  if (!crm_ || !crm_->fetchedAt) return {};
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(crm_->fetchedAt->time_since_epoch()).count();
  const QString date =
      QLocale(toQString(services_.language)).toString(QDateTime::fromMSecsSinceEpoch(millis).toLocalTime(), QLocale::ShortFormat);
  return toQString(services_.text("SHARED.CUSTOMERS.CRM_FETCHED_ON",
                          {{"tenant", services_.tenantKey}, {"date", date.toStdString()}}));
}

// The amount starts as an empty string so that the key exists even for an entry without a total. A
// missing currency counts as EUR, and a missing "paused" flag as not paused.
QVariantMap BillingViewModel::entryRow(const BillingEntry& entry) const {
  QVariantMap row{{"id", toQString(entry.id)}, {"title", toQString(billingEntryTitle(entry))}, {"amount", QString()},
                  {"paused", entry.data.flag("paused") == std::optional<bool>(true)}};
  if (const auto total = billingEntryTotal(entry))
    row["amount"] = currencyAmount(*total, entry.data.string("currency").value_or("EUR"));
  return row;
}

QVariantList BillingViewModel::rows(const std::vector<BillingEntry>& entries) const {
  QVariantList out;
  for (const auto& entry : entries) out.push_back(entryRow(entry));
  return out;
}

QVariantMap BillingViewModel::entry() const {
  if (!entry_) return {};
  QVariantMap out = entryRow(entry_->entry);
  QVariantList lines;
  for (const auto& line : billingEntryLines(entry_->entry.data)) {
    const auto view = billingLineView(line);
    // The amount is read from the line itself rather than from view[1], which holds the combined
    // price and amount text and defaults the amount to "1"; here a missing amount stays empty.
    lines.push_back(QVariantMap{{"name", toQString(view[0])}, {"amount", toQString(line.string("amount").value_or(""))}});
  }
  out["lines"] = lines;
  out["startDate"] = toQString(entry_->entry.data.string("start_date").value_or(""));
  out["nextDate"] = toQString(entry_->entry.data.string("next_date").value_or(""));
  return out;
}

void BillingViewModel::load() {
  if (loading()) return;  // the load running or waiting fills the page
  // When the frame is held, startLoad() has started nothing that would report a change, so the
  // signal is sent here to let the page see loading() turn true through the wait.
  if (!loadWait_.run([this] { return startLoad(); })) Q_EMIT changed();
}

bool BillingViewModel::startLoad() {
  // Both reads in one frame: the CRM details' failure is shown in their own
  // place and the lists are read all the same.
  struct Read {
    std::optional<SubscriptionDetails> crm;
    std::optional<std::string> crmFailure;
    std::pair<std::vector<BillingEntry>, std::vector<BillingEntry>> lists;
  };
  // The job writes into this shared value and the completion reads it afterwards. The job captures
  // copies of the two functions and not `this`, so it leaves the model's fields alone while it
  // runs.
  auto read = std::make_shared<Read>();
  return startFramedShown(
      jobs_, this, *services_.admin, loading_, error_,
      [crm = services_.crm, lists = services_.lists, read](NativeAdminModel& model, std::stop_token stop) {
        try {
          read->crm = crm(stop);
        } catch (...) {
          read->crmFailure = model.errorMessage(std::current_exception());
        }
        // An exception from here is not caught, unlike one from the CRM read, so it fails the
        // whole operation and the completion gets false.
        read->lists = lists(stop);
      },
      [this] { Q_EMIT changed(); },
      [this, read](bool completed) {
        // The CRM result is taken over even when the lists failed. After a failed CRM read it is
        // empty, which also clears details from an earlier load.
        crm_ = std::move(read->crm);
        crmError_ = toQString(read->crmFailure.value_or(""));
        // Means that a read has ended, not that it found something; hasCrm() and crmError() tell
        // those cases apart.
        crmLoaded_ = true;
        // A failure leaves no lists.
        subscriptions_ = completed ? std::move(read->lists.first) : std::vector<BillingEntry>{};
        invoices_ = completed ? std::move(read->lists.second) : std::vector<BillingEntry>{};
        Q_EMIT changed();
        Q_EMIT finished();
      });
}

// Not tied to the detail, so opening or closing an entry leaves this request running.
void BillingViewModel::openPortal(const QString& type) { fetchPortal(type.toStdString(), std::nullopt, false); }

void BillingViewModel::openEntryPortal() {
  if (!entry_) return;
  // A subscription is asked for by its id; a recurring invoice has no page of its own here and
  // leads to the general invoices page.
  if (entry_->subscription) fetchPortal("subscriptions", entry_->entry.id, true);
  else fetchPortal("invoices", std::nullopt, true);
}

void BillingViewModel::fetchPortal(std::string type, std::optional<std::string> subscriptionID, bool forEntry) {
  auto url = std::make_shared<std::string>();
  // The number is worked out ahead because the completion lambda needs it before the start is
  // known to succeed. With latest() at 4 this request is 5, and openings_.start() below must hand
  // out that same 5.
  const int opening = openings_.latest() + 1;
  const bool started = startFramedShown(
      jobs_, this, *services_.admin, requesting_, error_,
      [portal = services_.portalURL, type = std::move(type), subscriptionID = std::move(subscriptionID), url](
          NativeAdminModel&, std::stop_token stop) { *url = portal(type, subscriptionID, stop); },
      [this] { Q_EMIT changed(); },
      [this, opening, url](bool completed) {
        // finished() is not emitted on this path, since dropOpening() already did so when it gave
        // the request up.
        if (!openings_.current(opening)) {
          // Left before it came: neither the address nor its failure, here
          // or in the administration's messages.
          error_.clear();
          Q_EMIT changed();
          return;
        }
        if (completed) services_.openURL(*url);
        Q_EMIT changed();
        Q_EMIT finished();
      },
      {}, wantedUntilOvertaken(openings_, opening));
  // A refused request takes no number, so opening_ and openingForEntry_ keep describing the
  // earlier one.
  if (!started) return;
  opening_ = openings_.start();
  openingForEntry_ = forEntry;
  // opening() compares against opening_, which was set only just now, so signals emitted during
  // the start could still show the old state.
  Q_EMIT changed();
}

// Does nothing for a request made through openPortal(). It emits finished() itself because the
// completion of a dropped request stays silent.
void BillingViewModel::dropOpening() {
  if (!opening() || !openingForEntry_) return;
  openings_.drop();
  Q_EMIT changed();
  Q_EMIT finished();
}

void BillingViewModel::openEntry(const QString& section, int index) {
  const bool subscription = section == QLatin1String("subscriptions");
  const auto& list = subscription ? subscriptions_ : invoices_;
  // Checked before anything is dropped, so a bad index leaves the shown detail and its request as
  // they were. A section other than "subscriptions" is looked up in the invoices.
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  dropOpening();  // the address asked for the detail shown before
  // Holds a copy of the entry, so a later load that replaces the lists does not change or
  // invalidate the open detail.
  entry_ = Shown{list[static_cast<std::size_t>(index)], subscription};
  Q_EMIT entryChanged();
}

void BillingViewModel::closeEntry() {
  dropOpening();
  entry_.reset();
  Q_EMIT entryChanged();
}

QObject* BillingPages::open(QObject* admin, const QString& tenantID, QObject* page) const {
  auto start = startTenantPage(admin, tenantID);
  if (!start) return nullptr;
  AdminWorkspace& workspace = *start->workspace;
  const NativeTenantRecord tenant = std::move(start->tenant);
  NativeTenantModel& tenants = workspace.tenantModel();
  // Shared by the three functions below, which each also copy the tenant record, so jobs do not
  // depend on this call's locals. It refers to the workspace's models, which must outlive it.
  auto billing = std::make_shared<TenantBilling>(tenants, workspace.model().global(), std::move(start->call));

  BillingViewModel::Services services;
  services.crm = [billing, tenant](std::stop_token stop) { return billing->subscriptionDetails(tenant, stop); };
  services.lists = [billing, tenant](std::stop_token stop) { return billing->subscriptions(tenant, stop); };
  services.portalURL = [billing, tenant](const std::string& type,
                                                   const std::optional<std::string>& subscriptionID,
                                                   std::stop_token stop) {
    return billing->customerPortalURL(tenant, type, subscriptionID, stop);
  };
  // The backend names the portal: its address is asked about over the
  // page's window, never opened at once.
  services.admin = &workspace.model();
  // The page may be destroyed before an address arrives; QPointer then yields null instead of a
  // dangling pointer.
  services.openURL = [page = QPointer<QObject>(page)](const std::string& url) {
    (void)askBookkeepingLink(url, page.data());
  };
  services.text = [texts = &workspace.texts()](const std::string& key, const foundation::TextParams& params) {
    return texts->text(key, params);
  };
  services.language = workspace.setup().language;
  services.tenantTitle = toQString(tenantTitle(tenant.data));
  services.tenantKey = tenant.data.string("tenant").value_or("");
  services.isSuper = tenants.isSuper();
  services.schoolEdition = workspace.setup().edition == foundation::DesktopBrand::school;
  return new BillingViewModel(std::move(services), page);
}

}  // namespace corvane::app::admin::billing
