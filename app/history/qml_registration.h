#pragma once

class QQmlEngine;

namespace corvane::history {

// Registers the history screen's views (and the shared ui module they
// import) with an engine; they load from qrc:/Corvane/History/.
void registerHistoryQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerHistoryTypes();

}  // namespace corvane::history
