#pragma once

#include "corvane/vips/vips_library.h"

namespace corvane::office {

// The process's libvips for the office writers; absent when it cannot be
// loaded (where a picture is only an improvement).
const vips::VipsLibrary* officeVipsOrNull();

// The same where the caller asked for a picture: its absence throws
// ToolsOfficeError saying so, never taken for an unusable file.
const vips::VipsLibrary& officeVips();

}  // namespace corvane::office
