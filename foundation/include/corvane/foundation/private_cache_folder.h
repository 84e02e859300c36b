#pragma once

// The user's own 0700 cache folders for the application's temporary files
// live in core, so the backend and the tools put their temporary copies
// there too; see corvane/core/private_cache_folder.h.
#include "corvane/core/private_cache_folder.h"

namespace corvane::foundation {

using core::privateCacheFolder;
using core::privateTemporaryRoot;

}  // namespace corvane::foundation
