#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/backend/backend.h"
#include "corvane/backend/backend_error.h"
#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"

// What the Google REST services (Firestore, Storage, Identity Toolkit) share:
// error bodies {"error": {"code", "message", "status"}} and transport
// failures, both turned into BackendError.
namespace corvane::backend::firebase {

// The case of a canonical status name ("NOT_FOUND", ...); nullopt if unknown.
std::optional<BackendErrorCode> backendCodeForStatusName(std::string_view status);
BackendErrorCode backendCodeForHttpStatus(long status);

// The error a non-2xx answer stands for; `what` names the operation.
BackendError backendErrorFor(const core::HttpResponse& response, std::string_view what);
BackendError backendErrorForTransport(const core::HttpError& error, std::string_view what);

// Sends and turns transport failures into BackendError.
core::HttpResponse sendRequest(core::HttpClient& http, const core::HttpRequest& request,
                               std::string_view what, std::stop_token stop);

// The JSON body of a 2xx answer; BackendError(internal) when it is not JSON.
core::JSONValue jsonBody(const core::HttpResponse& response, std::string_view what);

// Adds "X-Firebase-AppCheck" when the configuration holds an App Check
// token; nothing otherwise.
void addAppCheckHeader(core::HttpHeaders& headers, const FirebaseConfig& firebase);

// Joins a base address and a path with exactly one "/".
std::string joinUrl(std::string_view base, std::string_view path);

}  // namespace corvane::backend::firebase
