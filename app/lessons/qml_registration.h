#pragma once

class QQmlEngine;

namespace corvane::lessons {

// Registers Corvane.Lessons and the `Lessons` hub; the lesson windows are
// made on the engine that registered last.
void registerLessonsQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerLessonsTypes();

}  // namespace corvane::lessons
