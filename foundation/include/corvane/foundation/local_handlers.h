#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/local_backend.h"

namespace corvane::agent {
class OllamaClient;
}
namespace corvane::core {
class UuidSource;
}

namespace corvane::foundation {

// What the local stand-ins of the backend's functions use. Not owned.
// The model the embedded backend takes for a request that names no local
// model, when the local server lists it.
inline constexpr const char* kDefaultLocalModel = "llama3.2";

// Among the names of the local server's models that run on this computer,
// the one that answers a request naming no local model: `defaultModel`
// (also as "<name>:latest"), else the first that is no embedding model;
// none when there is none.
std::optional<std::string> preferredLocalModel(const std::vector<std::string>& names,
                                               std::string_view defaultModel = kDefaultLocalModel);

struct LocalHandlerServices {
  // The local model server behind "generateAIResponse"; without one that
  // function is not registered.
  agent::OllamaClient* ollama = nullptr;
  // The model for requests that name no local model ("ollama:<name>").
  std::string defaultModel = kDefaultLocalModel;
  // The database holding "bestanden" (the default database).
  backend::DocumentDatabase* database = nullptr;
  core::UuidSource* uuids = nullptr;  // message ids; the random source when null
  // The whole backend, for records of the tenant databases; without it
  // "prepareLocalGenerationPolicy" and "getDesktopOfflinePolicy" are not
  // registered.
  backend::Backend* backend = nullptr;
  // The text of a downloaded document (Word, PDF, ...) for the model, from
  // the app's document reader; without it (or without `backend`) the
  // "documents" retrieval is not served here.
  std::function<std::string(const std::filesystem::path& file, std::stop_token stop)> documentText = {};
};

// Serves on the local backend, so the cloud road works offline. Every one
// checks its caller as the backend's access rules would: nobody signed in
// is "unauthenticated"; a tenant the caller does not belong to
// ("locale", or the record's own) is "permission-denied".
//  - "generateAIResponse": the model request (mode "model", "messages" in
//    the agent's message JSON form) goes to the local model server; every
//    streamed piece is emitted as {"type": "model_chunk", "chunk": {...}}
//    and the result is {"success": true, "data": {"message": ...}}.
//    Mode "retrieval" of kind "documents" (search_documents) reads the
//    caller's own uploaded files named in "sources" "bestandsNamen" (their
//    stored object names; "input" "file" picks one by a part of its name)
//    and answers {"success": true, "data": {"text"}} with each document's
//    whole text under its name; a name with a path, or not a file of the
//    caller, is left out and said so in the text.
//  - "verwerkBestand": {"fileId", "locale"} marks the "bestanden" record of
//    that id processed ("verwerkt" true, "status" "afgerond") and answers
//    {"success": true}; an unknown or unsafe id is "invalid-argument" /
//    "not-found"; another user's file, or one of another tenant,
//    "permission-denied". A recording (an "audio/" or
//    "video/" content type) stays as it is and is answered with
//    cloudOnlyError("verwerkBestand"): its transcription needs the
//    organisation's cloud backend (no speech engine for recordings here).
//  - "checkClosedModeRestrictions": an installation of its own is never in
//    closed mode: transcription, files and assistants are allowed; support
//    is not, as there is no support desk behind it.
//  - "prepareLocalGenerationPolicy": the generation policy of the signed-in
//    caller's tenant ("locale"), from the tenant's first published
//    "limieten" record: "lokaleGeneratieToegestaan" false refuses with
//    {"success": false, "message": "blokkadeMelding" or a fixed text};
//    otherwise {"success": true, "data": {"offlineModeAllowed" (the record's
//    "offlineModusToegestaan", default true), "policyLimits" ("outputLimit",
//    "contextLimit", "contextTokenLimit" where the record has numbers),
//    "toolSettings" (the record's map, else {}), "additionalSystemPrompt"
//    (the "additionalSystemPrompt" of the AI policy of the caller's school
//    ("medewerkers/<uid>" "hoofdvestiging", "leerlingen/<uid>" "school"),
//    else of the tenant ("tenants/<tenant>"), else the limits record's
//    "extraSysteemPrompt", else ""), "policyInteractionId" (new)}}.
//    No caller is "unauthenticated"; an unsafe locale "invalid-argument".
//  - "getDesktopOfflinePolicy": {"locale"} the same tenant's offline
//    policy, {"success": true, "data": {"offlineModeAllowed" (as above),
//    "additionalSystemPrompt" (as above), "outputLimit", "contextLimit",
//    "contextTokenLimit" (where the record has numbers)}}; a tenant that
//    refuses local generation still answers (working offline is its own
//    switch). The same callers are refused as above.
//  - "groupChat": {"action": "list", "tenantId" (the caller's own)} is
//    {"groups": [], "canCreate": false, "availableGroups": []}, as group
//    chats live in the organisation's cloud backend; any other action is
//    cloudOnlyError("groupChat").
//  - "checkRealtimeAccess": {"allowed": false}: live voice needs the
//    organisation's cloud relays. No caller is "unauthenticated".
//  - "listAiAlerts" and "listWeeklyAiReports": {"tenant", "env",
//    "filters"} of the caller's own tenant, for staff ("admin", "badmin",
//    "super" or "medewerker" claims): {"alerts": []} / {"reports": []}, as
//    the embedded backend runs no monitoring that records any; an unsafe or
//    missing tenant is "invalid-argument", another tenant or a caller
//    without a staff claim "permission-denied".
//  - "saveLesson": {"record" (the lesson's fields in the content wire
//    form: {"__ref": path} a reference into the tenant's database,
//    {"__date": RFC 3339} a timestamp; "id" names it, a new one when
//    absent), "tenant", "env", "status"} upserts "lessen"/<id> of the
//    tenant with the store's metadata; {"success": true, "id"}. Staff of
//    the caller's own tenant only; an existing lesson only by its maker or
//    an administrator ("permission-denied" otherwise).
//  - "listPersonalKnowledgeItems", "savePersonalKnowledgeItem" ({"item":
//    {"title", "content", "tags"}, "id" when changing one}),
//    "deletePersonalKnowledgeItem" ({"id"}): the caller's own notes below
//    their account ("accounts"/<uid>/"persoonlijkeKennis"), in the
//    caller's own "tenant"; {"items": [{"id", "title", "content", "tags",
//    "source", "createdAt", "updatedAt"}]} / {"success": true, "id"} /
//    {"success": true}. A note without a title or an unsafe id is
//    "invalid-argument".
//  - "generateAIResponse" without "mode" and "messages" ({"prompt",
//    "systeemPrompt", "modelIdentifier", "locale"}, as the minutes of a
//    transcript ask): the local model's answer streams as {"type":
//    "token", "content"}; the result is {"success": true, "data":
//    {"response"}}. A blank prompt is "invalid-argument".
//  - "translateContent": {"collection" ("nieuws" or "videos"), "docId",
//    "documentData" (field to text)} for staff: each non-blank text put
//    into every supported language by the local model, one request per
//    language asking for the same JSON object back; {"success": true,
//    "translations": {language: {field: text}}} (a language whose answer
//    held none of the fields is left out). A field that is no text or
//    over 100 kB, an unknown collection or an unsafe id is
//    "invalid-argument"; a caller without a staff claim
//    "permission-denied".
//  - With a LocalBackend as `backend`: every call is recorded in the
//    tenant's "logboeken" and "listAdminLogbook" lists them (see
//    local_call_log.h).
//  - "searchAdminDirectoryFn" (with a LocalBackend as `backend`): see
//    registerLocalDirectorySearch.
// Every other callable of the app answers as cloudOnlyCallables() says.
// The app and the headless backend command both register through here.
void registerLocalHandlers(backend::LocalFunctions& functions, const LocalHandlerServices& services);

// One answer of the local model server to `system` and `user`, without
// tools; every piece goes to `onPiece` as it arrives when one is given
// (the request streams then). `json` asks the server for a JSON answer.
// A failure of the server is "unavailable" with its own text; a stop
// "cancelled". The handlers that only need a text of the model use it.
using LocalModelPieces = std::function<void(const std::string&)>;

// The local model that answers a request: the one `identifier` names
// ("ollama:<name>"); for any other identifier (a cloud model, or none) one
// the server lists: the services' default model when it is there (also as
// "<name>:latest"), else the first model that runs on this computer and
// is no embedding model. A server that lists none is "failed-precondition"
// with a text that says so; a server that cannot be asked keeps the
// default, whose request then fails with the server's own text.
std::string answeringLocalModel(const LocalHandlerServices& services, std::string_view identifier,
                                std::stop_token stop);
std::string askLocalModel(agent::OllamaClient& ollama, const std::string& model, const std::string& system,
                          const std::string& user, std::stop_token stop, const LocalModelPieces& onPiece = {},
                          bool json = false);

// The embedded backend's "searchAdminDirectoryFn": the caller must hold an
// administrator claim; a tenant other than the caller's own needs "super".
// Looks through the published schools, employees and students of the
// tenant's database by name and e-mail, case ignored; at most 50 hits.
void registerLocalDirectorySearch(backend::LocalBackend& local);

// The connector id prefix this machine gives a user's own servers: the app
// connects to such a server itself, so its stored entry keeps its address.
inline constexpr std::string_view kLocalConnectorPrefix = "local-";

// A user's own MCP servers on the embedded backend (registered by
// registerLocalHandlers): "registerPersonalMcpHttpConnector" ({"tenantId",
// "name", "baseUrl", "authType"}) gives a server without sign-in
// ("authType" "none") {"connectorId": "local-<uuid>", "status": "active"}
// for a caller of that tenant; one that signs in needs the cloud backend
// (its secrets are kept there). "disconnectMcpOAuth" ({"connectorId"})
// answers {"success": true}: this machine keeps no server sign-in to end.
// `uuids` (the random source when null) must outlive `functions`.
void registerLocalConnectorHandlers(backend::LocalFunctions& functions, core::UuidSource* uuids = nullptr);

}  // namespace corvane::foundation
