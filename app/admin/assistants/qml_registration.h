#pragma once

class QQmlEngine;

namespace corvane::app::admin {

// Registers the assistants administration's view (and the shared ui
// module it imports) with an engine, and its route with the
// administration workspace; it loads from qrc:/Corvane/AdminAssistants/.
void registerAssistantsAdminQml(QQmlEngine& engine);

}  // namespace corvane::app::admin
