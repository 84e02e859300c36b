#pragma once

#include "corvane/backend/backend_error.h"
#include "corvane/core/sqlite_database.h"

namespace corvane::backend::local {

// SQLite's "not a database" and "malformed" codes mean the stored file is
// damaged: reported as corrupt (and the file left alone); the rest as
// unavailable.
[[noreturn]] inline void throwBackendError(const core::SQLiteError& error) {
  const int primary = error.code() & 0xff;
  if (primary == 11 || primary == 26)
    throw BackendError(BackendErrorCode::corrupt, std::string("local database is damaged: ") + error.what());
  throw BackendError(BackendErrorCode::unavailable, std::string("local database failed: ") + error.what());
}

}  // namespace corvane::backend::local
