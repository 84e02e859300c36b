#pragma once

class QQmlEngine;

namespace corvane::news {

// Registers the news screen's views (and the shared ui and rendering
// modules they import) with an engine; they load from qrc:/Corvane/News/.
void registerNewsQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerNewsTypes();

}  // namespace corvane::news
