#pragma once

class QQmlEngine;

namespace corvane::account {

// Registers the account screen's views (and the shared ui module they
// import) with an engine; they load from qrc:/Corvane/Account/.
void registerAccountQml(QQmlEngine& engine);

}  // namespace corvane::account
