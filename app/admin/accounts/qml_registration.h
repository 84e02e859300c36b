#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the accounts and groups screens' views (and the shared ui
// module they import) with an engine, and their routes with the
// administration workspace; they load from qrc:/Corvane/AdminAccounts/.
void registerAccountsAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerAccountsAdminTypes();

}  // namespace corvane::app::admin
