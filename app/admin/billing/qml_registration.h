#pragma once

class QQmlEngine;

namespace corvane::app::admin::billing {

// The billing area's QML module and its screens: the invoicing
// ("facturatie"), the invoice processing ("factuurverwerking") and the API
// prepayment overview ("api-voorschot", "api-voorschotten").
void registerBillingAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerBillingAdminTypes();

}  // namespace corvane::app::admin::billing
