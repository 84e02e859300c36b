/*
 * Fills a table of GIO functions from the shared library at run time and hands out one such table
 * for the whole process.
 */
#include "corvane/core/gio_library.h"

#include "corvane/core/shared_library.h"

namespace corvane::core {

// Each bind ties a symbol name to a field. The compiler cannot check the name against the field's
// function type, so the two must be kept in step by hand.
GioLibrary loadGioLibrary(const std::string& soname) {
  const auto library = SharedLibrary::open(soname);
  GioLibrary g;
  // The first is GIO's own: a library of that name without it is not GIO.
  library.bind("g_content_type_guess", g.contentTypeGuess);
  library.bind("g_content_type_get_mime_type", g.contentTypeGetMimeType);
  library.bind("g_object_unref", g.objectUnref);
  library.bind("g_io_error_quark", g.ioErrorQuark);
  library.bind("g_dbus_error_quark", g.dbusErrorQuark);
  library.bind("g_dbus_address_escape_value", g.dbusAddressEscapeValue);
  library.bind("g_dbus_connection_new_for_address_sync", g.dbusConnectionNewForAddressSync);
  library.bind("g_dbus_connection_set_exit_on_close", g.dbusConnectionSetExitOnClose);
  library.bind("g_dbus_connection_call_sync", g.dbusConnectionCallSync);
  library.bind("g_bus_watch_name_on_connection", g.busWatchNameOnConnection);
  library.bind("g_bus_unwatch_name", g.busUnwatchName);
  library.bind("g_dbus_proxy_get_object_path", g.dbusProxyGetObjectPath);
  return g;
}

const GioLibrary& gioLibrary() {
  // Static, so later calls reuse the same result, and threads racing on the first call wait for
  // one initialisation.
  static const LoadedOnce<GioLibrary> loaded([] { return loadGioLibrary(kGioSoname); });
  if (loaded.table() == nullptr) throw LibraryUnavailable(loaded.failure());
  return *loaded.table();
}

}  // namespace corvane::core
