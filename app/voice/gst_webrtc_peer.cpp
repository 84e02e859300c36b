// The WebRTC peer over GStreamer's webrtcbin. Loaded at run time with the
// first realtime conversation (webrtc_peer.h); nothing here runs at start-up.
#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "voice/webrtc_peer.h"

namespace corvane::voice {
namespace {

constexpr const char* kChannelLabel = "oai-events";
constexpr const char* kStreamId = "velmora-voice";

// The outcome of the one start attempt is kept for the life of the process: after a failure, later
// calls report the same gstProblem without trying again.
std::once_flag gstOnce;
bool gstReady = false;
std::string gstProblem;

bool initGstreamer(std::string& error) {
  std::call_once(gstOnce, [] {
    GError* failure = nullptr;
    gstReady = gst_init_check(nullptr, nullptr, &failure) != FALSE;
    if (!gstReady) gstProblem = failure ? failure->message : "GStreamer did not start";
    if (failure) g_error_free(failure);
  });
  if (!gstReady) error = gstProblem;
  return gstReady;
}

// Takes over `error` and frees it, so the caller must not use it afterwards; `otherwise` stands in
// when GStreamer gave no error object.
std::string takeError(GError* error, const char* otherwise) {
  std::string text = error ? error->message : otherwise;
  if (error) g_error_free(error);
  return text;
}

// Whether the system lists any audio input device.
bool hasAudioSource() {
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
  bool found = false;
  if (gst_device_monitor_start(monitor) != FALSE) {
    GList* devices = gst_device_monitor_get_devices(monitor);
    // An empty GList is a null pointer, so non-null means at least one device. A monitor that does
    // not start counts as no device.
    found = devices != nullptr;
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  return found;
}

// The promise's reply error, if any.
std::string replyError(GstPromise* promise) {
  if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) return "the peer connection gave no answer";
  // (The promise has its result when its change function runs.)
  const GstStructure* reply = gst_promise_get_reply(promise);
  // A reply without a structure is success: setting a description has nothing to return. Only an
  // "error" field makes it a failure.
  if (reply == nullptr) return {};
  GError* error = nullptr;
  if (gst_structure_has_field(reply, "error")) {
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    return takeError(error, "the peer connection refused");
  }
  return {};
}

std::string sdpText(const GstWebRTCSessionDescription* description) {
  if (description == nullptr || description->sdp == nullptr) return {};
  gchar* text = gst_sdp_message_as_text(description->sdp);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Adds the gathered candidates to the media sections that list none.
std::string withCandidates(const std::string& sdp, const std::map<unsigned, std::vector<std::string>>& candidates) {
  std::vector<std::string> lines;
  std::istringstream in(sdp);
  for (std::string line; std::getline(in, line);) {
    // Line ends are stripped here and written back as CRLF below, so input with bare LF comes out
    // uniform as well.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::string out;
  // -1 stands for the session lines before the first "m=" line. That line makes it 0, which
  // matches the media line index that on-ice-candidate reports.
  int section = -1;
  bool listed = false;
  // Runs when a section ends, so added candidates come after its other lines. With candidates
  // stored for 0 and 1, and section 0 already listing its own, only section 1 gets the stored
  // ones; this avoids duplicates.
  auto closeSection = [&] {
    if (section < 0 || listed) return;
    if (auto found = candidates.find(static_cast<unsigned>(section)); found != candidates.end()) {
      for (const auto& candidate : found->second) out += "a=" + candidate + "\r\n";
    }
  };
  for (const auto& line : lines) {
    if (line.rfind("m=", 0) == 0) {
      closeSection();
      ++section;
      listed = false;
    }
    if (line.rfind("a=candidate:", 0) == 0) listed = true;
    out += line + "\r\n";
  }
  // The last section has no following "m=" line to close it.
  closeSection();
  return out;
}

class GstWebRtcPeer;

// What GStreamer's threads reach: the peer while it lives.
struct Link {
  // Held during every call into the peer, so close() on another thread waits for that call.
  // Recursive, because a callback may itself call close(), or set off a signal that is handled on
  // the same thread.
  std::recursive_mutex mutex;
  GstWebRtcPeer* peer = nullptr;
};
using LinkPtr = std::shared_ptr<Link>;

// Each signal handler and pad probe owns its own heap copy of the shared pointer, so the Link
// outlives the peer for as long as GStreamer may still call. The two drop functions free that
// copy, one with the signature of a closure notify, the other with that of a plain destroy notify.
gpointer holdLink(const LinkPtr& link) { return new LinkPtr(link); }
void dropLink(gpointer data, GClosure*) { delete static_cast<LinkPtr*>(data); }
void dropLinkPlain(gpointer data) { delete static_cast<LinkPtr*>(data); }

// Sends the microphone and plays the remote track through one pipeline around webrtcbin. Its
// signals, probes and promises arrive on GStreamer's threads and enter through Link, which close()
// empties. Two locks are used, in this order: the link's mutex, then mutex_. Callbacks are called
// with the link's mutex held but without mutex_, so they may call back into the peer.
class GstWebRtcPeer final : public WebRtcPeer {
 public:
  GstWebRtcPeer() : link_(std::make_shared<Link>()) { link_->peer = this; }
  ~GstWebRtcPeer() override { close(); }

  // On false the peer is half built; makePeer() then destroys it, and the destructor's close()
  // releases whatever was made. `problem` says why.
  bool build(const WebRtcPeerOptions& options, bool offering, WebRtcPeerProblem& problem) {
    std::string& error = problem.text;
    offering_ = offering;
    options_ = options;
    // The gate starts muted, so no microphone sound leaves before setMicrophoneEnabled(true). The
    // format is fixed to 16-bit mono because the level probes read the buffers as such samples.
    // The serial in the probe name keeps the echo cancellers of several peers apart, since
    // webrtcdsp finds its probe by name.
    std::string description =
        "webrtcbin name=webrtc bundle-policy=max-bundle " + options.microphone +
        " ! queue ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! " +
        "volume name=gate mute=true ! " +
        (options.echoCancellation ? std::string("webrtcdsp name=dsp delay-agnostic=true extended-filter=true echo-suppression-level=high gain-control=false probe=probe") + std::to_string(serial()) + " ! " : "") +
        "identity name=sent ! audioconvert ! opusenc ! rtpopuspay pt=111 ! "
        "application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! webrtc.";
    GError* failure = nullptr;
    pipeline_ = gst_parse_launch(description.c_str(), &failure);
    // gst_parse_launch can return a pipeline and an error together; that counts as a failure too,
    // and close() releases the pipeline.
    if (pipeline_ == nullptr || failure != nullptr) {
      error = takeError(failure, "the microphone pipeline could not be made");
      return false;
    }
    // Both lookups return a new reference, which close() gives back.
    webrtc_ = gst_bin_get_by_name(GST_BIN(pipeline_), "webrtc");
    gate_ = gst_bin_get_by_name(GST_BIN(pipeline_), "gate");
    if (options.echoCancellation) {
      // The speaker's side of the echo canceller, before any remote audio.
      echoProbe_ = gst_element_factory_make("webrtcechoprobe", probeName().c_str());
      if (echoProbe_ == nullptr) {
        error = "the echo canceller is missing";
        return false;
      }
      // A new element has a floating reference; sinking it makes it the peer's own, so echoProbe_
      // stays valid whatever the pipeline does with the element.
      gst_object_ref_sink(echoProbe_);
    }
    if (webrtc_ == nullptr || gate_ == nullptr) {
      error = "the peer connection could not be made";
      return false;
    }
    // The meter shows what the microphone hears; the level sent is what
    // leaves after the echo canceller.
    GstPad* gateOut = gst_element_get_static_pad(gate_, "src");
    gst_pad_add_probe(gateOut, GST_PAD_PROBE_TYPE_BUFFER, &GstWebRtcPeer::measure, holdLink(link_), dropLinkPlain);
    gst_object_unref(gateOut);
    // The identity element changes nothing; it only offers a named pad behind the echo canceller,
    // or directly behind the gate when there is none.
    if (GstElement* sent = gst_bin_get_by_name(GST_BIN(pipeline_), "sent")) {
      GstPad* sentOut = gst_element_get_static_pad(sent, "src");
      gst_pad_add_probe(sentOut, GST_PAD_PROBE_TYPE_BUFFER, &GstWebRtcPeer::measureSent, holdLink(link_), dropLinkPlain);
      gst_object_unref(sentOut);
      gst_object_unref(sent);
    }

    // The handlers are connected before the pipeline starts, so no candidate or state change is
    // missed.
    g_signal_connect_data(webrtc_, "notify::ice-gathering-state", G_CALLBACK(&GstWebRtcPeer::onGathering),
                          holdLink(link_), dropLink, GConnectFlags(0));
    g_signal_connect_data(webrtc_, "notify::ice-connection-state", G_CALLBACK(&GstWebRtcPeer::onIceState),
                          holdLink(link_), dropLink, GConnectFlags(0));
    g_signal_connect_data(webrtc_, "on-ice-candidate", G_CALLBACK(&GstWebRtcPeer::onCandidate), holdLink(link_),
                          dropLink, GConnectFlags(0));
    g_signal_connect_data(webrtc_, "pad-added", G_CALLBACK(&GstWebRtcPeer::onPad), holdLink(link_), dropLink,
                          GConnectFlags(0));
    g_signal_connect_data(webrtc_, "on-data-channel", G_CALLBACK(&GstWebRtcPeer::onDataChannel), holdLink(link_),
                          dropLink, GConnectFlags(0));
    if (echoProbe_ != nullptr) {
      // Its speaker branch: silence until the remote track arrives.
      gst_bin_add(GST_BIN(pipeline_), GST_ELEMENT(gst_object_ref(echoProbe_)));
    }
    // Only an immediate failure is caught here; a state change that is still under way passes as
    // success.
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      // The system's own microphone on a computer without one, or one that
      // would not open.
      const bool none = options.microphone == WebRtcPeerOptions().microphone && !hasAudioSource();
      problem.device = none ? WebRtcPeerProblem::Device::noMicrophone : WebRtcPeerProblem::Device::microphone;
      error = none ? "no microphone was found" : "the microphone could not be opened";
      return false;
    }
    // The offering side makes the channel now, so that the offer already describes it; the
    // answering side receives its channel in onDataChannel(). This must follow the state change,
    // because webrtcbin makes no data channel while it is stopped.
    if (offering_) {
      GstWebRTCDataChannel* channel = nullptr;
      g_signal_emit_by_name(webrtc_, "create-data-channel", kChannelLabel, nullptr, &channel);
      if (channel == nullptr) {
        error = "the data channel could not be made";
        return false;
      }
      adoptChannel(channel);
    }
    return true;
  }

  // withCallbacks() works on a copy, so a call already under way may still use the previous set
  // after this returns.
  void setCallbacks(Callbacks callbacks) override {
    std::lock_guard lock(mutex_);
    callbacks_ = std::move(callbacks);
  }

  // Returns at once. The reply to create-offer is set as the local description, and only when that
  // succeeded does `done` get the text, on the thread that answers the promise. If close() comes
  // first, `done` is not called. The text is the offer as created; localDescription() gives the
  // one with the gathered candidates.
  void createOffer(Described done) override {
    if (webrtc_ == nullptr) return done(std::nullopt, "closed");
    GstStructure* constraints = gst_structure_new("constraints", "OfferToReceiveAudio", G_TYPE_STRING, "true", nullptr);
    GstPromise* promise = promised([done](GstWebRtcPeer& p, GstPromise* offered) {
      std::string problem = replyError(offered);
      GstWebRTCSessionDescription* offer = nullptr;
      if (problem.empty()) {
        const GstStructure* reply = gst_promise_get_reply(offered);
        if (reply != nullptr) gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
      }
      if (!problem.empty()) return done(std::nullopt, problem);
      if (offer == nullptr) return done(std::nullopt, {});
      // The text is copied out first, because the offer is freed below while the continuation may
      // still be waiting.
      const std::string text = sdpText(offer);
      p.setDescription("set-local-description", offer, [done, text](const std::string& setProblem) {
        if (!setProblem.empty()) return done(std::nullopt, setProblem);
        done(text, {});
      });
      gst_webrtc_session_description_free(offer);
    });
    g_signal_emit_by_name(webrtc_, "create-offer", constraints, promise);
    gst_structure_free(constraints);
  }

  // Works in a chain: the offer becomes the remote description, an answer is created and becomes
  // the local description, and `done` waits until candidate gathering is complete. The text it
  // gets thus includes the candidates, and the other side needs no later ones. Each step that
  // fails ends the chain with its problem; close() ends it without calling `done`.
  void answer(const std::string& offerText, Described done) override {
    if (webrtc_ == nullptr) return done(std::nullopt, "closed");
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(offerText.c_str(), &message) != GST_SDP_OK) {
      return done(std::nullopt, "the offer is no SDP");
    }
    // The description takes over the parsed message, so freeing the description frees both.
    GstWebRTCSessionDescription* offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
    // Capturing `this` is sound because promised() runs continuations only while the link still
    // names the peer, with the link's mutex held.
    setDescription("set-remote-description", offer, [this, done](const std::string& problem) {
      if (!problem.empty()) return done(std::nullopt, problem);
      GstPromise* promise = promised([done](GstWebRtcPeer& p, GstPromise* answered) {
        std::string answerProblem = replyError(answered);
        GstWebRTCSessionDescription* answer = nullptr;
        if (answerProblem.empty()) {
          const GstStructure* reply = gst_promise_get_reply(answered);
          if (reply != nullptr) gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
        }
        if (!answerProblem.empty() || answer == nullptr) {
          return done(std::nullopt, answerProblem.empty() ? "no answer" : answerProblem);
        }
        p.setDescription("set-local-description", answer, [&p, done](const std::string& setProblem) {
          if (!setProblem.empty()) return done(std::nullopt, setProblem);
          {
            // gathered_ is tested and pendingAnswer_ stored under one lock, the same that
            // onGathering() takes. Either the end of gathering is seen here, or onGathering()
            // finds the waiting answer; it cannot fall between the two.
            std::lock_guard lock(p.mutex_);
            if (!p.gathered_) {
              p.pendingAnswer_ = done;
              return;
            }
          }
          // Called after the lock is released, since localDescription() takes mutex_ itself and
          // that mutex is not recursive.
          done(p.localDescription(), {});
        });
        gst_webrtc_session_description_free(answer);
      });
      g_signal_emit_by_name(webrtc_, "create-answer", nullptr, promise);
    });
    gst_webrtc_session_description_free(offer);
  }

  // The offering side's last step. `done` gets an empty string on success, otherwise the problem;
  // text that is no SDP is refused before webrtcbin sees it.
  void setRemoteAnswer(const std::string& sdp, std::function<void(std::string)> done) override {
    if (webrtc_ == nullptr) return done("closed");
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK) return done("the answer is no SDP");
    GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
    setDescription("set-remote-description", answer, std::move(done));
    gst_webrtc_session_description_free(answer);
  }

