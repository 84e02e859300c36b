#pragma once

class QQmlEngine;

namespace corvane::support {

// Registers the support page's views (and the shared ui module they
// import) with an engine; they load from qrc:/Corvane/Support/.
void registerSupportQml(QQmlEngine& engine);
// Its QML types alone, without an engine: any thread, before an engine
// loads a file that imports them.
void registerSupportTypes();

}  // namespace corvane::support
