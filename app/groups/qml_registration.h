#pragma once

class QQmlEngine;

namespace corvane::groups {

// Registers the groups screen's views (and the shared ui module they
// import) with an engine; they load from qrc:/Corvane/Groups/.
void registerGroupsQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerGroupsTypes();

}  // namespace corvane::groups
