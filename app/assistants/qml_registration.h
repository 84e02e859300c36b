#pragma once

class QQmlEngine;

namespace corvane::assistants {

// Registers the assistant views and the `Assistants` singleton (and the
// shared ui module they import) with an engine; they load from
// qrc:/Corvane/Assistants/.
void registerAssistantsQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerAssistantsTypes();

}  // namespace corvane::assistants
