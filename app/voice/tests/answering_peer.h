/*
 * Gives voice tests a WebRTC call partner in the same process, so a transport can be run against a
 * real peer without a provider or sound hardware. The peer's callbacks store what arrives in
 * fields guarded by one mutex, and received() and audioEncoding() hand out copies under it. An
 * offer is answered either through the function from exchange(), which reports back by callback,
 * or by answerNow(), which blocks; both record the offer first.
 */
#pragma once

#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "voice/native_realtime_transport.h"
#include "voice/webrtc_peer.h"

namespace corvane::voice::voicetest {

inline WebRtcPeerOptions tone(bool answering) {
  WebRtcPeerOptions options;
  // A 440 Hz sine replaces the microphone, and the speaker discards its audio without waiting for
  // the clock.
  options.microphone = "audiotestsrc is-live=true wave=sine freq=440 volume=0.5";
  options.speaker = "fakesink sync=false";
  options.answering = answering;
  options.echoCancellation = !answering;  // the app's side cancels its echo
  return options;
}

// The other side of the call: a second peer in this process that answers
// the offer, as the provider would, and records what reaches it.
class AnsweringPeer {
 public:
  explicit AnsweringPeer(WebRtcPeerOptions options = tone(true)) {
    std::string problem;
    const WebRtcModule* module = webRtcModule(&problem);
    if (module == nullptr) throw std::runtime_error(problem);
    WebRtcPeerProblem refused;
    peer = module->makePeer(options, refused);
    if (!peer) throw std::runtime_error(refused.text);
    WebRtcPeer::Callbacks callbacks;
    callbacks.message = [this](std::string text) {
      std::lock_guard lock(mutex);
      messages.push_back(std::move(text));
    };
    callbacks.channelState = [this](WebRtcPeer::ChannelState state) {
      std::lock_guard lock(mutex);
      if (state == WebRtcPeer::ChannelState::open) open = true;
    };
    callbacks.remoteAudio = [this](std::string name) {
      std::lock_guard lock(mutex);
      encoding = std::move(name);
    };
    peer->setCallbacks(std::move(callbacks));
  }
  // Closed before any member is destroyed, since the callbacks use `this` and the mutex.
  ~AnsweringPeer() { peer->close(); }

  NativeRealtimeTransport::Exchange exchange() {
    return [this](const std::string& offer, NativeRealtimeTransport::Answered answered) {
      {
        std::lock_guard lock(mutex);
        offers.push_back(offer);
      }
      // Called with the lock released, so a callback of the peer can take the mutex meanwhile.
      peer->answer(offer, [answered](std::optional<std::string> sdp, std::string error) {
        answered(sdp, error.empty() ? nullptr : std::make_exception_ptr(std::runtime_error(error)));
      });
    };
  }
  // The answer to `offer`, waited for on the caller's thread (a backend
  // handler's).
  std::string answerNow(const std::string& offer) {
    {
      std::lock_guard lock(mutex);
      offers.push_back(offer);
    }
    // Shared, because std::function needs a copyable callback and a promise can only be moved.
    auto answered = std::make_shared<std::promise<std::string>>();
    peer->answer(offer, [answered](std::optional<std::string> sdp, std::string error) {
      if (sdp) answered->set_value(*sdp);
      else answered->set_exception(std::make_exception_ptr(std::runtime_error(error)));
    });
    // get() rethrows the peer's error in the caller.
    return answered->get_future().get();
  }
  std::vector<std::string> received() {
    std::lock_guard lock(mutex);
    return messages;
  }
  std::string audioEncoding() {
    std::lock_guard lock(mutex);
    return encoding;
  }

  std::mutex mutex;
  std::vector<std::string> messages, offers;
  std::string encoding;
  bool open = false;
  std::unique_ptr<WebRtcPeer> peer;
};

}  // namespace corvane::voice::voicetest
