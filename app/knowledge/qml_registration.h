#pragma once

class QQmlEngine;

namespace corvane::knowledge {

// Registers the knowledge screen's views (and the modules they import) with
// an engine; they load from qrc:/Corvane/Knowledge/.
void registerKnowledgeQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerKnowledgeTypes();

}  // namespace corvane::knowledge
