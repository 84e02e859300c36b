#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "admin/billing/billing_records.h"
#include "admin/billing/subscription_details.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin::billing {

// The billing page of one tenant: its CRM details, the subscriptions and
// recurring invoices of its customer at the bookkeeping service, each
// opened in a detail with its lines and dates, and links into the
// customer portal, opened in the browser once the link question about
// them is answered. It only reads; the reads and the portal requests run
// in the administration's operation frame on job threads (one operation at
// a time), each failure with the frame's message. A load asked for while
// another operation of the administration holds the frame waits for it and
// starts once it is free (the page shows it loading meanwhile); a portal
// request then is refused without a message. The portal address of a
// detail left (closed, or another opened) before it came is dropped, as is
// its failure, which shows neither on the page nor in the administration's
// messages; so is that of a request the page's leaving cut short.
class BillingViewModel final : public AdminScreenState {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool opening READ opening NOTIFY changed)
  Q_PROPERTY(bool crmLoaded READ crmLoaded NOTIFY changed)
  Q_PROPERTY(bool hasCrm READ hasCrm NOTIFY changed)
  Q_PROPERTY(QString crmError READ crmError NOTIFY changed)
  // [{label, value}] of the CRM details; "-" for a value not recorded.
  Q_PROPERTY(QVariantList crmRows READ crmRows NOTIFY changed)
  // The texts of the CRM issues, for platform administrators only.
  Q_PROPERTY(QStringList crmIssues READ crmIssues NOTIFY changed)
  Q_PROPERTY(QString crmFetchedOn READ crmFetchedOn NOTIFY changed)
  // [{id, title, amount, paused}] of each list.
  Q_PROPERTY(QVariantList subscriptions READ subscriptions NOTIFY changed)
  Q_PROPERTY(QVariantList invoices READ invoices NOTIFY changed)
  Q_PROPERTY(bool noSubscriptions READ noSubscriptions NOTIFY changed)
  // The entry shown in the detail: {title, amount, paused, lines [{name,
  // amount}], startDate, nextDate}; empty when none is.
  Q_PROPERTY(QVariantMap entry READ entry NOTIFY entryChanged)
  Q_PROPERTY(bool entryOpen READ entryOpen NOTIFY entryChanged)

 public:
  struct Services {
    std::function<std::optional<SubscriptionDetails>(std::stop_token)> crm;
    std::function<std::pair<std::vector<BillingEntry>, std::vector<BillingEntry>>(std::stop_token)> lists;
    std::function<std::string(const std::string& type, const std::optional<std::string>& subscriptionID,
                              std::stop_token)>
        portalURL;
    // The administration model whose operation frame the reads run in (its
    // busy flag, its access guard, its failure messages).
    NativeAdminModel* admin = nullptr;
    // Hands a portal address to the link question.
    std::function<void(const std::string& url)> openURL;
    // The text of a key in the application's language, with its
    // "{{name}}" parameters filled in.
    std::function<std::string(const std::string& key, const foundation::TextParams& params)> text;
    std::string language = "nl";
    QString tenantTitle;
    std::string tenantKey;
    bool isSuper = false;
    bool schoolEdition = true;
  };

  explicit BillingViewModel(Services services, QObject* parent = nullptr);

  QString title() const { return services_.tenantTitle; }
  // A load runs or waits for the frame.
  bool loading() const override { return loading_ > 0 || loadWait_.waiting(); }
  // A portal request runs whose address is still wanted.
  bool opening() const { return requesting_ > 0 && openings_.current(opening_); }
  QString error() const override { return error_; }
  bool crmLoaded() const { return crmLoaded_; }
  bool hasCrm() const { return crm_.has_value(); }
  QString crmError() const { return crmError_; }
  QVariantList crmRows() const;
  QStringList crmIssues() const;
  QString crmFetchedOn() const;
  QVariantList subscriptions() const { return rows(subscriptions_); }
  QVariantList invoices() const { return rows(invoices_); }
  bool noSubscriptions() const { return subscriptions_.empty() && !loading(); }
  QVariantMap entry() const;
  bool entryOpen() const { return entry_.has_value(); }

  // The CRM details, then the two lists, one after the other; nothing
  // more while a load runs or waits.
  Q_INVOKABLE void load();
  // "portal" or "invoices" of the customer.
  Q_INVOKABLE void openPortal(const QString& type);
  // The detail of row `index` of "subscriptions" or "invoices".
  Q_INVOKABLE void openEntry(const QString& section, int index);
  Q_INVOKABLE void closeEntry();
  // The entry's own portal page: its subscription's, else the invoices.
  Q_INVOKABLE void openEntryPortal();

 Q_SIGNALS:
  void entryChanged();
  void finished();

 private:
  struct Shown {
    BillingEntry entry;
    bool subscription = false;
  };
  QVariantList rows(const std::vector<BillingEntry>& entries) const;
  QVariantMap entryRow(const BillingEntry& entry) const;
  QString text(const std::string& key) const;
  QString crmDay(const std::optional<std::string>& day) const;
  // Starts the load in the frame; false while another operation holds it.
  bool startLoad();
  void fetchPortal(std::string type, std::optional<std::string> subscriptionID, bool forEntry);
  // Drops the running opening of the shown detail's own portal page.
  void dropOpening();

  Services services_;
  // The loads and the portal requests whose answer is not handled yet (the
  // frame is free again just before that); `opening_` is the number of the
  // last request among `openings_`, for the detail shown when
  // `openingForEntry_`.
  int loading_ = 0;
  int requesting_ = 0;
  int opening_ = 0;
  bool openingForEntry_ = false;
  QString error_;
  std::optional<SubscriptionDetails> crm_;
  bool crmLoaded_ = false;
  QString crmError_;
  std::vector<BillingEntry> subscriptions_;
  std::vector<BillingEntry> invoices_;
  std::optional<Shown> entry_;
  AdminLoads openings_;
  AdminLoadWhenFree loadWait_;
  AdminJobs jobs_;  // last: joined before the rest goes
};

// Makes the billing page's model for a tenant the environments screen
// shows: the views call it by name (BillingPages.open) with the
// administration workspace, so the tenants area needs no part of this one.
class BillingPages final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit BillingPages(QObject* parent = nullptr) : QObject(parent) {}

  // The model of the billing of the tenant record `tenantID`, owned by
  // `page`; null when `admin` is no workspace, the user may not open the
  // tenant administration or the tenant is not among its records.
  Q_INVOKABLE QObject* open(QObject* admin, const QString& tenantID, QObject* page) const;
};

}  // namespace corvane::app::admin::billing
