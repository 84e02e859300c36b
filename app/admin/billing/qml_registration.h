#pragma once

class QQmlEngine;

namespace corvane::app::admin::billing {

// The billing area's QML module and its screens: the invoicing
// ("facturatie"), the invoice processing ("factuurverwerking") and the API
// prepayment overview ("api-voorschot", "api-voorschotten").
void registerBillingAdminQml(QQmlEngine& engine);

}  // namespace corvane::app::admin::billing
