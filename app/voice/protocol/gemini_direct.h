#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/bytes.h"
#include "voice/protocol/gemini_live.h"
#include "voice/protocol/voice_configuration.h"

// The messages of a direct live session with the Gemini model: the
// application sets the session up itself and speaks the live service's own
// websocket messages (the relay speaks its own protocol, in gemini_live.h).
namespace corvane::voice::direct {

inline constexpr const char* kModel = "gemini-3.8-live";
// The live service's own address, in its "eu" location: the only place a
// direct session is opened with the user's credential.
inline constexpr const char* kLiveServiceAddress =
    "wss://firebasevertexai.googleapis.com/ws/google.firebase.vertexai.v1beta.LlmBidiService/BidiGenerateContent/"
    "locations/eu";

// The first message: model, audio answers in the configuration's voice,
// both transcriptions, Google Search and one tool per function, and the
// session's instruction.
std::string setupMessage(const NativeVoiceConfiguration& configuration);
// A server message: "setupComplete" is the ready message; content, tool
// calls, cancellations and usage are one event; an "error" or a text that
// is no object is a failure; anything else is ignored.
relay::Message parse(std::string_view text);
// 16 kHz 16-bit mono microphone audio as realtime input.
std::string audioMessage(core::ByteView pcm16k);
// All turns in one client content message; a part that is neither text nor
// inline data with a MIME type and valid Base64 is dropped (its turn stays).
std::string contentMessage(const std::vector<relay::Turn>& turns, bool turnComplete);
// The function response of one call, its output whole.
std::string toolResponseMessage(const std::string& id, const std::string& name, const std::string& output);

// Whether a direct session may be opened at `url`: "wss", or "ws" to this
// computer only.
bool endpointIsSecure(std::string_view scheme, std::string_view host);

}  // namespace corvane::voice::direct
