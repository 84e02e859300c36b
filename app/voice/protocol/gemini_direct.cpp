/*
 * Turns a direct session's data into the JSON texts it sends, and turns each server text into one
 * relay::Message. The reading side has no field rules of its own: each known part of a server
 * message is rewritten in the relay's form, run through relay::parse, and folded into a single
 * event by merge. The functions keep no state between calls, so the caller is responsible for
 * sending the setup message first.
 */
#include "voice/protocol/gemini_direct.h"

#include "corvane/core/base64.h"

namespace corvane::voice::direct {
namespace {

using core::JSONValue;

// The relay's form of one part of a server message ({"type": kind, ...}).
JSONValue typed(const JSONValue& inner, const char* kind) {
  // A part that is not an object becomes {} so that a "type" can be written into it: "toolCall":
  // null turns into {"type": "toolCall"}, which parses as an event without calls.
  JSONValue out = inner.isObject() ? inner : JSONValue(core::JSONObject{});
  out["type"] = kind;
  return out;
}

// Lists are appended and flags are or-ed, while transcripts and token counts are replaced only
// when `from` has them, so an absent value never wipes one that an earlier part gave.
void merge(GeminiLiveEvent& into, GeminiLiveEvent from) {
  for (auto& call : from.functionCalls) into.functionCalls.push_back(std::move(call));
  for (auto& id : from.cancelledCalls) into.cancelledCalls.push_back(std::move(id));
  if (from.inputTranscript) into.inputTranscript = std::move(from.inputTranscript);
  if (from.outputTranscript) into.outputTranscript = std::move(from.outputTranscript);
  for (auto& chunk : from.audio) into.audio.push_back(std::move(chunk));
  into.interrupted = into.interrupted || from.interrupted;
  into.turnComplete = into.turnComplete || from.turnComplete;
  if (from.inputTokens) into.inputTokens = from.inputTokens;
  if (from.outputTokens) into.outputTokens = from.outputTokens;
}

}  // namespace

std::string setupMessage(const NativeVoiceConfiguration& configuration) {
  JSONValue::Array tools = {JSONValue::object({{"googleSearch", JSONValue(core::JSONObject{})}})};
  // Every function gets a tool entry of its own beside the search entry, so two names give an
  // array of three.
  for (const auto& name : configuration.geminiFunctionNames()) {
    tools.push_back(JSONValue::object({{"functionDeclarations", JSONValue::array({voiceFunctionDeclaration(name)})}}));
  }
  const JSONValue speech = JSONValue::object(
      {{"voiceConfig",
        JSONValue::object({{"prebuiltVoiceConfig", JSONValue::object({{"voiceName", configuration.geminiVoice}})}})}});
  const JSONValue setup = JSONValue::object(
      {{"model", std::string("models/") + kModel},
       {"generationConfig", JSONValue::object({{"responseModalities", JSONValue::array({"AUDIO"})}, {"speechConfig", speech}})},
       {"systemInstruction",
        JSONValue::object({{"role", "system"},
                           {"parts", JSONValue::array({JSONValue::object({{"text", configuration.sessionInstruction()}})})}})},
       {"tools", JSONValue(std::move(tools))},
       {"inputAudioTranscription", JSONValue(core::JSONObject{})},
       {"outputAudioTranscription", JSONValue(core::JSONObject{})}});
  return JSONValue::object({{"setup", setup}}).jsonString();
}

relay::Message parse(std::string_view text) {
  relay::Message message;
  const auto json = JSONValue::tryParse(text);
  // A fresh Message has the kind failure, so returning it untouched reports the failure. An
  // "error" member wins over whatever else the object holds.
  if (!json || !json->isObject() || json->member("error") != nullptr) return message;
  // Checked before the content parts: when this member is present, nothing else in the message is
  // read. The model comes from the constant, not from the answer.
  if (json->member("setupComplete") != nullptr) {
    message.kind = relay::Message::Kind::ready;
    message.model = kModel;
    return message;
  }
  // From here the message counts as ignored until some part raises it to an event.
  message.kind = relay::Message::Kind::ignored;
  for (const char* kind : {"serverContent", "toolCall", "toolCallCancellation"}) {
    if (const JSONValue* inner = json->member(kind)) {
      const relay::Message part = relay::parse(typed(*inner, kind).jsonString());
      if (part.kind != relay::Message::Kind::event) continue;
      message.kind = relay::Message::Kind::event;
      merge(message.event, part.event);
    }
  }
  // Unlike the other parts, usage stays nested under its own key, because relay::parse looks for
  // it there. A message with "serverContent": {"turnComplete": true} and a "promptTokenCount" of
  // 12 gives one event with both turnComplete and inputTokens 12.
  if (const JSONValue* usage = json->member("usageMetadata")) {
    const relay::Message part =
        relay::parse(JSONValue::object({{"type", "usage"}, {"usageMetadata", *usage}}).jsonString());
    message.kind = relay::Message::Kind::event;
    merge(message.event, part.event);
  }
  if (message.kind == relay::Message::Kind::ignored) {
    // Only the first key is kept as the kind; an empty object leaves otherKind unset.
    for (const auto& [key, value] : *json->objectValue()) {
      message.otherKind = key;
      break;
    }
  }
  return message;
}

std::string audioMessage(core::ByteView pcm16k) {
  return JSONValue::object(
             {{"realtimeInput",
               JSONValue::object({{"audio", JSONValue::object({{"data", core::base64Encode(pcm16k)},
                                                               {"mimeType", "audio/pcm;rate=16000"}})}})}})
      .jsonString();
}

// Nothing is split here, unlike relay::contentMessages, so the result is one message whatever the
// number of turns and parts.
std::string contentMessage(const std::vector<relay::Turn>& turns, bool turnComplete) {
  JSONValue::Array contents;
  for (const auto& turn : turns) {
    JSONValue::Array parts;
    for (const auto& part : turn.parts) {
      // Text wins when a part has both forms. Parts are rebuilt rather than copied, so members
      // other than the ones named here are not sent.
      if (auto text = part.string("text")) {
        parts.push_back(JSONValue::object({{"text", *text}}));
        continue;
      }
      const JSONValue* data = part.member("inlineData");
      const auto mime = data ? data->string("mimeType") : std::nullopt;
      const auto encoded = data ? data->string("data") : std::nullopt;
      // The decoding only tests the data; the text that was given is what goes out.
      if (mime && encoded && core::base64Decode(*encoded)) {
        parts.push_back(JSONValue::object({{"inlineData", JSONValue::object({{"mimeType", *mime}, {"data", *encoded}})}}));
      }
    }
    contents.push_back(JSONValue::object({{"role", turn.role}, {"parts", JSONValue(std::move(parts))}}));
  }
  return JSONValue::object(
             {{"clientContent", JSONValue::object({{"turns", JSONValue(std::move(contents))}, {"turnComplete", turnComplete}})}})
      .jsonString();
}

// The output is not shortened as relay::toolResponseMessage does, and a JSON error is not caught
// here, so it would reach the caller.
std::string toolResponseMessage(const std::string& id, const std::string& name, const std::string& output) {
  const JSONValue response =
      JSONValue::object({{"id", id}, {"name", name}, {"response", JSONValue::object({{"content", output}})}});
  return JSONValue::object({{"toolResponse", JSONValue::object({{"functionResponses", JSONValue::array({response})}})}})
      .jsonString();
}

bool endpointIsSecure(std::string_view scheme, std::string_view host) {
  // Comparisons are exact: "WSS" is refused, and the IPv6 loopback passes only without brackets.
  if (scheme == "wss") return !host.empty();
  return scheme == "ws" && (host == "127.0.0.1" || host == "localhost" || host == "::1");
}

}  // namespace corvane::voice::direct
