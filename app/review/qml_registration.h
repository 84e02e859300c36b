#pragma once

class QQmlEngine;

namespace corvane::review {

// Registers the change review views and the `Review` singleton with an
// engine; they load from qrc:/Corvane/Review/.
void registerReviewQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerReviewTypes();

}  // namespace corvane::review
