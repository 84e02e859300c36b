#pragma once

namespace corvane::app {

// Registers the C++ types of the Corvane.Ui module, once per process. Every
// area's module builds on them and registers them first; registered again,
// each type would be added to the QML type tables once more.
void registerUiModule();

}  // namespace corvane::app
