/*
 * Checks where a relay may be reached, converts between the relay's JSON messages and plain
 * structures, and translates Gemini events into realtime-style ones. An incoming text goes through
 * relay::parse to a GeminiLiveEvent, which GeminiEventTranslator::handle turns into emitted events
 * plus effects for the caller. In the other direction, accept matches a function output with a
 * call that handle recorded as pending, and toolResponseMessage writes it. Only the translator
 * keeps state: the open turn's ids and texts, token counts, received audio bytes and pending
 * calls. Malformed input mostly yields an absent value or a skipped entry.
 */
#include "voice/protocol/gemini_live.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "corvane/core/base64.h"

namespace corvane::voice {
namespace {

bool utf8Valid(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // With no destination buffer ICU only measures the text, so a buffer overflow status is the
  // normal outcome for non-empty input. That is why only the two invalid-character codes count as
  // a failure.
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  return status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_CHAR_FOUND;
}

using core::JSONObject;
using core::JSONValue;

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two digits must follow the percent sign: "%4" ends too early and makes the whole text
    // absent.
    if (i + 2 >= text.size()) return std::nullopt;
    auto hex = [](char ch) -> int {
      if (ch >= '0' && ch <= '9') return ch - '0';
      if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
      if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
      return -1;
    };
    const int high = hex(text[i + 1]);
    const int low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "%65" this is 6 * 16 + 5 = 101, the letter "e". The text is decoded once only, so
    // "%2565" becomes "%65" and stays that way.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test comes first because the subtraction is unsigned and would wrap for a text
  // shorter than the suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<GeminiFunctionCall> relayFunctionCall(const JSONValue& object) {
  const JSONValue* id = object.member("id");
  const JSONValue* name = object.member("name");
  // The id later serves as the key of the pending calls, so an empty one is refused. An empty name
  // passes here, and the translator filters by name.
  if (id == nullptr || !id->isString() || id->stringValue()->empty()) return std::nullopt;
  if (name == nullptr || !name->isString()) return std::nullopt;
  const JSONValue* args = object.member("args");
  const JSONValue arguments = args && args->isObject() ? *args : JSONValue(JSONObject{});
  // Arguments that cannot be written as JSON make the call absent instead of passing the exception
  // on.
  try {
    return GeminiFunctionCall{*id->stringValue(), *name->stringValue(), arguments.jsonString()};
  } catch (const core::JSONError&) {
    return std::nullopt;
  }
}

// `out` must have room for `frames` values. The loop also stops when the bytes run out: an odd
// last byte is ignored and the rest of `out` is left as it was.
void pcm16ToFloatSamples(core::ByteView bytes, float* out, std::size_t frames) {
  for (std::size_t i = 0; i < frames && 2 * i + 1 < bytes.size(); ++i) {
    // The low byte comes first and the cast restores the sign: bytes 00 80 give 0x8000, that is
    // -32768 and so -1.0, while FF 7F gives 32767, just under 1.0.
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i]) |
                                                  static_cast<std::uint16_t>(bytes[2 * i + 1] << 8));
    out[i] = static_cast<float>(sample) * (1.0f / 32768.0f);
  }
}

std::optional<std::string> wrappedEventType(const JSONValue& event) {
  if (event.string("type") != std::optional<std::string>("response.event")) return std::nullopt;
  const JSONValue* inner = event.member("event");
  if (inner == nullptr || !inner->isObject()) return std::nullopt;
  return inner->string("type");
}

std::optional<JSONValue> wrappedFunctionCallItem(const JSONValue& event) {
  if (wrappedEventType(event) != std::optional<std::string>("response.output_item.done")) return std::nullopt;
  // wrappedEventType has already shown that "event" is there and is an object, so it needs no null
  // test.
  const JSONValue* item = event.member("event")->member("item");
  if (item == nullptr || !item->isObject()) return std::nullopt;
  if (item->string("type") != std::optional<std::string>("function_call")) return std::nullopt;
  return *item;
}

