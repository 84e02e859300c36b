#pragma once

#include "corvane/backend/backend_error.h"
#include "corvane/core/crypto_library.h"
#include "corvane/core/shared_library.h"

namespace corvane::backend::local {

// The crypto library (loaded with the first token, password or stored file
// that needs it), or the backend's "unavailable" error saying why not: a
// sign-in or an upload then fails with that reason instead of a wrong one
// (a wrong password, a damaged file).
inline const core::CryptoLibrary& localCrypto() {
  try {
    return core::cryptoLibrary();
  } catch (const core::LibraryUnavailable& e) {
    throw BackendError(BackendErrorCode::unavailable, e.what());
  }
}

}  // namespace corvane::backend::local
