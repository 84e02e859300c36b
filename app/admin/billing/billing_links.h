#pragma once

#include <string_view>

#include <QObject>

namespace corvane::app::admin::billing {

// Hands an address from the bookkeeping service's records (an invoice, a
// customer portal page) to the application's link question, which shows
// the address in full over the window of `from` before anything opens:
// only an address trustedInvoiceURL accepts (https, on the bookkeeping
// service's own hosts) is asked about. False, asking nothing, for any
// other address (a javascript:, file: or plain http address, another host);
// the screen then shows the refusal (kLinkRefusedKey). GUI thread.
bool askBookkeepingLink(std::string_view address, QObject* from);

// The text key of a refused address.
inline constexpr const char* kLinkRefusedKey = "SHARED.BILLING.MESSAGES.LINK_REFUSED";

}  // namespace corvane::app::admin::billing