namespace {

// A host of the trust: one of its hosts, or one DNS label followed by the
// project's own suffix.
bool relayHostIsTrusted(const std::string& host, const RelayTrust& trust) {
  if (host.empty()) return false;
  if (std::find(trust.hosts.begin(), trust.hosts.end(), host) != trust.hosts.end()) return true;
  // Every text ends with an empty suffix, so without the first test a trust that names no project
  // would accept any single label.
  if (trust.projectHostSuffix.empty() || !endsWith(host, trust.projectHostSuffix)) return false;
  const std::string_view label = std::string_view(host).substr(0, host.size() - trust.projectHostSuffix.size());
  // With the suffix "-12.r.run.app", "voice-12.r.run.app" leaves the label "voice" and passes.
  // "a.voice-12.r.run.app" leaves "a.voice", whose dot is not an allowed character.
  return !label.empty() && label.size() <= 63 && label.front() != '-' &&
         std::all_of(label.begin(), label.end(), [](char ch) {
           return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-';
         });
}

}  // namespace

RelayTrust projectRelayTrust(std::string_view projectNumber, std::string_view region) {
  RelayTrust trust;
  const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  const auto regionCharacter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-'; };
  // On bad input the trust goes back with no hosts and no suffix, which matches no address. Dots
  // are not allowed in the region, so it cannot add further labels to the suffix.
  if (projectNumber.empty() || !std::all_of(projectNumber.begin(), projectNumber.end(), digit) || region.empty() ||
      !std::all_of(region.begin(), region.end(), regionCharacter))
    return trust;
  // The leading "-" makes the number match whole: the suffix for project 12 does not fit a host
  // ending in "-912.r.run.app".
  trust.projectHostSuffix = "-" + std::string(projectNumber) + "." + std::string(region) + ".run.app";
  return trust;
}

// Takes the address apart in the order scheme, authority, port, host, path, and gives up at the
// first mismatch. On success the caller gets the text exactly as it came, with any query or
// fragment, not a normalized form.
std::optional<std::string> relayURLIsTrusted(const JSONValue& value, const RelayTrust& trust) {
  if (!value.isString()) return std::nullopt;
  const std::string& url = *value.stringValue();
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos || url.substr(0, schemeEnd) != trust.scheme) return std::nullopt;
  const std::size_t authorityStart = schemeEnd + 3;
  const std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  const std::string authority =
      url.substr(authorityStart, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
  // No user part: "trusted.host@elsewhere" must not pass as the trusted host.
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  std::string host = authority;
  std::optional<std::uint16_t> port;
  if (const auto colon = host.rfind(':'); colon != std::string::npos) {
    const std::string digits = host.substr(colon + 1);
    // At most five digits keeps std::stoul within range, so it cannot throw here.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char ch) { return std::isdigit(ch); })) {
      return std::nullopt;
    }
    const unsigned long number = std::stoul(digits);
    // Tested before the narrowing cast, which would turn 65536 into 0.
    if (number > 65535) return std::nullopt;
    port = static_cast<std::uint16_t>(number);
    host = host.substr(0, colon);
  }
  if (!relayHostIsTrusted(host, trust)) return std::nullopt;
  if (trust.port) {
    // An address without a port differs from a set trust.port too, so that port has to be written
    // out even when it is the scheme's default.
    if (port != trust.port) return std::nullopt;
  } else if (port) {
    // Schemes other than these two have no default here, so a written port such as 443 is refused
    // for them.
    const std::uint16_t standard = trust.scheme == "wss" ? 443 : trust.scheme == "ws" ? 80 : 0;
    if (*port != standard) return std::nullopt;
  }
  // Stays empty when the authority is followed by nothing, "?" or "#", and then fails the
  // comparison with "/voice" below.
  std::string path;
  if (authorityEnd != std::string::npos && url[authorityEnd] == '/') {
    const std::size_t pathEnd = url.find_first_of("?#", authorityEnd);
    path = url.substr(authorityEnd, pathEnd == std::string::npos ? std::string::npos : pathEnd - authorityEnd);
  }
  auto decoded = percentDecoded(path);
  if (!decoded) return std::nullopt;
  // The slash is removed after decoding, so "/voice%2F" passes as well. Only one goes: "/voice//"
  // becomes "/voice/" and is refused.
  if (decoded->size() > 1 && decoded->back() == '/') decoded->pop_back();
  if (*decoded != "/voice") return std::nullopt;
  return url;
}