  // Reads webrtcbin's current description and adds the candidates gathered so far, so the result
  // can grow between calls until gatheringDone(). Empty before a local description is set and
  // after close(). Callers must not hold mutex_.
  std::optional<std::string> localDescription() const override {
    if (webrtc_ == nullptr) return std::nullopt;
    GstWebRTCSessionDescription* description = nullptr;
    g_object_get(webrtc_, "local-description", &description, nullptr);
    if (description == nullptr) return std::nullopt;
    std::string text = sdpText(description);
    gst_webrtc_session_description_free(description);
    std::lock_guard lock(mutex_);
    return withCandidates(text, candidates_);
  }

  bool gatheringDone() const override {
    std::lock_guard lock(mutex_);
    return gathered_;
  }

  // False when there is no channel, when it is not open, or when the send is refused; nothing is
  // queued for later.
  bool sendText(const std::string& text) override {
    GstWebRTCDataChannel* channel = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (channel_ == nullptr) return false;
      // The extra reference keeps the channel alive through the send even if close() drops
      // channel_ meanwhile, so mutex_ need not be held while sending.
      channel = GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel_));
    }
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(channel, "ready-state", &state, nullptr);
    bool sent = false;
    if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) {
      GError* error = nullptr;
      sent = gst_webrtc_data_channel_send_string_full(channel, text.c_str(), &error) != FALSE;
      if (error) g_error_free(error);
    }
    gst_object_unref(channel);
    return sent;
  }

  void setMicrophoneEnabled(bool enabled) override {
    // Muting turns the samples into silence and does not stop the flow, so the pipeline and the
    // connection keep running.
    if (gate_ != nullptr) g_object_set(gate_, "mute", enabled ? FALSE : TRUE, nullptr);
  }

  double inputLevel() const override { return level_.load(); }
  double sentLevel() const override { return sentLevel_.load(); }
  std::int64_t decodedAudioBytes() const override { return decoded_.load(); }

  // May be called more than once; the destructor calls it again. First the peer is taken out of
  // reach of GStreamer's threads, then promises and channel are let go, then the pipeline is
  // stopped, and last the references are returned.
  void close() override {
    {
      // Waits for a callback running on another thread; once peer is null, later ones return
      // without touching this object.
      std::lock_guard lock(link_->mutex);
      link_->peer = nullptr;
    }
    GstWebRTCDataChannel* channel = nullptr;
    std::vector<GstPromise*> promises;
    {
      // The members are only moved out under the lock; interrupting and releasing them runs other
      // code, which must not find mutex_ held.
      std::lock_guard lock(mutex_);
      callbacks_ = {};
      pendingAnswer_ = nullptr;
      channel = std::exchange(channel_, nullptr);
      promises = std::exchange(promises_, {});
    }
    for (GstPromise* promise : promises) {
      // Interrupting runs the promise's change function, which finds no peer and returns, so its
      // continuation is dropped. The unref gives back the reference that promises_ held.
      gst_promise_interrupt(promise);
      gst_promise_unref(promise);
    }
    if (channel != nullptr) {
      g_signal_handlers_disconnect_matched(channel, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                           reinterpret_cast<gpointer>(&GstWebRtcPeer::onChannelOpen), nullptr);
      gst_webrtc_data_channel_close(channel);
      gst_object_unref(channel);
    }
    if (pipeline_ != nullptr) {
      // Stops the streaming threads before the elements are released. The link's mutex was
      // released above for this: stopping waits for those threads, and one of them may be waiting
      // for that mutex in a probe.
      gst_element_set_state(pipeline_, GST_STATE_NULL);
    }
    // Exchanged for null, so a second close() skips them and the other methods see a closed peer.
    if (gate_ != nullptr) gst_object_unref(std::exchange(gate_, nullptr));
    if (webrtc_ != nullptr) gst_object_unref(std::exchange(webrtc_, nullptr));
    if (echoProbe_ != nullptr) gst_object_unref(std::exchange(echoProbe_, nullptr));
    if (pipeline_ != nullptr) gst_object_unref(std::exchange(pipeline_, nullptr));
  }

 private:
  // Each call gives a new number, so it can be used only once per peer; probeName() reads the name
  // back from the dsp instead of calling this again.
  static int serial() {
    static std::atomic<int> next{0};
    thread_local int mine = 0;
    mine = ++next;
    return mine;
  }
  // Read once and then kept. For the first peer with echo cancellation this is "probe1" if no
  // other number was taken before; without a dsp it stays empty.
  std::string probeName() {
    if (probeName_.empty()) {
      // The name the dsp was told, from the pipeline description.
      GstElement* dsp = gst_bin_get_by_name(GST_BIN(pipeline_), "dsp");
      if (dsp != nullptr) {
        gchar* name = nullptr;
        g_object_get(dsp, "probe", &name, nullptr);
        probeName_ = name ? name : "";
        g_free(name);
        gst_object_unref(dsp);
      }
    }
    return probeName_;
  }

  // A promise whose reply reaches `then` on webrtcbin's thread while the
  // peer lives; close() interrupts the ones still out.
  using Promised = std::function<void(GstWebRtcPeer&, GstPromise*)>;
  // Carries its own link, so the change function can check for the peer even after the peer is
  // gone. The promise's destroy notify frees it.
  struct PendingPromise {
    LinkPtr link;
    Promised then;
  };
  // The promise is listed in promises_ before the caller emits its signal, so a reply cannot
  // arrive before the entry is there. The list's reference is released either here after the reply
  // or by close().
  GstPromise* promised(Promised then) {
    auto* pending = new PendingPromise{link_, std::move(then)};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
          auto* waiting = static_cast<PendingPromise*>(data);
          std::lock_guard lock(waiting->link->mutex);
          GstWebRtcPeer* peer = waiting->link->peer;
          if (peer == nullptr) return;
          bool held = false;
          {
            std::lock_guard own(peer->mutex_);
            // True when this call removed the entry and so took over its reference. If the
            // continuation calls close(), the list no longer holds this promise, and it is
            // released only once, below.
            held = std::erase(peer->promises_, p) > 0;
          }
          // Moved out, so it runs at most once and what it captured is freed when this call ends.
          Promised next = std::move(waiting->then);
          if (next) next(*peer, p);
          if (held) gst_promise_unref(p);
        },
        pending, [](gpointer data) { delete static_cast<PendingPromise*>(data); });
    std::lock_guard lock(mutex_);
    promises_.push_back(promise);
    return promise;
  }

  // `done` gets an empty string on success. The description stays the caller's to free.
  void setDescription(const char* signal, GstWebRTCSessionDescription* description,
                      std::function<void(std::string)> done) {
    GstPromise* promise = promised([done](GstWebRtcPeer&, GstPromise* set) { done(replyError(set)); });
    g_signal_emit_by_name(webrtc_, signal, description, promise);
  }

  // Takes over the caller's reference to the channel and releases that of a channel held before.
  // close() returns the last one.
  void adoptChannel(GstWebRTCDataChannel* channel) {
    {
      std::lock_guard lock(mutex_);
      if (channel_ != nullptr) gst_object_unref(channel_);
      channel_ = channel;
    }
    g_signal_connect_data(channel, "on-open", G_CALLBACK(&GstWebRtcPeer::onChannelOpen), holdLink(link_), dropLink,
                          GConnectFlags(0));
    g_signal_connect_data(channel, "on-close", G_CALLBACK(&GstWebRtcPeer::onChannelClose), holdLink(link_), dropLink,
                          GConnectFlags(0));
    g_signal_connect_data(channel, "on-message-string", G_CALLBACK(&GstWebRtcPeer::onChannelMessage),
                          holdLink(link_), dropLink, GConnectFlags(0));
  }

  // Runs `act` only while the peer lives and holds the link's mutex throughout, so close() on
  // another thread cannot finish in the middle of it.
  template <class F>
  static void withPeer(gpointer data, F act) {
    const LinkPtr& link = *static_cast<LinkPtr*>(data);
    std::lock_guard lock(link->mutex);
    if (link->peer != nullptr) act(*link->peer);
  }
  // Copies the callbacks under the lock and calls them outside it, so that a callback may use
  // methods that take mutex_, such as localDescription() or setCallbacks().
  template <class F>
  void withCallbacks(F act) {
    Callbacks callbacks;
    {
      std::lock_guard lock(mutex_);
      callbacks = callbacks_;
    }
    act(callbacks);
  }

  static void onChannelOpen(GstWebRTCDataChannel*, gpointer data) {
    withPeer(data, [](GstWebRtcPeer& p) {
      p.withCallbacks([](const Callbacks& c) {
        if (c.channelState) c.channelState(ChannelState::open);
      });
    });
  }
  static void onChannelClose(GstWebRTCDataChannel*, gpointer data) {
    withPeer(data, [](GstWebRtcPeer& p) {
      p.withCallbacks([](const Callbacks& c) {
        if (c.channelState) c.channelState(ChannelState::closed);
      });
    });
  }
  static void onChannelMessage(GstWebRTCDataChannel*, const gchar* text, gpointer data) {
    const std::string message = text ? text : "";
    withPeer(data, [&](GstWebRtcPeer& p) {
      p.withCallbacks([&](const Callbacks& c) {
        if (c.message) c.message(message);
      });
    });
  }
  static void onDataChannel(GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
    withPeer(data, [channel](GstWebRtcPeer& p) {
      // The signal only lends the channel, while adoptChannel() takes ownership, so a reference is
      // added first.
      p.adoptChannel(GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel)));
      GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
      g_object_get(channel, "ready-state", &state, nullptr);
      // The channel may already be open before our on-open handler was connected; without this
      // check that opening would not be reported.
      if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) {
        p.withCallbacks([](const Callbacks& c) {
          if (c.channelState) c.channelState(ChannelState::open);
        });
      }
    });
  }
  static void onCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
    // An empty candidate carries no address and would become a bare "a=" line in the description.
    if (candidate == nullptr || *candidate == 0) return;
    withPeer(data, [&](GstWebRtcPeer& p) {
      std::lock_guard lock(p.mutex_);
      p.candidates_[mline].push_back(candidate);
    });
  }
  static void onGathering(GstElement* webrtc, GParamSpec*, gpointer data) {
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    // The notification also comes for the earlier states; only the complete one releases a waiting
    // answer.
    if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
    withPeer(data, [](GstWebRtcPeer& p) {
      Described answer;
      {
        std::lock_guard lock(p.mutex_);
        p.gathered_ = true;
        // Taken out under the lock, so the waiting answer is given once even if the notification
        // repeats.
        answer = std::exchange(p.pendingAnswer_, nullptr);
      }
      // Outside the lock, because localDescription() takes mutex_; the answer is delivered before
      // gatheringComplete is announced.
      if (answer) answer(p.localDescription(), {});
      p.withCallbacks([](const Callbacks& c) {
        if (c.gatheringComplete) c.gatheringComplete();
      });
    });
  }
  static void onIceState(GstElement* webrtc, GParamSpec*, gpointer data) {
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    // The new state, and any value the switch does not list, is reported as fresh.
    IceConnection mapped = IceConnection::fresh;
    switch (state) {
      case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING: mapped = IceConnection::checking; break;
      case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED: mapped = IceConnection::connected; break;
      case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED: mapped = IceConnection::completed; break;
      case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED: mapped = IceConnection::failed; break;
      case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED: mapped = IceConnection::disconnected; break;
      case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED: mapped = IceConnection::closed; break;
      default: break;
    }
    withPeer(data, [mapped](GstWebRtcPeer& p) {
      p.withCallbacks([mapped](const Callbacks& c) {
        if (c.iceConnection) c.iceConnection(mapped);
      });
    });
  }
  // A remote track: decoded and played (through the echo canceller's probe).
  static void onPad(GstElement*, GstPad* pad, gpointer data) {
    // webrtcbin also announces its sink pads, which take our own audio in; only source pads carry
    // a remote track.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    std::string encoding;
    // A pad without current caps is still played; the encoding is then reported as an empty
    // string.
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
      if (const gchar* name = gst_structure_get_string(gst_caps_get_structure(caps, 0), "encoding-name")) encoding = name;
      gst_caps_unref(caps);
    }
    withPeer(data, [&](GstWebRtcPeer& p) { p.playRemote(pad, encoding); });
  }

  // Without the echo canceller one bin decodes and plays. With it, the decoded sound runs through
  // echoProbe_ into a separate speaker bin, so the canceller hears what the speaker plays; the
  // capsfilter gives it the same 48 kHz mono format as the microphone's side.
  void playRemote(GstPad* pad, const std::string& encoding) {
    std::string description = "queue ! rtpopusdepay ! opusdec name=decoder ! audioconvert ! audioresample ! ";
    if (echoProbe_ == nullptr) description += options_.speaker;
    else description += "capsfilter caps=audio/x-raw,format=S16LE,rate=48000,channels=1";
    GError* failure = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &failure);
    if (bin == nullptr || failure != nullptr) {
      g_printerr("Voice: the remote audio cannot be played: %s\n", takeError(failure, "no bin").c_str());
      return;
    }
    gst_bin_add(GST_BIN(pipeline_), bin);
    if (echoProbe_ != nullptr) {
      GError* speakerFailure = nullptr;
      GstElement* speaker = gst_parse_bin_from_description(("audioconvert ! " + options_.speaker).c_str(), TRUE, &speakerFailure);
      if (speaker != nullptr && speakerFailure == nullptr) {
        gst_bin_add(GST_BIN(pipeline_), speaker);
        gst_element_link_many(bin, echoProbe_, speaker, nullptr);
        // The speaker and the probe are brought to the pipeline's state before the decoding bin,
        // so what lies downstream is started before sound can arrive.
        gst_element_sync_state_with_parent(speaker);
        gst_element_sync_state_with_parent(echoProbe_);
      } else if (speakerFailure) {
        g_error_free(speakerFailure);
      }
    }
    if (GstElement* decoder = gst_bin_get_by_name(GST_BIN(bin), "decoder")) {
      GstPad* out = gst_element_get_static_pad(decoder, "src");
      // Counted at the decoder's output, so conversion for the speaker does not change the figure.
      gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, &GstWebRtcPeer::countDecoded, holdLink(link_), dropLinkPlain);
      gst_object_unref(out);
      gst_object_unref(decoder);
    }
    gst_element_sync_state_with_parent(bin);
    GstPad* in = gst_element_get_static_pad(bin, "sink");
    // Linked last, when the bin has been told to follow the pipeline's state; data pushed into a
    // bin that is still stopped would be refused.
    gst_pad_link(pad, in);
    gst_object_unref(in);
    withCallbacks([&](const Callbacks& c) {
      if (c.remoteAudio) c.remoteAudio(encoding);
    });
  }

  // Gives the root mean square as a share of full scale: samples of 8192 and -8192 give 8192 /
  // 32768 = 0.25. An empty buffer gives 0, and -1 means that the buffer could not be read, which
  // measureSent() takes as a reason to keep the last level.
  static double rmsOf(GstPadProbeInfo* info) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return -1;
    const auto* samples = reinterpret_cast<const std::int16_t*>(map.data);
    const std::size_t count = map.size / 2;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    gst_buffer_unmap(buffer, &map);
    return count ? std::min(1.0, std::sqrt(sum / static_cast<double>(count)) / 32768.0) : 0.0;
  }
  static GstPadProbeReturn measureSent(GstPad*, GstPadProbeInfo* info, gpointer data) {
    const double rms = rmsOf(info);
    if (rms >= 0) withPeer(data, [rms](GstWebRtcPeer& p) { p.sentLevel_.store(rms); });
    return GST_PAD_PROBE_OK;
  }
  // The level behind the gate, on the same scale as rmsOf(); it falls to 0 while the gate is
  // muted. A buffer that cannot be mapped leaves the last level as it was. The probe returns OK in
  // each case, so metering does not hold back audio.
  static GstPadProbeReturn measure(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
    const auto* samples = reinterpret_cast<const std::int16_t*>(map.data);
    const std::size_t count = map.size / 2;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    gst_buffer_unmap(buffer, &map);
    const double rms = count ? std::sqrt(sum / static_cast<double>(count)) / 32768.0 : 0.0;
    withPeer(data, [rms](GstWebRtcPeer& p) { p.level_.store(std::min(1.0, rms)); });
    return GST_PAD_PROBE_OK;
  }
  // Adds up bytes, not time or samples, over the whole life of the peer; the count is not reset.
  static GstPadProbeReturn countDecoded(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const auto size = buffer ? static_cast<std::int64_t>(gst_buffer_get_size(buffer)) : 0;
    withPeer(data, [size](GstWebRtcPeer& p) { p.decoded_ += size; });
    return GST_PAD_PROBE_OK;
  }

  LinkPtr link_;
  bool offering_ = true;
  WebRtcPeerOptions options_;
  // The four elements are null before build() and after close(); each non-null pointer owns one
  // reference.
  GstElement* pipeline_ = nullptr;
  GstElement* webrtc_ = nullptr;
  GstElement* gate_ = nullptr;
  GstElement* echoProbe_ = nullptr;
  std::string probeName_;
  // Guards callbacks_, channel_, candidates_, gathered_, pendingAnswer_ and promises_. It is not
  // recursive and must not be held while calling callbacks or taking the link's mutex.
  mutable std::mutex mutex_;
  Callbacks callbacks_;
  GstWebRTCDataChannel* channel_ = nullptr;
  // Keyed by the index of the media section, in the order the candidates arrived.
  std::map<unsigned, std::vector<std::string>> candidates_;
  bool gathered_ = false;
  // The answer's continuation while gathering still runs; empty otherwise.
  Described pendingAnswer_;
  std::vector<GstPromise*> promises_;
  // The two levels and the byte count are atomic because streaming threads write them while the
  // getters read without a lock.
  std::atomic<double> level_{0};
  std::atomic<double> sentLevel_{0};
  std::atomic<std::int64_t> decoded_{0};
};

// Returns null with the reason in `problem` when GStreamer does not start or the pipeline cannot
// be built. A peer that is not answering is the offering one and makes the data channel itself.
std::unique_ptr<WebRtcPeer> makePeer(const WebRtcPeerOptions& options, WebRtcPeerProblem& problem) {
  if (!initGstreamer(problem.text)) return nullptr;
  auto peer = std::make_unique<GstWebRtcPeer>();
  if (!peer->build(options, !options.answering, problem)) return nullptr;
  return peer;
}

}  // namespace
}  // namespace corvane::voice

// C linkage keeps the name unmangled, so it can be looked up once the library has been loaded at
// run time. The table is static and stays valid as long as the library is loaded; the caller must
// not free it.
extern "C" __attribute__((visibility("default"))) const corvane::voice::WebRtcModule* corvane_voice_webrtc_module() {
  static const corvane::voice::WebRtcModule module{&corvane::voice::makePeer};
  return &module;
}
