#pragma once

namespace corvane::app {

// Runs a QML module's generated registration function once per process,
// whichever area asks first. A module used by several areas (Corvane.Ui by
// all of them, the rendering, form and command modules by a few) would
// otherwise have its types added to the QML type tables once for each.
template <void (*Register)()>
void registerModuleOnce() {
  static const bool registered = (Register(), true);
  (void)registered;
}

// Corvane.Ui, which every area's module builds on.
void registerUiModule();

}  // namespace corvane::app
