#pragma once

class QQmlEngine;

namespace corvane::app::admin::agreements {

// The agreement page's QML module (opened from a tenant in the
// environments screen).
void registerAgreementsAdminQml(QQmlEngine& engine);

}  // namespace corvane::app::admin::agreements
