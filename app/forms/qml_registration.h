#pragma once

class QQmlEngine;

namespace corvane::forms {

// Registers the form renderer's views and types (and the shared ui module
// they import) with an engine; they load from qrc:/Corvane/Forms/.
void registerFormsQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerFormsTypes();

}  // namespace corvane::forms
