#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/core/json_value.h"

namespace corvane::voice {

// One function call of the Gemini model; `arguments` is the call's argument
// object as JSON text.
struct GeminiFunctionCall {
  std::string id;
  std::string name;
  std::string arguments;
  friend bool operator==(const GeminiFunctionCall&, const GeminiFunctionCall&) = default;
};

// One server message of a Gemini live conversation.
struct GeminiLiveEvent {
  std::vector<GeminiFunctionCall> functionCalls;
  std::vector<std::string> cancelledCalls;
  std::optional<std::string> inputTranscript;
  std::optional<std::string> outputTranscript;
  std::vector<core::Bytes> audio;  // 16-bit little-endian mono PCM at 24 kHz
  bool interrupted = false;
  bool turnComplete = false;
  std::optional<std::int64_t> inputTokens;
  std::optional<std::int64_t> outputTokens;
  friend bool operator==(const GeminiLiveEvent&, const GeminiLiveEvent&) = default;
};

// A relay function call: "id" a non-empty text, "name" a text, "args" an
// object (anything else reads as {}); absent otherwise.
std::optional<GeminiFunctionCall> relayFunctionCall(const core::JSONValue& object);

// Little-endian 16-bit samples as floats (times 1/32768), `frames` of them.
void pcm16ToFloatSamples(core::ByteView bytes, float* out, std::size_t frames);

// The inner type of a "response.event" envelope.
std::optional<std::string> wrappedEventType(const core::JSONValue& event);
// The "function_call" item of a wrapped "response.output_item.done".
std::optional<core::JSONValue> wrappedFunctionCallItem(const core::JSONValue& event);

// Where a relay may be: the ticket goes only to an address that passes.
// Nothing is trusted by default: the application names its own project's
// relay (projectRelayTrust), tests their local one.
struct RelayTrust {
  std::string scheme = "wss";
  // Hosts trusted exactly as written.
  std::vector<std::string> hosts;
  // The hosting addresses of this project's own services: a host that is
  // one DNS label (lower-case letters, digits, "-") followed by exactly
  // this text, such as "voice-relay" + "-123456789012.europe-west1.run.app".
  // Empty: none. A platform domain alone (".run.app") is never enough,
  // since anyone can deploy under it.
  std::string projectHostSuffix;
  // The one port the address may name; none: only the scheme's default
  // (no port written, or 443 for "wss", 80 for "ws").
  std::optional<std::uint16_t> port;
};

// The relay trust of the backend project whose number is `projectNumber`
// with its services in `region`: "wss" to a service of that project,
// "<service>-<projectNumber>.<region>.run.app", on the default port. No
// project number (or one that is not all digits): nothing is trusted.
RelayTrust projectRelayTrust(std::string_view projectNumber, std::string_view region);

struct RelayTicket {
  std::string url;
  std::string ticket;
  friend bool operator==(const RelayTicket&, const RelayTicket&) = default;
};

// The address when it is a text with the trusted scheme, a trusted host
// (case-sensitive), the trusted port and the path "/voice" (percent-decoded,
// one trailing slash removed); absent otherwise.
std::optional<std::string> relayURLIsTrusted(const core::JSONValue& value, const RelayTrust& trust = {});
std::optional<RelayTicket> relayTicket(const core::JSONValue& answer, const RelayTrust& trust = {});

// Whether `name` may name a file of the media folder: not empty, "." or
// "..", without "/", "\" or NUL, at most 1024 bytes.
bool isSafeMediaName(std::string_view name);
// The context parts of one document or attachment: a text document (a
// "text/" type or JSON, valid UTF-8) is one text part with its label; any
// other file is its inline data followed by its attachment label.
std::vector<core::JSONValue> contextParts(const std::string& name, const std::string& mimeType, const core::Bytes& bytes);

// The longest prefix of whole characters whose UTF-16 length is at most
// `limit`.
std::string truncatedToUTF16(const std::string& text, std::size_t limit);
std::size_t utf16Length(std::string_view text);

namespace relay {

inline constexpr std::size_t kPartsPerEntry = 50;
inline constexpr std::size_t kEntriesPerMessage = 100;
inline constexpr std::size_t kToolOutputLimit = 200000;
inline constexpr std::size_t kAudioFrameBytes = 6400;
inline constexpr std::size_t kLargestMessage = 4194304;

struct Message {
  enum class Kind { event, ready, failure, ignored };
  Kind kind = Kind::failure;
  GeminiLiveEvent event;
  std::optional<std::string> model;  // of a ready message
  // The kind of a direct session's message that gives no event (a session
  // resumption update, a going-away notice), for the log.
  std::optional<std::string> otherKind;
};

struct Turn {
  std::string role;
  std::vector<core::JSONValue> parts;  // {"text"} or {"inlineData": {"mimeType", "data"}}
};

Message parse(std::string_view text);
std::optional<core::Bytes> pcmAudio(const core::JSONValue& part);
std::vector<std::string> contentMessages(const std::vector<Turn>& turns, bool turnComplete);
std::optional<std::string> toolResponseMessage(const std::string& id, const std::string& name,
                                               const std::string& output);
std::string ticketMessage(const std::string& ticket);
// Consecutive slices of at most kAudioFrameBytes.
std::vector<core::Bytes> audioFrames(core::ByteView pcm);

}  // namespace relay

// Turns Gemini events into the realtime-style events the voice session
// understands, keeping the turn state those events need. Plain state:
// the transport owns one per connection and calls it on one thread.
class GeminiEventTranslator {
 public:
  using Emit = std::function<void(const core::JSONValue&)>;
  using Ids = std::function<std::string()>;  // upper-case UUID text

  GeminiEventTranslator(Emit emit, Ids ids);

  struct Effects {
    bool interrupted = false;  // stop playback, release the echo guard
    bool turnComplete = false;
    std::vector<core::Bytes> audio;  // to play, in order
  };
  // Emits the events of `event` and tells the caller what else to do.
  Effects handle(const GeminiLiveEvent& event);

  // A client event from the session: "session.update" is answered with
  // "session.updated"; a "function_call_output" for a pending call gives
  // the tool response to send (name, id, output). Other events: nothing.
  struct ToolResponse {
    std::string name;
    std::string id;
    std::string output;
  };
  bool accept(const core::JSONValue& clientEvent, std::optional<ToolResponse>& response);

  std::int64_t receivedAudioBytes() const { return receivedAudioBytes_; }
  const std::map<std::string, std::string>& pendingFunctions() const { return pendingFunctions_; }
  void clearPending() { pendingFunctions_.clear(); }

 private:
  void beginTurn();

  Emit emit_;
  Ids ids_;
  std::string userID_;
  std::string responseID_;
  std::string inputText_;
  std::string outputText_;
  bool turnComplete_ = true;
  std::int64_t inputTokens_ = 0;
  std::int64_t outputTokens_ = 0;
  std::int64_t receivedAudioBytes_ = 0;
  std::map<std::string, std::string> pendingFunctions_;
};

}  // namespace corvane::voice
