/*
 * Fills a table of libsecret functions from the library at run time. loadSecretLibrary binds the
 * table, and secretLibrary shares a single one across the process, throwing LibraryUnavailable
 * when there is none.
 */
#include "corvane/core/secret_library.h"

#include "corvane/core/shared_library.h"

namespace corvane::core {

SecretLibrary loadSecretLibrary(const std::string& soname) {
  const auto library = SharedLibrary::open(soname);
  SecretLibrary s;
  // The names are plain text that the compiler cannot check against the library, so a misspelled
  // one still compiles.
  library.bind("secret_service_get_sync", s.serviceGetSync);
  library.bind("secret_error_get_quark", s.errorGetQuark);
  library.bind("secret_service_disconnect", s.serviceDisconnect);
  library.bind("secret_service_search_sync", s.serviceSearchSync);
  library.bind("secret_attributes_build", s.attributesBuild);
  library.bind("secret_item_get_locked", s.itemGetLocked);
  library.bind("secret_item_get_secret", s.itemGetSecret);
  library.bind("secret_collection_for_alias_sync", s.collectionForAliasSync);
  library.bind("secret_collection_get_locked", s.collectionGetLocked);
  library.bind("secret_value_new", s.valueNew);
  library.bind("secret_value_get", s.valueGet);
  library.bind("secret_value_unref", s.valueUnref);
  library.bind("secret_password_store_binary_sync", s.passwordStoreBinarySync);
  library.bind("secret_password_clear_sync", s.passwordClearSync);
  return s;
}

const SecretLibrary& secretLibrary() {
  // A local static is constructed once, even when several threads make the first call together.
  static const LoadedOnce<SecretLibrary> loaded([] { return loadSecretLibrary(kSecretSoname); });
  if (loaded.table() == nullptr) throw LibraryUnavailable(loaded.failure());
  return *loaded.table();
}

}  // namespace corvane::core