std::optional<RelayTicket> relayTicket(const JSONValue& answer, const RelayTrust& trust) {
  if (!answer.isObject()) return std::nullopt;
  const JSONValue* url = answer.member("relayUrl");
  if (url == nullptr) return std::nullopt;
  // The address is checked before the ticket is even read, so a RelayTicket never pairs a ticket
  // with an address that did not pass.
  auto trusted = relayURLIsTrusted(*url, trust);
  if (!trusted) return std::nullopt;
  const JSONValue* value = answer.member("value");
  if (value == nullptr || !value->isString() || value->stringValue()->empty()) return std::nullopt;
  return RelayTicket{*trusted, *value->stringValue()};
}

// Counts without converting, and expects valid UTF-8: each lead byte is one unit, or two from 0xF0
// up, where the character needs a surrogate pair. One ASCII letter, one three-byte and one
// four-byte character are 8 bytes but 1 + 1 + 2 = 4 units.
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string truncatedToUTF16(const std::string& text, std::size_t limit) {
  if (utf16Length(text) <= limit) return text;
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::int32_t cut = 0;
  if (U_SUCCESS(status) && characters) {
    characters->setText(unicode);
    // Boundaries are UTF-16 offsets between whole user-visible characters, and the last one within
    // the limit wins. For "ab" plus an emoji of two units and a limit of 3, the boundaries are 0,
    // 1, 2 and 4, so the cut is at 2. A first character longer than the limit leaves an empty
    // text.
    for (std::int32_t boundary = characters->first(); boundary != icu::BreakIterator::DONE;
         boundary = characters->next()) {
      if (static_cast<std::size_t>(boundary) > limit) break;
      cut = boundary;
    }
  } else {
    // Without a break iterator the cut is at the limit itself, moved back by one if it would
    // separate the halves of a surrogate pair. Combined characters may be split in this case.
    cut = static_cast<std::int32_t>(limit);
    if (cut > 0 && U16_IS_LEAD(unicode.charAt(cut - 1))) --cut;
  }
  std::string out;
  unicode.tempSubString(0, cut).toUTF8String(out);
  return out;
}

