#pragma once

#include "corvane/backend/functions.h"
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

// "editAssistantWithAi" ("propose") through the local model server: the
// assistant's texts ("current": "naam", "beschrijving", "systeemPrompt",
// "eerstePrompt") rewritten as the request ("prompt") asks, with the
// conversation so far ("history"); the result is {"proposed": the texts
// the model gave back (only those keys), "revision": the one the request
// named, "explanation"}. Staff of the tenant only.
core::JSONValue proposeAssistantEditLocally(const core::JSONValue& data, const backend::CallContext& context,
                                            const LocalHandlerServices& services);

}  // namespace corvane::foundation
