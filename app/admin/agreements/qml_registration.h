#pragma once

class QQmlEngine;

namespace corvane::app::admin::agreements {

// The agreement page's QML module (opened from a tenant in the
// environments screen).
void registerAgreementsAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerAgreementsAdminTypes();

}  // namespace corvane::app::admin::agreements