bool isSafeMediaName(std::string_view name) {
  // The explicit length of 3 keeps the NUL in the search set; built from the bare literal, the
  // view would end before it.
  return !name.empty() && name != "." && name != ".." && name.size() <= 1024 &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::vector<JSONValue> contextParts(const std::string& name, const std::string& mimeType, const core::Bytes& bytes) {
  // JSON is matched exactly, so a type with parameters after "application/json" is treated as an
  // attachment.
  const bool textual = mimeType.rfind("text/", 0) == 0 || mimeType == "application/json";
  std::string text(bytes.begin(), bytes.end());
  // A file that claims to be text but is not valid UTF-8 falls through to the Base64 form, which
  // can carry any bytes.
  if (textual && utf8Valid(text)) return {JSONValue::object({{"text", "[Document: " + name + "]\n" + text}})};
  return {JSONValue::object({{"inlineData", JSONValue::object({{"mimeType", mimeType}, {"data", core::base64Encode(bytes)}})}}),
          JSONValue::object({{"text", "[Attachment: " + name + "]"}})};
}

namespace relay {

std::optional<core::Bytes> pcmAudio(const JSONValue& part) {
  const JSONValue* inline_ = part.member("inlineData");
  if (inline_ == nullptr || !inline_->isObject()) return std::nullopt;
  const auto mime = inline_->string("mimeType");
  const auto data = inline_->string("data");
  // Only the start of the type is compared, so "audio/pcm;rate=24000" is accepted. The rate itself
  // is not read.
  if (!mime || mime->rfind("audio/pcm", 0) != 0 || !data) return std::nullopt;
  return core::base64Decode(*data);
}

// The kind starts as failure and stays so for a text that is no JSON object or has no "type". A
// "type" that is merely unknown is ignored instead. Known types with missing or misshapen content
// still give an event, just an empty one.
Message parse(std::string_view text) {
  Message message;
  const auto json = JSONValue::tryParse(text);
  if (!json || !json->isObject()) return message;
  const auto type = json->string("type");
  if (!type) return message;
  if (*type == "ready") {
    message.kind = Message::Kind::ready;
    message.model = json->string("model");
  } else if (*type == "error") {
    message.kind = Message::Kind::failure;
  } else if (*type == "usage") {
    message.kind = Message::Kind::event;
    const JSONValue* usage = json->member("usageMetadata");
    if (usage && usage->isObject()) {
      if (auto n = usage->number("promptTokenCount")) message.event.inputTokens = static_cast<std::int64_t>(*n);
      if (auto n = usage->number("responseTokenCount")) message.event.outputTokens = static_cast<std::int64_t>(*n);
    }
  } else if (*type == "serverContent") {
    message.kind = Message::Kind::event;
    auto transcript = [&](std::string_view key) -> std::optional<std::string> {
      const JSONValue* object = json->member(key);
      if (object == nullptr || !object->isObject()) return std::nullopt;
      return object->string("text");
    };
    message.event.inputTranscript = transcript("inputTranscription");
    message.event.outputTranscript = transcript("outputTranscription");
    message.event.interrupted = json->flag("interrupted").value_or(false);
    message.event.turnComplete = json->flag("turnComplete").value_or(false);
    const JSONValue* turn = json->member("modelTurn");
    const JSONValue* parts = turn ? turn->member("parts") : nullptr;
    if (parts && parts->isArray()) {
      for (const auto& part : *parts->arrayValue()) {
        // Parts that are not PCM audio are skipped, and the chunks keep their order, which is the
        // playing order.
        if (auto audio = pcmAudio(part)) message.event.audio.push_back(std::move(*audio));
      }
    }
  } else if (*type == "toolCall") {
    message.kind = Message::Kind::event;
    const JSONValue* calls = json->member("functionCalls");
    // One entry that is not an object discards the whole list, whereas an object without a usable
    // id or name is dropped alone. So [call, 5] gives no calls, and [call, {}] gives one.
    if (calls && calls->isArray() &&
        std::all_of(calls->arrayValue()->begin(), calls->arrayValue()->end(),
                    [](const JSONValue& call) { return call.isObject(); })) {
      for (const auto& call : *calls->arrayValue()) {
        if (auto parsed = relayFunctionCall(call)) message.event.functionCalls.push_back(std::move(*parsed));
      }
    }
  } else if (*type == "toolCallCancellation") {
    message.kind = Message::Kind::event;
    const JSONValue* ids = json->member("ids");
    if (ids && ids->isArray()) {
      for (const auto& id : *ids->arrayValue()) {
        if (id.isString() && !id.stringValue()->empty()) message.event.cancelledCalls.push_back(*id.stringValue());
      }
    }
  } else {
    message.kind = Message::Kind::ignored;
  }
  return message;
}

// Splits twice: long turns into entries of at most kPartsPerEntry parts, then the entries into
// messages. A turn of 120 parts becomes entries of 50, 50 and 20 with the same role, and 250
// entries become messages of 100, 100 and 50. A turn without parts gives no entry, and without
// entries there is no message at all.
std::vector<std::string> contentMessages(const std::vector<Turn>& turns, bool turnComplete) {
  std::vector<JSONValue> entries;
  for (const auto& turn : turns) {
    for (std::size_t start = 0; start < turn.parts.size(); start += kPartsPerEntry) {
      const std::size_t end = std::min(turn.parts.size(), start + kPartsPerEntry);
      JSONValue::Array parts(turn.parts.begin() + static_cast<std::ptrdiff_t>(start),
                             turn.parts.begin() + static_cast<std::ptrdiff_t>(end));
      entries.push_back(JSONValue::object({{"role", turn.role}, {"parts", JSONValue(std::move(parts))}}));
    }
  }
  std::vector<std::string> messages;
  for (std::size_t start = 0; start < entries.size(); start += kEntriesPerMessage) {
    const std::size_t end = std::min(entries.size(), start + kEntriesPerMessage);
    JSONValue::Array group(entries.begin() + static_cast<std::ptrdiff_t>(start),
                           entries.begin() + static_cast<std::ptrdiff_t>(end));
    // Only the final message may end the turn; the earlier ones say false so that the turn stays
    // open until everything has been sent.
    const bool last = end == entries.size();
    try {
      messages.push_back(JSONValue::object({{"type", "content"},
                                            {"turnComplete", last && turnComplete},
                                            {"turns", JSONValue(std::move(group))}})
                             .jsonString());
    } catch (const core::JSONError&) {
      // A message that cannot be written is left out; the others go.
    }
  }
  return messages;
}

std::optional<std::string> toolResponseMessage(const std::string& id, const std::string& name,
                                               const std::string& output) {
  try {
    // The limit counts UTF-16 units, not bytes, and the cut falls between whole characters where
    // ICU can find them.
    const JSONValue response = JSONValue::object(
        {{"id", id}, {"name", name}, {"response", JSONValue::object({{"content", truncatedToUTF16(output, kToolOutputLimit)}})}});
    return JSONValue::object({{"type", "toolResponse"}, {"functionResponses", JSONValue::array({response})}})
        .jsonString();
  } catch (const core::JSONError&) {
    return std::nullopt;
  }
}

std::string ticketMessage(const std::string& ticket) { return JSONValue::object({{"ticket", ticket}}).jsonString(); }

// For 15000 bytes the frames are 6400, 6400 and 2200. The frame size is even, so no 16-bit sample
// is divided between two frames. Empty input gives no frames.
std::vector<core::Bytes> audioFrames(core::ByteView pcm) {
  std::vector<core::Bytes> frames;
  for (std::size_t start = 0; start < pcm.size(); start += kAudioFrameBytes) {
    const std::size_t end = std::min(pcm.size(), start + kAudioFrameBytes);
    frames.emplace_back(pcm.begin() + static_cast<std::ptrdiff_t>(start), pcm.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return frames;
}

}  // namespace relay

// ---- GeminiEventTranslator ---------------------------------------------------------

GeminiEventTranslator::GeminiEventTranslator(Emit emit, Ids ids) : emit_(std::move(emit)), ids_(std::move(ids)) {}

// Opens a turn with fresh ids and cleared texts and counts, then announces it. The state is reset
// before the first emit, so a listener already sees the new turn. Pending calls and the received
// byte count carry over from turn to turn.
void GeminiEventTranslator::beginTurn() {
  userID_ = ids_();
  responseID_ = ids_();
  inputText_.clear();
  outputText_.clear();
  turnComplete_ = false;
  inputTokens_ = 0;
  outputTokens_ = 0;
  emit_(JSONValue::object({{"type", "input_audio_buffer.speech_started"}}));
  emit_(JSONValue::object({{"type", "input_audio_buffer.committed"}, {"item_id", userID_}}));
  emit_(JSONValue::object({{"type", "response.created"}, {"response", JSONValue::object({{"id", responseID_}})}}));
}

// For a new translator, the input transcript "Hi", the output transcript "Hello" and a turn
// completion, in three events, emit the three opening events, the transcription "Hi", the delta
// "Hello" and a "response.done" holding "Hello". Completion is handled last so that text arriving
// in the same event is still part of that final response.
GeminiEventTranslator::Effects GeminiEventTranslator::handle(const GeminiLiveEvent& event) {
  Effects effects;
  // Cancellations come before new calls, so an id that is in both lists ends up pending.
  for (const auto& id : event.cancelledCalls) pendingFunctions_.erase(id);
  for (const auto& call : event.functionCalls) {
    // A repeated id is not announced again while its first call is still pending.
    if (pendingFunctions_.count(call.id)) continue;
    if (call.name != "personal_knowledge" && call.name != "search_documents") continue;
    // The response id is empty before the first turn and after each "response.done", so a call
    // arriving then opens a turn of its own.
    if (responseID_.empty()) beginTurn();
    // Recorded before the emit, so a listener that answers at once through accept finds the call.
    pendingFunctions_[call.id] = call.name;
    emit_(JSONValue::object(
        {{"type", "native.function_call"}, {"call_id", call.id}, {"name", call.name}, {"arguments", call.arguments}}));
  }
  if (event.inputTokens) inputTokens_ = *event.inputTokens;
  if (event.outputTokens) outputTokens_ = *event.outputTokens;
  // An interruption only stops playback: the turn and its response id stay open until a completion
  // arrives.
  if (event.interrupted) {
    effects.interrupted = true;
    emit_(JSONValue::object({{"type", "native.playback.ended"}}));
  }
  if (event.inputTranscript && !event.inputTranscript->empty()) {
    if (turnComplete_) beginTurn();
    // Pieces are joined and the whole text so far is sent under the same item id: "Hel" and then
    // "lo" are emitted as "Hel" and "Hello". The output transcript below sends only the new piece
    // and keeps the joined text for "response.done".
    inputText_ += *event.inputTranscript;
    emit_(JSONValue::object({{"type", "conversation.item.input_audio_transcription.completed"},
                             {"item_id", userID_},
                             {"transcript", inputText_}}));
  }
  if (event.outputTranscript && !event.outputTranscript->empty()) {
    if (responseID_.empty()) beginTurn();
    outputText_ += *event.outputTranscript;
    emit_(JSONValue::object({{"type", "response.output_audio_transcript.delta"},
                             {"response_id", responseID_},
                             {"delta", *event.outputTranscript}}));
  }
  // Audio goes back to the caller rather than through emit, and it does not open a turn by itself.
  for (const auto& chunk : event.audio) {
    receivedAudioBytes_ += static_cast<std::int64_t>(chunk.size());
    effects.audio.push_back(chunk);
  }
  if (event.turnComplete) {
    effects.turnComplete = true;
    // A completion without an open turn is still reported in the effects, but emits no
    // "response.done".
    if (!responseID_.empty()) {
      const JSONValue content = JSONValue::object({{"type", "output_audio"}, {"transcript", outputText_}});
      const JSONValue output = JSONValue::object({{"type", "message"}, {"content", JSONValue::array({content})}});
      emit_(JSONValue::object(
          {{"type", "response.done"},
           {"response", JSONValue::object({{"id", responseID_},
                                           {"status", "completed"},
                                           {"output", JSONValue::array({output})},
                                           {"usage", JSONValue::object({{"input_tokens", inputTokens_},
                                                                        {"output_tokens", outputTokens_}})}})}}));
      // The flag and the empty id change together and both mean that no turn is open; the input
      // transcript tests the one, calls and the output transcript the other.
      turnComplete_ = true;
      responseID_.clear();
    }
  }
  return effects;
}

// Returns true when the event was dealt with here. `response` is written only for a function
// output that can be sent on, so after a session update the caller finds it unchanged.
bool GeminiEventTranslator::accept(const JSONValue& clientEvent, std::optional<ToolResponse>& response) {
  const auto type = clientEvent.string("type");
  if (type == std::optional<std::string>("session.update")) {
    emit_(JSONValue::object({{"type", "session.updated"}}));
    return true;
  }
  if (type != std::optional<std::string>("conversation.item.create")) return false;
  const JSONValue* item = clientEvent.member("item");
  if (item == nullptr || !item->isObject()) return false;
  if (item->string("type") != std::optional<std::string>("function_call_output")) return false;
  const auto callId = item->string("call_id");
  if (!callId) return false;
  const auto pending = pendingFunctions_.find(*callId);
  // An unknown, cancelled or already answered call ends here, so a late output for it is not sent.
  if (pending == pendingFunctions_.end()) return false;
  // The name is copied first because the erase makes the iterator invalid. With the entry gone, a
  // call can be answered only once.
  const std::string name = pending->second;
  pendingFunctions_.erase(pending);
  const auto output = item->string("output");
  if (!output) return false;
  response = ToolResponse{name, *callId, *output};
  return true;
}

}  // namespace corvane::voice
