#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the assistants administration's view (and the shared ui
// module it imports) with an engine, and its route with the
// administration workspace; it loads from qrc:/Corvane/AdminAssistants/.
void registerAssistantsAdminQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerAssistantsAdminTypes();

}  // namespace corvane::app::admin
