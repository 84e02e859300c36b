#pragma once

#include "corvane/backend/local_backend.h"
#include "corvane/core/json_value.h"

namespace corvane::foundation {

// The embedded backend's record of its calls: every call a signed-in
// caller makes, other than those that only read or keep the session going
// ("list…", "get…", "check…" and the sign-in's own) and those answered as
// needing the cloud backend (the embedded backend did nothing), becomes one
// record of
// "logboeken" in the database of the tenant it acted in, as the logbook
// screens read it: "functieNaam" and "bericht" (the function's name),
// "error" (the failure's text, only for a failed call), "email", "tenant",
// "datum" (RFC 3339) and "_fl_meta_" {"createdBy", "createdDate", "docId",
// "env" "production", "locale", "schema" "logboeken", "status" "publish"}.
void recordLocalCalls(backend::LocalBackend& backend);

// "listAdminLogbook" for the platform's staff ("super", "support" or
// "management" of the central tenant): the recorded calls of every tenant
// (at most 1000 of each), newest first, filtered by "type" ("all",
// "success", "failure"), "search" (in the function, message, error,
// e-mail and tenant, case ignored), "from" and "until" (an RFC 3339
// start and exclusive end); pages of 50: {"entries": [{"id",
// "functieNaam", "bericht", "error", "email", "tenant", "datum"}],
// "cursor" ({"offset"} of the next page, else null), "hasMore"}. Bad filters
// are "invalid-argument"; anyone else "permission-denied".
core::JSONValue listLocalLogbook(backend::LocalBackend& backend, const core::JSONValue& data,
                                 const backend::CallContext& context);

// The AI usage of a tenant's month ("tenant", "month" "YYYY-MM",
// "schoolId") for its administrators, from the recorded calls: the
// answered "generateAIResponse" requests, which the local model server
// makes at no cost. "getSchoolChatReport": {"messages", "images" 0,
// "activeAccounts", "models" []}; "getSchoolBudgetReport" without "part":
// {"usageAvailable" true, "showPeople"/"canEdit"/"canEditOrganisation"
// false, "measuredAt" (local "YYYY-MM-DD HH:MM"), "organisation" {"measuredEur" 0, "requests",
// "unpriced" 0}, "rows" [], "models" []}; "part" "trend" the three months
// up to this one; "people", "alerts", "recipients", "settings",
// "history", "modelCosts" their empty forms (no budgets are kept here).
core::JSONValue localUsageReport(backend::LocalBackend& backend, const std::string& name, const core::JSONValue& data,
                                 const backend::CallContext& context);

}  // namespace corvane::foundation
