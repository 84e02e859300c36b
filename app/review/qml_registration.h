#pragma once

class QQmlEngine;

namespace corvane::review {

// Registers the change review views and the `Review` singleton with an
// engine; they load from qrc:/Corvane/Review/.
void registerReviewQml(QQmlEngine& engine);

}  // namespace corvane::review
