#pragma once

#include <QJSEngine>
#include <QQmlEngine>

namespace corvane::app {

// Registers `Hub::shared()` as the QML singleton `name` of module `uri`
// (version 1.0): one object for every engine of the process (a test makes
// several), never owned by any of them. Call once per process.
template <class Hub>
void registerSharedSingleton(const char* uri, const char* name) {
  qmlRegisterSingletonType<Hub>(uri, 1, 0, name, [](QQmlEngine*, QJSEngine*) -> QObject* {
    Hub* hub = &Hub::shared();
    QJSEngine::setObjectOwnership(hub, QJSEngine::CppOwnership);
    return hub;
  });
}

}  // namespace corvane::app
