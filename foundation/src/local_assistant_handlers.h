#pragma once

#include "corvane/backend/backend.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/uuid.h"

namespace corvane::foundation {

// "manageAssistant" on one machine: the library's assistants and
// workflows as records of the tenant's "assistenten", in the CMS layout.
//
// - Everyone signed in to the tenant lists and reads the published
//   records shared with them: their own, those of the school or the board,
//   the public ones ("openbaar") of their colleagues, those shared with all
//   employees (or all students), with their profile or with one of their
//   groups. Drafts ("review") are their maker's.
// - Staff make records; the maker changes and deletes their own, an
//   administrator also the school's, a board administrator the board's.
// - A save names the revision it started from (a digest of the stored
//   record); a record changed since is refused as aborted.
// - A share code is checked against the record's code of the current
//   clock hour in the time zone the caller names; a match shares the
//   record with the caller's profile.
// - The preset library and the conversion to a workflow run in the
//   organisation's cloud backend, and say so.
void registerLocalAssistantHandlers(backend::LocalFunctions& functions, backend::Backend& store,
                                    core::UuidSource* uuids);

}  // namespace corvane::foundation
