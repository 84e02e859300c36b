#pragma once

class QQmlEngine;

namespace corvane::support {

// Registers the support page's views (and the shared ui module they
// import) with an engine; they load from qrc:/Corvane/Support/.
void registerSupportQml(QQmlEngine& engine);

}  // namespace corvane::support
