#pragma once

#include <string>

#include "corvane/backend/local_backend.h"

namespace corvane::agent {
class OllamaClient;
}
namespace corvane::core {
class UuidSource;
}

namespace corvane::foundation {

// What the local stand-ins of the backend's functions use. Not owned.
struct LocalHandlerServices {
  // The local model server behind "generateAIResponse"; without one that
  // function is not registered.
  agent::OllamaClient* ollama = nullptr;
  // The model for requests that name no local model ("ollama:<name>").
  std::string defaultModel = "llama3.2";
  // The database holding "bestanden" (the default database).
  backend::DocumentDatabase* database = nullptr;
  core::UuidSource* uuids = nullptr;  // message ids; the random source when null
};

// Serves on the local backend, so the cloud road works offline:
//  - "generateAIResponse": the model request (mode "model", "messages" in
//    the agent's message JSON form) goes to the local model server; every
//    streamed piece is emitted as {"type": "model_chunk", "chunk": {...}}
//    and the result is {"success": true, "data": {"message": ...}}.
//  - "verwerkBestand": {"fileId", "locale"} marks the "bestanden" record of
//    that id processed and answers {"success": true}; an unknown or unsafe
//    id is "invalid-argument" / "not-found".
void registerLocalHandlers(backend::LocalFunctions& functions, const LocalHandlerServices& services);

}  // namespace corvane::foundation
