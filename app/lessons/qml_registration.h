#pragma once

class QQmlEngine;

namespace corvane::lessons {

// Registers Corvane.Lessons and the `Lessons` hub; the lesson windows are
// made on the engine that registered last.
void registerLessonsQml(QQmlEngine& engine);

}  // namespace corvane::lessons
