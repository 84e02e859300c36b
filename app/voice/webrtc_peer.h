#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane::voice {

// One WebRTC peer connection of a conversation: the microphone as an Opus
// track, the remote audio played on the speaker, and the "oai-events" data
// channel. It lives in libcorvane_app_voice_webrtc.so (GStreamer's
// webrtcbin), loaded with the first realtime conversation. Every callback
// arrives on one of GStreamer's threads; the caller hops to its own.
class WebRtcPeer {
 public:
  enum class ChannelState { connecting, open, closing, closed };
  enum class IceConnection { fresh, checking, connected, completed, failed, disconnected, closed };

  struct Callbacks {
    std::function<void(ChannelState)> channelState;
    std::function<void(std::string)> message;  // text messages of the data channel
    std::function<void(IceConnection)> iceConnection;
    std::function<void()> gatheringComplete;
    std::function<void(std::string encoding)> remoteAudio;  // a remote audio track arrived
  };
  // A description, or why there is none.
  using Described = std::function<void(std::optional<std::string> sdp, std::string error)>;

  virtual ~WebRtcPeer() = default;

  // Set once, before the first offer or answer.
  virtual void setCallbacks(Callbacks callbacks) = 0;
  // Offers to send and receive audio and the data channel, and takes the
  // offer as the local description.
  virtual void createOffer(Described done) = 0;
  // The answering side (a second peer in tests): takes `offer`, answers,
  // and gives the answer once the candidates are gathered.
  virtual void answer(const std::string& offer, Described done) = 0;
  virtual void setRemoteAnswer(const std::string& sdp, std::function<void(std::string error)> done) = 0;
  // The local description with the candidates gathered so far.
  virtual std::optional<std::string> localDescription() const = 0;
  virtual bool gatheringDone() const = 0;
  // A text message on the open data channel; false when it is not open.
  virtual bool sendText(const std::string& text) = 0;
  // A disabled microphone sends silence.
  virtual void setMicrophoneEnabled(bool enabled) = 0;
  // The microphone's current level, 0..1 (after the mute).
  virtual double inputLevel() const = 0;
  // The level of what is sent, after the echo canceller, 0..1.
  virtual double sentLevel() const = 0;
  // Bytes of remote audio decoded so far.
  virtual std::int64_t decodedAudioBytes() const = 0;
  // Ends the connection; no callback follows.
  virtual void close() = 0;
};

struct WebRtcPeerOptions {
  // GStreamer descriptions of the microphone and the speaker (tests give a
  // test tone and a silent sink).
  std::string microphone = "autoaudiosrc";
  std::string speaker = "autoaudiosink";
  // Cancels the speaker's sound in the microphone.
  bool echoCancellation = true;
  // The answering side (tests): takes the data channel the offer brings.
  bool answering = false;
};

// Why no peer could be made: the text for the log, and whether the
// microphone was at fault (it would not open, or the computer has none).
struct WebRtcPeerProblem {
  enum class Device { none, microphone, noMicrophone };
  std::string text;
  Device device = Device::none;
};

// The table libcorvane_app_voice_webrtc.so gives.
struct WebRtcModule {
  std::unique_ptr<WebRtcPeer> (*makePeer)(const WebRtcPeerOptions& options, WebRtcPeerProblem& problem);
};

// The module, loaded on first use; null (with `problem`) when it cannot be.
const WebRtcModule* webRtcModule(std::string* problem = nullptr);

}  // namespace corvane::voice
