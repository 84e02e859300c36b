#pragma once

class QQmlEngine;

namespace corvane::news {

// Registers the news screen's views (and the shared ui and rendering
// modules they import) with an engine; they load from qrc:/Corvane/News/.
void registerNewsQml(QQmlEngine& engine);

}  // namespace corvane::news
