#pragma once

namespace corvane::legacyimport {

class LegacyImportCoordinator;

// Registers the import sheet's views; they load from qrc:/Corvane/LegacyImport/.
void registerLegacyImportQml();

// Shows the coordinator's sheet over the signed-in main window whenever its
// phase is not "idle": the layer is made (with its file) the first time, in
// the engine of the window that holds the item "signedInMainWindow", and
// goes with the coordinator. Nothing is loaded while the phase stays idle.
void presentInMainWindow(LegacyImportCoordinator* coordinator);

}  // namespace corvane::legacyimport
