#pragma once

#include "corvane/backend/local_backend.h"

namespace corvane::office {

// The embedded backend's document exports, made with the office writers:
//  - "exporteerResponse": {"response" (Markdown), "exportNaar" ("word",
//    "powerpoint" or "pdf"), "locale" (the caller's tenant), "schoolId",
//    "logoSize", "includeHeaders"};
//  - "exporteerChatBerichten": the same with "chatberichten" (a list of
//    {"prompt", "response", ...}) for "response": every message as a
//    question heading (when "includeHeaders") and its answer.
// The document goes into the backend's storage under "flamelink/media/"
// with a new name, and a "bestanden" record of the default database
// describes it ({"file", "storagePath", "contentType", "_fl_meta_" with
// the caller as maker and the tenant as locale}); the answer is
// {"fileId": <the record's id>}. Nobody signed in is "unauthenticated",
// another tenant "permission-denied"; an empty text, an unknown format or
// an unsafe locale "invalid-argument".
// The running edition's name (applicationName()) goes into the documents.
void registerLocalExportHandlers(backend::LocalBackend& backend);

}  // namespace corvane::office
