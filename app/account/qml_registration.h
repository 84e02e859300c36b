#pragma once

class QQmlEngine;

namespace corvane::account {

// Registers the account screen's views (and the shared ui module they
// import) with an engine; they load from qrc:/Corvane/Account/.
void registerAccountQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerAccountTypes();

}  // namespace corvane::account
