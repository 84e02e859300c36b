/*
 * Runs an address through trustedInvoiceURL first and hands only an accepted one to the shared
 * link question, whose answer it returns.
 */
#include "admin/billing/billing_links.h"

#include "admin/billing/billing_records.h"
#include "ui/qt_conversions.h"
#include "ui/web_links.h"

namespace corvane::app::admin::billing {

bool askBookkeepingLink(std::string_view address, QObject* from) {
  const auto trusted = trustedInvoiceURL(address);
  if (!trusted) return false;
  return WebLinks::shared().ask(toQString(*trusted), from);
}

}  // namespace corvane::app::admin::billing
