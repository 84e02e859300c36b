#pragma once

class QQmlEngine;

namespace corvane::assistants {

// Registers the assistant views and the `Assistants` singleton (and the
// shared ui module they import) with an engine; they load from
// qrc:/Corvane/Assistants/.
void registerAssistantsQml(QQmlEngine& engine);

}  // namespace corvane::assistants
