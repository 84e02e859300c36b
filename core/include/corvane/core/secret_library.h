#pragma once

// libsecret's headers are C and use old-style casts in their macros.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#include <libsecret/secret.h>
#pragma GCC diagnostic pop

#include <string>

namespace corvane::core {

// The libsecret functions the Secret Service keystore calls, bound from
// libsecret loaded the first time the keystore is used (the data key is
// read on a worker at start, so that first use is off the GUI thread). The
// GIO functions the keystore also needs come from gioLibrary(). Each
// pointer is libsecret's own function, called as it would be (the
// attribute lists stay variadic and NULL-terminated).
struct SecretLibrary {
  decltype(&::secret_error_get_quark) errorGetQuark = nullptr;
  decltype(&::secret_service_get_sync) serviceGetSync = nullptr;
  decltype(&::secret_service_disconnect) serviceDisconnect = nullptr;
  decltype(&::secret_service_search_sync) serviceSearchSync = nullptr;
  decltype(&::secret_attributes_build) attributesBuild = nullptr;
  decltype(&::secret_item_get_locked) itemGetLocked = nullptr;
  decltype(&::secret_item_get_secret) itemGetSecret = nullptr;
  decltype(&::secret_collection_for_alias_sync) collectionForAliasSync = nullptr;
  decltype(&::secret_collection_get_locked) collectionGetLocked = nullptr;
  decltype(&::secret_value_new) valueNew = nullptr;
  decltype(&::secret_value_get) valueGet = nullptr;
  decltype(&::secret_value_unref) valueUnref = nullptr;
  decltype(&::secret_password_store_binary_sync) passwordStoreBinarySync = nullptr;
  decltype(&::secret_password_clear_sync) passwordClearSync = nullptr;
};

// The versioned name libsecret is loaded by.
inline constexpr const char* kSecretSoname = "libsecret-1.so.0";

// The process's libsecret, loaded on the first call from any thread, once.
// Throws LibraryUnavailable (naming the library and why) on this and every
// later call when it cannot be loaded.
const SecretLibrary& secretLibrary();

// Loads the library of that name, what secretLibrary() does with
// kSecretSoname; throws LibraryUnavailable naming it and the reason.
SecretLibrary loadSecretLibrary(const std::string& soname);

}  // namespace corvane::core
