#pragma once

#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/local_handlers.h"

namespace corvane::foundation {

// "generateAIResponse" in its plain form ({"prompt", "systeemPrompt",
// "modelIdentifier", "locale"}, no "mode" and no "messages"): the local
// model's answer streams as {"type": "token", "content"} and the result is
// {"success": true, "data": {"response"}}.
core::JSONValue answerPromptLocally(const core::JSONValue& data, const backend::CallContext& context,
                                    const LocalHandlerServices& services);

// "translateContent" through the local model server; see local_handlers.h.
core::JSONValue translateContentLocally(const core::JSONValue& data, const backend::CallContext& context,
                                        const LocalHandlerServices& services);

// The AI editors' proposals through the local model server:
// "editAssistantWithAi" (the assistant's "naam", "beschrijving",
// "systeemPrompt", "eerstePrompt") and "editLessonWithAi" (the lesson's
// fields as its editor sends them under "current"), each rewritten as the
// request ("prompt") asks, with the conversation so far ("history"). The
// result is {"proposed": the fields the model gave back, of the kind sent
// (only those keys), "revision": the one the request named,
// "explanation"}. Staff of the tenant only.
void registerLocalEditProposals(backend::LocalFunctions& functions, const LocalHandlerServices& services);

}  // namespace corvane::foundation
