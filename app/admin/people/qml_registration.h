#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the people screens' views (and the shared ui module they
// import) with an engine, and the employees and students routes with the
// administration workspace; they load from qrc:/Corvane/AdminPeople/.
void registerPeopleAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerPeopleAdminTypes();

}  // namespace corvane::app::admin
