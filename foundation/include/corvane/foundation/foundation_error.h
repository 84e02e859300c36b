#pragma once

#include <string>

#include "corvane/core/error.h"

namespace corvane::foundation {

// Why an operation of the app foundation failed.
enum class FoundationErrorCode {
  invalidIdentifier,  // a tenant key, schema, uid, record id or database name that may not reach a path
  invalidSettings,    // the settings file exists but is not a JSON object; it is left as it is
  settingsWrite,      // the settings file could not be written; the stored file is unchanged
  noDataHome,         // neither the environment nor the password database names a home for the app's data, settings or cache
};

class FoundationError : public TypedError<FoundationErrorCode> {
 public:
  using TypedError::TypedError;
};

}  // namespace corvane::foundation
