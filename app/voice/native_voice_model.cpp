/*
 * Runs a voice session from start() to stop() for Gemini, the realtime models and the live-turn
 * model. After the backend's access check a transport is connected, and its events pass through a
 * queue that handles them one by one, writing chat records and running tools. Backend calls run as
 * background jobs; their results return to the model's thread, where the operation number shows
 * whether the session that asked still runs. Gemini usage estimates live in a stored queue of
 * their own, which is reported to the backend apart from the session.
 */
#include "voice/native_voice_model.h"

#include <cxxabi.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdlib>
#include <typeinfo>

#include <QSocketNotifier>
#include <QUuid>

#include "corvane/backend/functions.h"
#include "corvane/core/cancellation.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/flamelink_store.h"
#include "rendering/stored_files.h"
#include "ui/background_jobs.h"
#include "voice/gemini_transport.h"
#include "voice/native_realtime_transport.h"
#include "voice/protocol/usage_queue.h"
#include "voice/upper_uuid.h"

namespace corvane::voice {
namespace {

using backend::DocumentValue;
using core::JSONValue;

std::string lowerUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

std::exception_ptr connectionFailed() { return std::make_exception_ptr(VoiceFailure(VoiceFailure::Kind::connection)); }

// The full type name of an error, as the start's failure line gives it.
std::string voiceFailureTypeName(const std::exception& error) {
  // typeid on the reference gives the thrown type, not std::exception. The demangled name is
  // allocated with malloc, hence std::free; if demangling fails, the raw name is logged.
  const char* mangled = typeid(error).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// A boot-time timer descriptor watched by the event loop.
class BootTimeDeadline {
 public:
  BootTimeDeadline(std::chrono::milliseconds delay, std::function<void()> fire) : fire_(std::move(fire)) {
    // The boot-time clock also counts while the computer sleeps, so a deadline that passes during
    // suspend is due on waking.
    fd_ = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) return;
    itimerspec spec{};
    // A delay of 1500 ms becomes 1 s and 500000000 ns. Zero in both fields would disarm the timer,
    // so a delay of 0 is raised to 1 ns below.
    spec.it_value.tv_sec = static_cast<time_t>(delay.count() / 1000);
    spec.it_value.tv_nsec = static_cast<long>((delay.count() % 1000) * 1000000);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
    timerfd_settime(fd_, 0, &spec, nullptr);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      std::uint64_t expirations = 0;
      // Reading takes the expiry off the descriptor, which would otherwise stay readable and wake
      // the notifier again.
      if (::read(fd_, &expirations, sizeof expirations) < 0) return;
      notifier_->setEnabled(false);
      // Emptied before the call, so the function runs at most once.
      if (auto pending = std::exchange(fire_, nullptr)) pending();
    });
  }
  ~BootTimeDeadline() {
    // The notifier goes before its descriptor closes, because the system may hand the same number
    // out again and it would then watch a stranger's descriptor.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
  }
  BootTimeDeadline(const BootTimeDeadline&) = delete;
  BootTimeDeadline& operator=(const BootTimeDeadline&) = delete;

 private:
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> fire_;
};

std::optional<std::string> text(const JSONValue& value, std::string_view key) { return value.string(key); }

// These two codes mean that the backend offers no relay, on which accessChecked() goes on with a
// direct session. Any other error ends the start.
bool isRelayRefusal(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const backend::FunctionsError& e) {
    return e.code() == backend::FunctionsErrorCode::failedPrecondition ||
           e.code() == backend::FunctionsErrorCode::invalidArgument;
  } catch (...) {
    return false;
  }
}

// The ids of the signed-in user's finished file records of these names
// (resolveVoiceFileIDs), what either provider is given of a voice's
// documents; a name without its one record is left out. Blocking.
std::vector<std::string> ownVoiceFileIDs(backend::Backend* records, const std::string& uid, const std::string& tenant,
                                         const std::vector<std::string>& names, std::stop_token stop) {
  if (names.empty() || uid.empty() || records == nullptr) return {};
  // The query narrows by creator alone; names and tenant are matched afterwards, on the records
  // found.
  const auto snapshot = records->database().query(
      backend::Query(backend::CollectionPath::fromSegments({"bestanden"}))
          .whereEqualTo(backend::FieldPath("_fl_meta_.createdBy"), DocumentValue(uid)),
      backend::Source::defaultSource, stop);
  std::vector<std::pair<std::string, JSONValue>> found;
  for (const auto& document : snapshot.documents) {
    if (document.data) found.emplace_back(document.path.id(), backend::documentDataToJSON(*document.data));
  }
  return resolveVoiceFileIDs(names, uid, tenant, found);
}

// The canonical status number of a relay refusal (9, 3), for the log.
long relayRefusalCode(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const backend::FunctionsError& e) {
    // One is added to reach the canonical number: a value of 8 is logged as 9, one of 2 as 3.
    return static_cast<long>(e.code()) + 1;
  } catch (...) {
    return 0;
  }
}

}  // namespace

RelayTrust thisProjectRelayTrust() {
  // The project number is the project's sender number.
  return projectRelayTrust(foundation::firebaseConfig(foundation::currentDesktopBrand()).senderID,
                           foundation::kBackendRegion);
}

DeadlineFactory bootTimeDeadlines() {
  return [](std::chrono::milliseconds delay, std::function<void()> fire) -> DeadlineHandle {
    // The handle is the timer's only owner, so resetting it cancels the deadline.
    return std::make_shared<BootTimeDeadline>(delay, std::move(fire));
  };
}

std::vector<JSONValue> toolOutputEvents(const std::string& callID, const std::string& output) {
  // The output comes first and the request to answer second, so that the answer can take the
  // output into account.
  return {JSONValue::object(
              {{"type", "response.item.create"},
               {"item", JSONValue::object({{"type", "function_call_output"}, {"call_id", callID}, {"output", output}})}}),
          JSONValue::object({{"type", "response.create"}})};
}

std::string realtimeToolOutput(const JSONValue& answer) {
  std::string output = answer.string("content").value_or("");
  if (const JSONValue* sources = answer.member("sources"); sources && sources->isArray()) {
    for (const auto& source : *sources->arrayValue()) {
      const auto url = source.string("url");
      if (!url) continue;
      // Each source gets a line of its own, as title and url. Without a title the url stands in
      // its place as well; a source without a url was skipped above.
      output += "\n" + source.string("title").value_or(*url) + ": " + *url;
    }
  }
  return output;
}

NativeVoiceModel::NativeVoiceModel(std::shared_ptr<const NativeVoiceServices> services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // Estimates left in the stored queue by an earlier run are taken up again here, without waiting
  // for a session.
  startUsageRetry();
}

NativeVoiceModel::~NativeVoiceModel() {
  if (transport_) {
    // Cleared before close(), which may still report a level or a failure, so that nothing calls
    // into a model that is being destroyed.
    transport_->onOpen = nullptr;
    transport_->onEvent = nullptr;
    transport_->onFailure = nullptr;
    transport_->onLevel = nullptr;
    transport_->close();
  }
}

// Runs `work` on a job's thread and `done` on the model's own, with either a result or an error.
// `done` is not called once the model is gone, so it may use `this`; it still has to compare the
// operation, because another session may have started meanwhile.
template <class T>
void NativeVoiceModel::inBackground(std::function<T(std::stop_token)> work,
                                    std::function<void(std::optional<T>, std::exception_ptr)> done) {
  QPointer<NativeVoiceModel> self(this);
  // Among the model's own jobs: its going asks them to stop and waits for
  // them, so none reads the session's backend after it went.
  jobs_.start([self, work = std::move(work), done = std::move(done)](std::stop_token stop) {
    std::optional<T> result;
    std::exception_ptr error;
    try {
      result = work(stop);
    } catch (...) {
      error = std::current_exception();
    }
    app::postGuarded(self, [done, result = std::move(result), error] { done(result, error); });
  });
}

void NativeVoiceModel::writeInBackground(std::function<void()> write) {
  // Counts the writes still under way; the last step of the job takes it down again, after a
  // logged failure too.
  ++pendingWrites_;
  QPointer<NativeVoiceModel> self(this);
  if (!writes_) writes_ = std::make_unique<chatrun::JobWriteQueue>();
  writes_->post([self, m = this, write = std::move(write)] {
    try {
      write();
    } catch (const std::exception& e) {
      qWarning("Voice record write failed: %s", e.what());
      app::postGuarded(self, [m] {
        // A write that fails after stop() is only logged. During a session the error is shown, but
        // the session goes on.
        if (m->operation_ != 0 && m->services_->text) {
          m->error_ = m->services_->text("CHAT.GENERIC_ERROR");
          Q_EMIT m->changed();
        }
      });
    }
    app::postGuarded(self, [m] { --m->pendingWrites_; });
  });
}

void NativeVoiceModel::set(bool NativeVoiceModel::*field, bool value) {
  if (this->*field == value) return;
  this->*field = value;
  Q_EMIT changed();
}

void NativeVoiceModel::setText(std::string NativeVoiceModel::*field, const std::string& value) {
  if (this->*field == value) return;
  this->*field = value;
  Q_EMIT changed();
}

void NativeVoiceModel::start(const NativeVoiceConfiguration& configuration, const std::string& chatID,
                             std::vector<JSONValue> history, std::optional<std::string> retention,
                             const std::string& supportLanguage) {
  // A second start during a session is ignored, as is one for an owner who signed out. Past this
  // point the outcome is told through connected_ or error_, with changed().
  if (connecting_ || connected_) return;
  if (services_->ownerSignedIn && !services_->ownerSignedIn()) return;
  // Clears what an earlier session left. It sets operation_ to 0, so it has to come before the new
  // number is given.
  stop();
  // Numbers grow and are not given twice, so a late answer for an earlier session fails
  // current(op) even while a new one runs.
  const std::uint64_t op = ++lastOperation_;
  operation_ = op;
  connecting_ = true;
  error_.clear();
  microphone_ = Microphone::untried;
  configuration_ = configuration;
  chatID_ = chatID;
  history_ = std::move(history);
  retention_ = std::move(retention);
  userTranscript_.clear();
  assistantTranscript_.clear();
  currentUserItem_.clear();
  responseUsers_.clear();
  transcripts_.clear();
  messageIDs_.clear();
  responses_.clear();
  handledTools_.clear();
  seenEvents_.clear();
  toolCount_ = 0;
  unfinishedMessages_.clear();
  eventQueue_.clear();
  resetLiveTurns();
  liveTurnKey_ = upperUuid();
  liveWatchToken_.reset();
  // Marks that nothing was written yet, so the first progress write is not held back.
  lastLiveWrite_ = LiveTranscriptTurns::Time::min();
  Q_EMIT changed();

  // The desktop asks for no microphone permission; a microphone that
  // cannot be opened fails the connection instead.
  QPointer<NativeVoiceModel> self(this);
  if (services_->deadlines) {
    // One limit covers the whole start, from the access check to markConnected(), which drops the
    // timer.
    connectionDeadline_ = services_->deadlines(std::chrono::seconds(40), [self, op] {
      NativeVoiceModel* const m = self.data();
      if (m != nullptr && m->current(op) && !m->connected_) m->fail("SPRAAKCHAT.CONNECTION_ERROR");
    });
  }
  // The chat id for usage goes along for Gemini alone; for the other models the field carries an
  // empty value.
  const JSONValue payload =
      JSONValue::object({{"locale", services_->tenant},
                         {"supportLanguage", supportLanguage},
                         {"geminiUsageChatId", configuration.model == kGeminiModel ? JSONValue(chatID) : JSONValue()}});
  auto services = services_;
  inBackground<JSONValue>(
      [services, payload](std::stop_token stop) { return services->call("checkRealtimeAccess", payload, stop); },
      [this, op, supportLanguage](std::optional<JSONValue> answer, std::exception_ptr error) {
        if (!current(op)) return;
        if (error || !answer) return startFailed(op, error ? error : connectionFailed());
        accessChecked(op, *answer, supportLanguage);
      });
}

void NativeVoiceModel::accessChecked(std::uint64_t op, const JSONValue& answer, const std::string& supportLanguage) {
  // Only an explicit true admits: a missing flag or one of another type refuses.
  if (answer.flag("allowed") != std::optional<bool>(true)) return startFailed(op, std::make_exception_ptr(VoiceFailure(VoiceFailure::Kind::access)));
  if (configuration_->model != kGeminiModel) return connectRealtime(op, supportLanguage);
  auto services = services_;
  // Gemini first tries for a relay ticket. A refusal by the backend, or a ticket that does not
  // pass relayTicket() with the trusted relays, leads to a direct session; any other error fails
  // the start.
  const JSONValue setup = configuration_->geminiSetupPayload(services_->tenant, supportLanguage);
  inBackground<JSONValue>(
      [services, setup](std::stop_token stop) { return services->call("createRealtimeClientSecret", setup, stop); },
      [this, op, access = answer](std::optional<JSONValue> grant, std::exception_ptr error) {
        if (!current(op)) return;
        if (error) {
          if (!isRelayRefusal(error)) return startFailed(op, error);
          qInfo("Gemini relay unavailable (%ld); direct session", relayRefusalCode(error));
          return connectDirect(op, access);
        }
        std::optional<RelayTicket> ticket = relayTicket(*grant, services_->relayTrust);
        if (!ticket) return connectDirect(op, access);
        connectGemini(op, access, std::move(ticket), std::nullopt);
      });
}

void NativeVoiceModel::connectDirect(std::uint64_t op, const JSONValue& access) {
  // A copy of its own: the worker never reads the services while they change.
  auto where = services_->geminiDirect;
  // Without a lookup function the session connects directly with no endpoint of its own set.
  if (!where) return connectGemini(op, access, std::nullopt, std::nullopt);
  inBackground<std::optional<GeminiDirectEndpoint>>(
      [where = std::move(where)](std::stop_token) { return where(); },
      [this, op, access](std::optional<std::optional<GeminiDirectEndpoint>> endpoint, std::exception_ptr error) {
        if (!current(op)) return;
        if (error) return startFailed(op, error);
        // The outer optional is the job's result, the inner one the lookup's own answer, which may
        // be that there is no endpoint.
        connectGemini(op, access, std::nullopt, endpoint ? *endpoint : std::nullopt);
      });
}

void NativeVoiceModel::connectGemini(std::uint64_t op, const JSONValue& access, std::optional<RelayTicket> ticket,
                                     std::optional<GeminiDirectEndpoint> direct) {
  std::optional<GeminiRelay> relay;
  if (ticket) relay = GeminiRelay{QUrl(QString::fromStdString(ticket->url)), services_->relayOrigin};
  auto transport = std::make_unique<NativeGeminiTransport>(*configuration_, history_, relay, services_->audio);
  // The ticket decides the path: with a relay the direct endpoint stays unset, so the two are not
  // mixed.
  if (!relay) transport->direct = std::move(direct);
  if (backend::Backend* records = services_->backend) {
    // Copies of their own: the worker never reads the services while they change.
    transport->fetchDocument = [records, uid = services_->uid, tenant = services_->tenant](
                                   const std::string& name, bool image) -> std::optional<core::Bytes> {
      // At most 32 MiB (32 x 1024 x 1024 bytes), for images and documents alike.
      constexpr std::uint64_t kMaxBytes = 33554432;
      // Images are kept in the shared media folder; a document is the
      // user's file of that name, in the folder its file record gives.
      if (image) return records->storage().getBytes("flamelink/media/" + name, kMaxBytes);
      // Going through the user's own file records means that a name the user has no record for
      // gives no bytes, even if a file of that name is stored.
      const auto ids = ownVoiceFileIDs(records, uid, tenant, {name}, {});
      if (ids.empty()) return std::nullopt;
      const auto path = rendering::resolveStoragePath(ids.front(), rendering::backendFileRecords(*records));
      if (!path) return std::nullopt;
      return records->storage().getBytes(*path, kMaxBytes);
    };
  }
  // Fixed before the transport connects, because records and usage checkpoints are both filed
  // under it.
  sessionID_ = text(access, "usageSessionId").value_or("gemini_live_" + upperUuid());
  wireTransport(*transport, op);
  transport_ = std::move(transport);
  // A relayed session gets no timed checkpoints, though stop() still asks its transport for an
  // estimate.
  if (!relay) armUsageCheckpoint(op);
  QPointer<NativeVoiceModel> self(this);
  // Success needs no step here: the session counts as connected when its session.updated event
  // arrives. The secret is the relay's ticket, or empty on the direct path.
  transport_->connect(ticket ? ticket->ticket : std::string(), [self, op](std::exception_ptr error) {
    NativeVoiceModel* const m = self.data();
    if (m == nullptr || !m->current(op)) return;
    if (error) m->startFailed(op, error);
  });
}

// Every handler checks that the model lives and that `op` still runs, so a transport on its way
// out cannot change the next session. They are set before connect(), so early events are not
// missed.
void NativeVoiceModel::wireTransport(NativeVoiceTransport& transport, std::uint64_t op) {
  QPointer<NativeVoiceModel> self(this);
  transport.onLevel = [self, op](double level) {
    NativeVoiceModel* const m = self.data();
    if (m == nullptr || !m->current(op)) return;
    // Negative levels and NaN fail `level > 0` and show as 0, as does any level while muted; 1.3
    // is cut to 1.
    const double shown = m->muted_ || !(level > 0) ? 0.0 : std::min(1.0, level);
    if (shown == m->inputLevel_) return;
    m->inputLevel_ = shown;
    Q_EMIT m->levelChanged();
  };
  const NativeVoiceConfiguration configuration = *configuration_;
  transport.onOpen = [self, op, configuration] {
    NativeVoiceModel* const m = self.data();
    if (m == nullptr || !m->current(op)) return;
    // The backend set this session up along with the offer, so an open channel is enough. The
    // other models first send their configuration and count as connected on session.updated.
    if (configuration.model == kLiveTurnModel) return m->markConnected();
    if (!m->transport_ || !m->transport_->send(configuration.realtimeSessionUpdate())) {
      m->fail("CHAT.GENERIC_ERROR");
    }
  };
  transport.onFailure = [self, op] {
    NativeVoiceModel* const m = self.data();
    if (m != nullptr && m->current(op)) m->fail("CHAT.GENERIC_ERROR");
  };
  transport.onEvent = [self, op](const JSONValue& event) {
    NativeVoiceModel* const m = self.data();
    if (m == nullptr || !m->current(op)) return;
    // Queued and not handled directly, because an earlier event may still be waiting for its
    // record or its tools.
    m->eventQueue_.push_back({event, false});
    m->drainEvents(op);
  };
}

// The realtime models over WebRTC: with a client secret for the provider's
// calls endpoint, or ("gpt-live-1") with the offer exchanged by the backend.
void NativeVoiceModel::connectRealtime(std::uint64_t op, const std::string& supportLanguage) {
  auto lookup = services_;
  const std::vector<std::string> files = configuration_->files;
  // The names are turned into ids in a job of their own, because the lookup blocks and the ids are
  // part of the payload for both paths below.
  inBackground<std::vector<std::string>>(
      [services = lookup, files](std::stop_token stop) -> std::vector<std::string> {
        return ownVoiceFileIDs(services->backend, services->uid, services->tenant, files, stop);
      },
      [this, op, supportLanguage](std::optional<std::vector<std::string>> ids, std::exception_ptr error) {
        if (!current(op)) return;
        if (error || !ids) return startFailed(op, error ? error : connectionFailed());
        const NativeVoiceConfiguration& c = *configuration_;
        JSONValue::Array fileIds(ids->begin(), ids->end());
        JSONValue::Array history(history_.begin(), history_.end());
        JSONValue payload = JSONValue::object({{"model", c.model},
                                               {"locale", services_->tenant},
                                               {"env", "production"},
                                               {"voice", c.voice},
                                               {"systeemPrompt", c.prompt},
                                               {"bestandsIds", JSONValue(fileIds)},
                                               {"chatHistory", JSONValue(history)},
                                               {"targetLanguage", c.language},
                                               {"supportLanguage", supportLanguage}});
        // This model's request needs the transport's offer, so the call to the backend is put in
        // liveExchange and made once the offer exists. The other models get their client secret
        // first and connect afterwards.
        if (c.model == kLiveTurnModel) {
          auto transport = std::make_unique<NativeRealtimeTransport>(services_->webrtc);
          payload["toolSettings"] = c.toolSettings;
          payload["environmentType"] = services_->edition;
          // Holds until the backend answers; liveExchange then sets the id given there, or a fresh
          // one.
          sessionID_ = upperUuid();
          QPointer<NativeVoiceModel> self(this);
          auto shared = services_;
          transport->liveExchange = [self, m = this, op, services = shared, payload](const std::string& offer,
                                                                  NativeRealtimeTransport::Answered answered) {
            JSONValue request = payload;
            request["sdpOffer"] = offer;
            // Among the session's own jobs: the transport asking is the
            // session's, so the session is there when it asks.
            if (self.isNull()) return answered(std::nullopt, std::make_exception_ptr(core::CancelledError("voice session ended")));
            m->jobs_.start([self, m, op, services, request, answered](std::stop_token stop) {
              std::optional<JSONValue> answer;
              std::exception_ptr refused;
              try {
                answer = services->call("createRealtimeClientSecret", request, stop);
              } catch (...) {
                refused = std::current_exception();
              }
              app::postGuarded(self, [m, op, answer, refused, answered] {
                if (refused) return answered(std::nullopt, refused);
                const auto sdp = answer ? answer->string("sdpAnswer") : std::nullopt;
                if (!sdp) return answered(std::nullopt, connectionFailed());
                // Tested before the ids are stored, so an answer for an ended session does not
                // rename the one running now.
                if (!m->current(op)) {
                  return answered(std::nullopt, std::make_exception_ptr(core::CancelledError("voice session ended")));
                }
                m->sessionID_ = answer->string("liveSessionId").value_or(upperUuid());
                // Stored before answered(), since the completion of connect() reads it to start
                // the watch.
                m->liveWatchToken_ = answer->string("watchToken");
                answered(sdp, nullptr);
              });
            });
          };
          // No secret and no token at this point: the backend makes the exchange, and the token
          // comes with its answer.
          return connectRealtimeTransport(op, std::move(transport), std::string(), std::nullopt);
        }
        auto shared = services_;
        inBackground<JSONValue>(
            [shared, payload](std::stop_token stop) { return shared->call("createRealtimeClientSecret", payload, stop); },
            [this, op](std::optional<JSONValue> answer, std::exception_ptr failure) {
              if (!current(op)) return;
              const auto secret = answer ? answer->string("value") : std::nullopt;
              // An empty secret is treated like a missing one, so no connection is tried with it.
              if (failure || !secret || secret->empty()) return startFailed(op, failure ? failure : connectionFailed());
              const JSONValue* session = answer->member("session");
              // The provider's session id if the answer holds one, otherwise an id of our own, so
              // records have one in either case.
              sessionID_ = (session ? session->string("id") : std::nullopt).value_or(upperUuid());
              auto transport = std::make_unique<NativeRealtimeTransport>(services_->webrtc);
              transport->baseURL = answer->string("baseURL");
              transport->providerExchange = services_->providerExchange;
              connectRealtimeTransport(op, std::move(transport), *secret, answer->string("watchToken"));
            });
      });
}

void NativeVoiceModel::connectRealtimeTransport(std::uint64_t op, std::unique_ptr<NativeRealtimeTransport> transport,
                                                const std::string& secret, std::optional<std::string> watchToken) {
  wireTransport(*transport, op);
  NativeRealtimeTransport* const realtime = transport.get();
  // In place before connect(), because the handlers and the completion look at transport_; the
  // plain pointer was taken above while `transport` still held it.
  transport_ = std::move(transport);
  QPointer<NativeVoiceModel> self(this);
  QPointer<NativeRealtimeTransport> watched(realtime);
  realtime->connect(secret, [self, op, watched, watchToken](std::exception_ptr error) {
    NativeVoiceModel* const m = self.data();
    if (m == nullptr || !m->current(op)) return;
    if (error) return m->startFailed(op, error);
    // The direct exchange learns a call id and sends it with the token. The live-turn exchange
    // learns none, so the token goes alone.
    if (watchToken && watched && watched->callID()) m->watchRealtimeCall(watched->callID(), *watchToken);
    if (m->configuration_ && m->configuration_->model == kLiveTurnModel && m->liveWatchToken_) {
      m->watchRealtimeCall(std::nullopt, *m->liveWatchToken_);
    }
  });
}

void NativeVoiceModel::watchRealtimeCall(std::optional<std::string> callID, const std::string& watchToken) {
  JSONValue data = JSONValue::object({{"watchToken", watchToken}});
  if (callID) data["callId"] = *callID;
  auto services = services_;
  // Outlives the session: the backend measures the call until it ends.
  auto watch = [services, data](std::stop_token stop) {
    try {
      // The call stays open as long as the conversation does, so it is made with its own time
      // limit where the services can set one. A failure is logged and does not touch the session.
      if (services->callWithTimeout) {
        services->callWithTimeout("watchRealtimeCall", data, kRealtimeWatchTimeoutSeconds, stop);
      } else {
        services->call("watchRealtimeCall", data, stop);
      }
    } catch (const core::CancelledError&) {
      // The app is going: the call ends with it.
    } catch (const backend::FunctionsError& e) {
      if (e.code() != backend::FunctionsErrorCode::cancelled) {
        qWarning("REALTIME_USAGE_NOT_WATCHED %ld", static_cast<long>(e.code()));
      }
    } catch (...) {
      qWarning("REALTIME_USAGE_NOT_WATCHED 0");
    }
  };
  if (services->beyondSession) {
    services->beyondSession(std::move(watch));
  } else {
    // As one of the model's own jobs the watch is asked to stop when the model goes; beyondSession
    // spares it that.
    jobs_.start(std::move(watch));
  }
}

// Turns an error into a log line with its type and code, and into the key of the text shown. Only
// microphone problems have a text of their own; the rest share the generic one. The special types
// are caught before std::exception, from which they derive.
void NativeVoiceModel::startFailed(std::uint64_t op, std::exception_ptr error) {
  if (!current(op)) return;
  std::string type = "unknown";
  long code = 0;
  std::string key = "CHAT.GENERIC_ERROR";
  try {
    if (error) std::rethrow_exception(error);
  } catch (const VoiceFailure& e) {
    type = voiceFailureTypeName(e);
    code = static_cast<long>(e.kind);
  } catch (const GeminiFailure& e) {
    type = voiceFailureTypeName(e);
    code = static_cast<long>(e.kind);
    if (e.kind == GeminiFailure::Kind::microphone) {
      key = "SPRAAKCHAT.MIC_PERMISSION_REQUIRED";
      // stop() leaves microphone_ alone, so the reason can still be read after fail() below, until
      // the next start().
      microphone_ = Microphone::refused;
    }
    if (e.kind == GeminiFailure::Kind::noMicrophone) {
      key = "FEATURES.TRANSCRIPTIE.NO_MICROPHONE";
      microphone_ = Microphone::missing;
    }
  } catch (const MicrophoneFailure& e) {
    type = voiceFailureTypeName(e);
    code = e.noMicrophone ? 1 : 0;
    key = e.noMicrophone ? "FEATURES.TRANSCRIPTIE.NO_MICROPHONE" : "SPRAAKCHAT.MIC_PERMISSION_REQUIRED";
    microphone_ = e.noMicrophone ? Microphone::missing : Microphone::refused;
  } catch (const backend::FunctionsError& e) {
    type = voiceFailureTypeName(e);
    code = static_cast<long>(e.code());
  } catch (const std::exception& e) {
    type = voiceFailureTypeName(e);
  } catch (...) {
  }
  qCritical("Voice start failed: %s %ld", type.c_str(), code);
  fail(key);
}

void NativeVoiceModel::fail(const std::string& key) {
  qWarning("Voice failed: %s", key.c_str());
  // The session ends first and the text is set after it. Neither stop() nor a later stop() clears
  // error_; start() does.
  stop();
  const QString message = services_->text ? services_->text(key) : QString::fromStdString(key);
  if (message != error_) {
    error_ = message;
    Q_EMIT changed();
  }
}

// May run more than once in a session, since each session.updated comes here; changed() is emitted
// only if something differs.
void NativeVoiceModel::markConnected() {
  connectionDeadline_.reset();
  bool change = connecting_ || !connected_ || microphone_ != Microphone::opened;
  connecting_ = false;
  connected_ = true;
  microphone_ = Microphone::opened;
  // The transport connected with its microphone off; this opens it, unless the user muted
  // meanwhile.
  if (transport_) transport_->setMicrophoneEnabled(!muted_);
  if (change) Q_EMIT changed();
}

// May be called without a session. The order matters: the farewell, the last turn and the usage
// estimate need the transport and the running operation, so these are dealt with before operation_
// is cleared and the transport goes.
void NativeVoiceModel::stop() {
  liveTurnTimer_.reset();
  // The backend set a live-turn session up: it is told the session ends,
  // and the turn under way is saved as it stands.
  if (configuration_ && configuration_->model == kLiveTurnModel && transport_) {
    transport_->send(JSONValue::object({{"type", "session.close"}}));
    if (auto turn = liveTurns_.takeTurn()) finishLiveTurn(turn->first, turn->second);
  }
  resetLiveTurns();
  usageCheckpoint_.reset();
  // Read while transport_ is still there, because the estimate comes from it.
  checkpointGeminiUsage();
  // From here on, results and callbacks of this session fail current() and are dropped.
  operation_ = 0;
  connectionDeadline_.reset();
  if (transport_) {
    // Taken out of the field first, so that whatever runs during close() finds no transport.
    std::unique_ptr<NativeVoiceTransport> transport = std::move(transport_);
    transport->onOpen = nullptr;
    transport->onEvent = nullptr;
    transport->onFailure = nullptr;
    transport->onLevel = nullptr;
    transport->close();
    // Its channel may still be delivering; it goes once the loop is free.
    if (auto* object = dynamic_cast<QObject*>(transport.get())) {
      // Ownership passes to Qt's deferred deletion. A transport that is no QObject stays with the
      // unique_ptr and is deleted at the end of this block.
      transport.release();
      object->deleteLater();
    }
  }
  // Called after the transport is gone, because reportUsageFrom() passes over the entry of a
  // session whose transport still exists.
  startUsageRetry();
  eventQueue_.clear();
  const bool change = connecting_ || connected_ || muted_ || speaking_ || processing_ || activeTool_;
  connecting_ = connected_ = muted_ = speaking_ = processing_ = false;
  activeTool_.reset();
  if (inputLevel_ != 0) {
    inputLevel_ = 0;
    Q_EMIT levelChanged();
  }
  if (change) Q_EMIT changed();
  // While an event is being handled its `finished` does this instead, so that a record still being
  // made is completed too.
  if (!handlingEvent_) completeUnfinishedMessages();
}

void NativeVoiceModel::toggleMute() {
  if (!connected_) return;
  muted_ = !muted_;
  if (transport_) transport_->setMicrophoneEnabled(!muted_);
  // The meter drops to 0 at once, without waiting for the next reading.
  if (muted_ && inputLevel_ != 0) {
    inputLevel_ = 0;
    Q_EMIT levelChanged();
  }
  Q_EMIT changed();
}

// ---- Usage -----------------------------------------------------------------------

DeadlineHandle NativeVoiceModel::usageTimer(std::chrono::milliseconds delay, std::function<void()> fire) const {
  const DeadlineFactory& timers = services_->usageTimers ? services_->usageTimers : services_->deadlines;
  // Null when the services give no timers; reportUsageFrom() then ends its round instead of
  // waiting.
  return timers ? timers(delay, std::move(fire)) : nullptr;
}

// The key holds tenant and user, so that one account does not report the usage of another on the
// same computer.
std::string NativeVoiceModel::usageQueueKey() const { return usage_queue::key(services_->tenantId, services_->uid); }

JSONValue::Array NativeVoiceModel::usageQueue() const {
  if (!services_->loadPreference) return {};
  return usage_queue::entries(services_->loadPreference(usageQueueKey()));
}

void NativeVoiceModel::storeUsageQueue(const JSONValue::Array& queue) {
  if (!services_->storePreference) return;
  try {
    services_->storePreference(usageQueueKey(), JSONValue(queue));
  } catch (const std::exception& e) {
    qWarning("Voice usage queue not stored: %s", e.what());
  }
}

// Puts the session's estimate so far in the stored queue. Runs on the timer and in stop(), and
// does nothing for the other transports or without stored preferences.
void NativeVoiceModel::checkpointGeminiUsage() {
  const auto* gemini = dynamic_cast<const NativeGeminiTransport*>(transport_.get());
  if (gemini == nullptr || !services_->loadPreference) return;
  auto estimate = gemini->usageEstimate();
  if (!estimate) return;
  storeUsageQueue(usage_queue::checkpointed(usageQueue(), std::move(*estimate), sessionID_, chatID_, services_->tenant));
}

void NativeVoiceModel::armUsageCheckpoint(std::uint64_t op) {
  QPointer<NativeVoiceModel> self(this);
  // Each firing sets the next one, until the session changes or stop() drops the handle. If the
  // program ends abruptly after 40 s, the queue holds the estimate made at 30 s.
  usageCheckpoint_ = usageTimer(std::chrono::seconds(15), [self, op] {
    NativeVoiceModel* const m = self.data();
    if (m == nullptr || !m->current(op)) return;
    m->checkpointGeminiUsage();
    m->armUsageCheckpoint(op);
  });
}

void NativeVoiceModel::startUsageRetry() {
  // One round at a time: the flag stays set from here to endUsageRetry(), through the pauses as
  // well.
  if (usageRetry_) return;
  usageRetry_ = true;
  QPointer<NativeVoiceModel> self(this);
  // Queued, so that the constructor or stop() that asked has finished before the queue is read.
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (NativeVoiceModel* m = self.data()) m->usageRetryPass();
      },
      Qt::QueuedConnection);
}

void NativeVoiceModel::endUsageRetry() {
  usagePause_.reset();
  usageRetry_ = false;
}

void NativeVoiceModel::usageRetryPass() {
  if (services_->ownerSignedIn && !services_->ownerSignedIn()) return endUsageRetry();
  if (!services_->loadPreference) return endUsageRetry();
  bool dropped = false;
  const auto now = services_->now ? services_->now() : std::chrono::system_clock::now();
  // Entries that recent() no longer keeps are dropped, and the shorter queue is stored. With
  // nothing left the round ends, until the next stop() asks again.
  JSONValue::Array kept = usage_queue::recent(usageQueue(), now, dropped);
  if (dropped) storeUsageQueue(kept);
  if (kept.empty()) return endUsageRetry();
  reportUsageFrom(std::move(kept), 0);
}

void NativeVoiceModel::reportUsageFrom(JSONValue::Array kept, std::size_t index) {
  // A running session is reported once it stopped.
  while (index < kept.size() && transport_ && usage_queue::ofSession(kept[index], sessionID_)) ++index;
  QPointer<NativeVoiceModel> self(this);
  // Past the last entry the round pauses for 5 s and starts anew from the stored queue, so entries
  // that failed get another try.
  if (index >= kept.size()) {
    usagePause_ = usageTimer(std::chrono::seconds(5), [self] {
      if (NativeVoiceModel* m = self.data()) m->usageRetryPass();
    });
    if (!usagePause_) endUsageRetry();  // no clock: the next stop() tries again
    return;
  }
  // Asked again before each report, because the user may sign out between two of them.
  if (services_->ownerSignedIn && !services_->ownerSignedIn()) return endUsageRetry();
  const JSONValue entry = kept[index];
  auto services = services_;
  inBackground<bool>(
      [services, entry](std::stop_token stop) {
        services->call("reportGeminiLiveUsage", entry, stop);
        return true;
      },
      [this, kept = std::move(kept), index, entry](std::optional<bool> sent, std::exception_ptr error) mutable {
        if (error || !sent) {
          qWarning("GEMINI_USAGE_ESTIMATE_QUEUED");
        } else {
          // Read again: a checkpoint may have written while the report was out.
          storeUsageQueue(usage_queue::withoutSessionOf(usageQueue(), entry));
        }
        // The next entry goes out only after this one was answered, whether it was taken or not.
        // With three entries of which the second is the running session's, the first and third are
        // sent.
        reportUsageFrom(std::move(kept), index + 1);
      });
}

// ---- Events ----------------------------------------------------------------------

void NativeVoiceModel::handleEvent(const JSONValue& event) {
  const std::uint64_t op = operation_;
  const std::string type = event.string("type").value_or("");
  auto finished = [this, op] {
    handlingEvent_ = false;
    // The session was stopped while this event waited for its record or tool. stop() left the open
    // records to this point.
    if (operation_ == 0) {
      completeUnfinishedMessages();
      return;
    }
    drainEvents(op);
  };
  // A repeated delivery of an event is handled once.
  if (auto id = event.string("event_id"); id && !seenEvents_.insert(*id).second) return;
  // Set after the test for repeats, which returns without calling `finished`; set earlier, the
  // flag would stay and block the queue.
  handlingEvent_ = true;
  if (handleLiveTurnEvent(type, event, finished)) return;
  if (type == "session.updated") {
    markConnected();
  } else if (type == "error") {
    // With these codes the session goes on. Any other code, or an error without one, ends it.
    static const std::set<std::string> expected = {"conversation_already_has_active_response",
                                                   "response_cancel_not_active", "input_audio_buffer_commit_empty",
                                                   "tool_outputs_required", "function_call_outputs_required"};
    const JSONValue* error = event.member("error");
    const std::string code = error ? error->string("code").value_or("") : std::string();
    if (!expected.count(code)) {
      // Cleared before fail(), because `finished` is not called here and stop() completes the
      // records only when no event is being handled.
      handlingEvent_ = false;
      fail("CHAT.GENERIC_ERROR");
      return;
    }
  } else if (type == "input_audio_buffer.speech_stopped") {
    set(&NativeVoiceModel::processing_, true);
  } else if (type == "input_audio_buffer.speech_started") {
    // A new utterance starts the tool count again and clears the texts of the previous exchange
    // from view; the records keep theirs.
    toolCount_ = 0;
    if (processing_ || !userTranscript_.empty() || !assistantTranscript_.empty()) {
      processing_ = false;
      userTranscript_.clear();
      assistantTranscript_.clear();
      Q_EMIT changed();
    }
  } else if (type == "input_audio_buffer.committed") {
    // A commit without an item id still opens a turn of its own.
    currentUserItem_ = event.string("item_id").value_or(upperUuid());
  } else if (type == "conversation.item.input_audio_transcription.completed") {
    const auto item = event.string("item_id");
    const auto transcript = event.string("transcript");
    if (item && transcript) {
      transcripts_[*item] = *transcript;
      setText(&NativeVoiceModel::userTranscript_, *transcript);
      // The transcript can arrive after response.created has made the record, which is then
      // updated here. If it arrives before, ensureMessage() takes the prompt from transcripts_.
      if (auto id = messageIDs_.find(*item); id != messageIDs_.end()) {
        updateMessage(id->second, {{"prompt", JSONValue(*transcript)}, {"audioTranscript", JSONValue(*transcript)}});
      }
    }
  } else if (type == "response.created") {
    // The answer is being prepared unless its audio already plays.
    set(&NativeVoiceModel::processing_, !speaking_);
    const JSONValue* response = event.member("response");
    const auto id = response ? response->string("id") : std::nullopt;
    if (id) {
      if (currentUserItem_.empty()) currentUserItem_ = upperUuid();
      // Tied to the user's item as it is now, so an answer stays with its own question when new
      // speech changes currentUserItem_ before it is done.
      responseUsers_[*id] = currentUserItem_;
      // `finished` waits for the record, which holds back later events; response.done therefore
      // finds the record's id in place.
      ensureMessage(currentUserItem_, [finished](bool) { finished(); });
      return;
    }
  } else if (type == "response.output_audio_transcript.delta" || type == "response.audio_transcript.delta" ||
             type == "response.output_text.delta") {
    const auto id = event.string("response_id");
    const auto delta = event.string("delta");
    if (id && delta) {
      std::string& text = responses_[*id];
      // The pieces are joined per response, so those of two responses do not run together.
      text += *delta;
      setText(&NativeVoiceModel::assistantTranscript_, text);
    }
  } else if (type == "response.done") {
    set(&NativeVoiceModel::processing_, false);
    const JSONValue* response = event.member("response");
    const std::optional<std::string> responseId = response ? response->string("id") : std::nullopt;
    if (!responseId) return finished();
    const std::string& id = *responseId;
    std::string answer;
    bool calls = false;
    if (const JSONValue* output = response ? response->member("output") : nullptr; output && output->isArray()) {
      for (const auto& item : *output->arrayValue()) {
        if (item.string("type") == std::optional<std::string>("function_call")) calls = true;
        if (const JSONValue* content = item.member("content"); content && content->isArray()) {
          for (const auto& part : *content->arrayValue()) {
            // The transcript of spoken output is preferred, then plain text; a part with neither
            // adds nothing.
            answer += part.string("transcript").value_or(part.string("text").value_or(""));
          }
        }
      }
    }
    // An output without any text falls back on the pieces gathered from the delta events.
    if (answer.empty()) answer = responses_[id];
    responses_[id] = answer;
    if (!answer.empty()) setText(&NativeVoiceModel::assistantTranscript_, answer);
    const auto user = responseUsers_.find(id);
    if (user != responseUsers_.end()) {
      if (auto message = messageIDs_.find(user->second); message != messageIDs_.end()) {
        const JSONValue* usage = response->member("usage");
        std::vector<std::pair<std::string, JSONValue>> fields = {
            {"status", JSONValue(calls ? "verwerken" : "afgerond")},
            {"currentTools", JSONValue(JSONValue::Array{})}};
        if (!answer.empty()) fields.emplace_back("response", JSONValue(answer));
        // Overrides by position, so the status has to stay the first entry of `fields`.
        if (response->string("status") == std::optional<std::string>("failed")) fields[0].second = JSONValue("fout");
        // Tokens are added, not set, because several responses can share a record: 100 input
        // tokens before a tool and 50 after it make 150.
        updateMessage(message->second, std::move(fields),
                      {{"tokenUsage.inputTokens", usage ? usage->integer("input_tokens").value_or(0) : 0},
                       {"tokenUsage.outputTokens", usage ? usage->integer("output_tokens").value_or(0) : 0}});
        if (!calls) unfinishedMessages_.erase(message->second);
        touchChat();
        // The realtime models' calls: one after the other, then the model
        // is asked to go on.
        if (calls && configuration_ && configuration_->model != kGeminiModel &&
            configuration_->model != kLiveTurnModel) {
          std::vector<JSONValue> items;
          for (const auto& item : *response->member("output")->arrayValue()) {
            if (item.string("type") == std::optional<std::string>("function_call")) items.push_back(item);
          }
          QPointer<NativeVoiceModel> self(this);
          // `finished` is called only after the last tool, so later events stay queued while the
          // tools run.
          runTools(std::move(items), 0, message->second, [self, op, finished] {
            NativeVoiceModel* const m = self.data();
            if (m == nullptr) return;
            if (m->current(op) && m->transport_) m->transport_->send(JSONValue::object({{"type", "response.create"}}));
            if (m->current(op) && m->processing_) {
              m->processing_ = false;
              Q_EMIT m->changed();
            }
            finished();
          });
          return;
        }
      }
    }
  } else if (type == "native.function_call" && configuration_ && configuration_->model == kGeminiModel) {
    set(&NativeVoiceModel::processing_, true);
    // A call can arrive before any user item is known; it then gets a key of its own, so that
    // there is a record to attach it to.
    if (currentUserItem_.empty()) currentUserItem_ = upperUuid();
    const std::string item = currentUserItem_;
    ensureMessage(item, [this, op, event, item, finished](bool created) {
      if (!current(op) || !created) return finished();
      runTool(event, messageIDs_[item]);
      // runTool answers through the transport once the backend answered;
      // the next event waits for nothing more.
      finished();
    });
    return;
  } else if (type == "native.playback.started") {
    set(&NativeVoiceModel::speaking_, true);
    set(&NativeVoiceModel::processing_, false);
  } else if (type == "native.playback.ended") {
    set(&NativeVoiceModel::speaking_, false);
  }
  // The end for every branch that did not return. Unknown event types come here too and are passed
  // over.
  finished();
}

// ---- Records ---------------------------------------------------------------------

void NativeVoiceModel::ensureMessage(const std::string& turnKey, std::function<void(bool)> then) {
  // `then` hears at once that the record exists. Without a configuration or a backend it hears
  // false, and the session goes on without records.
  if (messageIDs_.count(turnKey) || !configuration_ || !services_->backend) return then(messageIDs_.count(turnKey) > 0);
  const std::string id = lowerUuid();
  const std::string prompt = transcripts_.count(turnKey) ? transcripts_[turnKey] : std::string();
  auto services = services_;
  // Copied now, because the job runs on another thread while these fields may change with a new
  // session.
  const NativeVoiceConfiguration configuration = *configuration_;
  const std::string chat = chatID_;
  const std::string session = sessionID_;
  const auto retention = retention_;
  inBackground<bool>(
      [services, id, prompt, configuration, chat, session, retention](std::stop_token stop) {
        foundation::FlamelinkStore records(*services->backend, services->uid, services->tenant);
        backend::DocumentDatabase& messages = records.database("chatberichten");
        backend::DocumentDatabase& chats = records.database("chats");
        backend::DocumentData meta = records.cmsMeta("chatberichten", id, "publish");
        meta["createdDate"] = DocumentValue::serverTimestamp();
        meta["lastModifiedDate"] = DocumentValue::serverTimestamp();
        std::optional<backend::Timestamp> expiry;
        // The session's retention when the controller gave one, else the
        // tenant's own rule for messages.
        expiry = retention ? foundation::FlamelinkStore::expiryDate(DocumentValue(*retention), std::chrono::system_clock::now())
                           : records.retentionExpiry("chatberichten", stop);
        backend::DocumentData record{
            {"id", DocumentValue(id)},
            {"_fl_meta_", DocumentValue(meta)},
            {"chat", DocumentValue(backend::DocumentReference{chats.name(), "chats/" + chat})},
            {"prompt", DocumentValue(prompt)},
            {"audioTranscript", DocumentValue(prompt)},
            {"response", DocumentValue(std::string())},
            {"type", DocumentValue(std::string("spraakbericht"))},
            {"status", DocumentValue(std::string("initialiseren"))},
            {"modelIdentifier", DocumentValue(configuration.model)},
            {"label", DocumentValue(configuration.model)},
            {"systeemPrompt", DocumentValue(configuration.prompt)},
            {"realtimeSessionId", DocumentValue(session)},
            {"versies", DocumentValue(DocumentValue::Array{})},
            {"beelden", DocumentValue(DocumentValue::Array{})},
            {"annotations", DocumentValue(DocumentValue::Array{})},
            {"geschiedenis", DocumentValue(DocumentValue::Array{})},
            {"bestandsNamen", DocumentValue(DocumentValue::Array{})},
            {"vervaltOp", expiry ? DocumentValue(*expiry) : DocumentValue()}};
        messages.commit(backend::WriteBatch().set(backend::DocumentPath::fromSegments({"chatberichten", id}), record), stop);
        return true;
      },
      [this, turnKey, id, then](std::optional<bool> done, std::exception_ptr error) {
        if (error || !done) {
          if (operation_ != 0) fail("CHAT.GENERIC_ERROR");
          return then(false);
        }
        // Registered only after the commit, so that no update is sent for a record that is not
        // there yet.
        messageIDs_[turnKey] = id;
        // Done even if the session stopped meanwhile: the waiting event's `finished` then finds
        // the new record on the list and completes it.
        unfinishedMessages_.insert(id);
        then(true);
      });
}

void NativeVoiceModel::updateMessage(const std::string& id, std::vector<std::pair<std::string, JSONValue>> fields,
                                     std::vector<std::pair<std::string, std::int64_t>> increments) {
  if (!services_->backend) return;
  auto services = services_;
  // Fields, increments and the modification date go in one commit, so that a reader does not see
  // the status of a response without its tokens.
  writeInBackground([services, id, fields = std::move(fields), increments = std::move(increments)] {
    foundation::FlamelinkStore records(*services->backend, services->uid, services->tenant);
    std::vector<std::pair<backend::FieldPath, DocumentValue>> update;
    for (const auto& [key, value] : fields) update.emplace_back(backend::FieldPath(key), DocumentValue::fromJSON(value));
    update.emplace_back(backend::FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp());
    std::vector<backend::FieldTransform> transforms;
    for (const auto& [key, by] : increments) {
      transforms.push_back(backend::FieldTransform::increment(backend::FieldPath(key), DocumentValue(by)));
    }
    records.database("chatberichten")
        .commit(backend::WriteBatch().update(backend::DocumentPath::fromSegments({"chatberichten", id}), std::move(update),
                                             std::move(transforms)));
  });
}

void NativeVoiceModel::touchChat() {
  // Without a chat id there is no record to address. Only the modification date is written, so the
  // chat's other fields stay as they are.
  if (!services_->backend || chatID_.empty()) return;
  auto services = services_;
  const std::string chat = chatID_;
  writeInBackground([services, chat] {
    foundation::FlamelinkStore records(*services->backend, services->uid, services->tenant);
    records.database("chats").commit(backend::WriteBatch().update(
        backend::DocumentPath::fromSegments({"chats", chat}),
        {{backend::FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp()}}));
  });
}

void NativeVoiceModel::completeUnfinishedMessages() {
  // The list is emptied as it is taken, so a record is completed once even if this runs again.
  for (const std::string& id : std::exchange(unfinishedMessages_, {})) {
    std::string answer;
    for (const auto& [turn, message] : messageIDs_) {
      if (message != id) continue;
      for (const auto& [response, user] : responseUsers_) {
        // Goes from record to turn and from turn to its responses. If a turn has several, the last
        // one met in the loop gives the answer; without any text the record is closed as "fout".
        if (user == turn && responses_.count(response)) answer = responses_[response];
      }
    }
    updateMessage(id, {{"status", JSONValue(answer.empty() ? "fout" : "afgerond")}, {"response", JSONValue(answer)}});
  }
}

// ---- Tools -----------------------------------------------------------------------

void NativeVoiceModel::runTools(std::vector<JSONValue> calls, std::size_t index, const std::string& messageID,
                                std::function<void()> after) {
  // Each call starts the next from its completion, so they run strictly in turn. With two calls
  // the index goes 0, 1 and then 2, which ends in `after`.
  if (index >= calls.size()) return after();
  // Copied, because `calls` is moved into the completion while runTool() still reads this one.
  const JSONValue call = calls[index];
  QPointer<NativeVoiceModel> self(this);
  runTool(call, messageID, [self, calls = std::move(calls), index, messageID, after]() mutable {
    NativeVoiceModel* const m = self.data();
    if (m == nullptr) return;
    m->runTools(std::move(calls), index + 1, messageID, std::move(after));
  });
}

void NativeVoiceModel::runTool(const JSONValue& call, const std::string& messageID, std::function<void()> after) {
  if (!after) after = [] {};
  const auto callID = call.string("call_id");
  // A call without an id, or one seen before in this session, is not run, but `after` is still
  // called so that the sequence goes on.
  if (!callID || !handledTools_.insert(*callID).second) return after();
  const auto name = call.string("name");
  if (!name || !configuration_) return after();
  const std::uint64_t op = operation_;
  QPointer<NativeVoiceModel> self(this);
  // The realtime models hear nothing while their tool runs.
  const std::string model = configuration_->model;
  const bool realtime = model != kGeminiModel && model != kLiveTurnModel;
  // Used later only if it is still transport_, so an answer does not go to a transport that was
  // closed or replaced.
  NativeVoiceTransport* const captured = transport_.get();
  if (realtime && captured != nullptr) captured->setMicrophoneEnabled(false);
  auto restore = [self, op, realtime, captured] {
    NativeVoiceModel* const m = self.data();
    if (!realtime || m == nullptr || m->operation_ != op || captured == nullptr || m->transport_.get() != captured) return;
    // Not simply switched on again: the user may have muted while the tool ran.
    captured->setMicrophoneEnabled(m->connected_ && !m->muted_);
  };
  // No output: nothing goes to the model (the session or the user changed).
  auto answer = [self, op, model, callID = *callID, captured, restore, after](std::optional<std::string> reply) {
    NativeVoiceModel* const m = self.data();
    if (reply && m != nullptr && m->current(op) && captured != nullptr && m->transport_.get() == captured) {
      const std::string& output = *reply;
      // The live-turn model gets a request to answer with each output. The realtime models get the
      // output alone here, and handleEvent() sends one request after the last tool.
      if (model == kLiveTurnModel) {
        for (const JSONValue& event : toolOutputEvents(callID, output)) captured->send(event);
      } else {
        captured->send(JSONValue::object(
            {{"type", "conversation.item.create"},
             {"item", JSONValue::object({{"type", "function_call_output"}, {"call_id", callID}, {"output", output}})}}));
      }
    }
    restore();
    after();
  };
  const QString refusal = services_->text ? services_->text("CHAT.GENERIC_ERROR") : QStringLiteral("error");
  const bool offered = std::any_of(configuration_->tools.begin(), configuration_->tools.end(),
                                   [&](const JSONValue& tool) { return tool.string("name") == name; });
  // Refuses a tool that the configuration does not offer, and the ninth call since the count last
  // went to 0. The refusal is sent as the tool's output, so the model is not left waiting for one.
  if (!offered || toolCount_ >= 8 || (services_->ownerSignedIn && !services_->ownerSignedIn())) {
    return answer(refusal.toStdString());
  }
  ++toolCount_;
  activeTool_ = *name;
  Q_EMIT changed();
  // The arguments arrive as text. Text that does not parse, or parses to something other than an
  // object, leaves an empty object.
  JSONValue arguments = JSONValue(core::JSONObject{});
  if (auto text = call.string("arguments")) {
    if (auto parsed = JSONValue::tryParse(*text); parsed && parsed->isObject()) arguments = *parsed;
  }
  if (configuration_->model == kGeminiModel && *name == "personal_knowledge") {
    // Whatever else Gemini sent is dropped: the call becomes a search for its query, with at most
    // 5 results asked for.
    arguments = JSONValue::object(
        {{"action", "search"}, {"query", arguments.string("query").value_or("")}, {"limit", 5}});
  }
  const JSONValue payload = JSONValue::object({{"toolName", *name},
                                               {"arguments", arguments},
                                               {"chatId", chatID_},
                                               {"chatberichtId", messageID},
                                               {"locale", services_->tenant},
                                               {"environmentType", services_->edition},
                                               {"language", configuration_->language},
                                               {"toolSettings", configuration_->toolSettings}});
  auto services = services_;
  inBackground<JSONValue>(
      [services, payload](std::stop_token stop) { return services->call("executeRealtimeTool", payload, stop); },
      [this, op, answer, refusal](std::optional<JSONValue> result, std::exception_ptr error) {
        if (operation_ == op && activeTool_) {
          activeTool_.reset();
          Q_EMIT changed();
        }
        // Nothing goes to the model then, but answer() still calls restore() and `after`, so the
        // sequence ends properly.
        if (!current(op)) return answer(std::nullopt);
        // A failed call is answered with the generic text, so that the model can go on talking.
        if (error || !result) return answer(refusal.toStdString());
        // Asked again because the user may have signed out while the tool ran; its result is then
        // kept from the model.
        if (services_->ownerSignedIn && !services_->ownerSignedIn()) return answer(std::nullopt);
        answer(realtimeToolOutput(result->isObject() ? *result : JSONValue(core::JSONObject{})));
      });
}

}  // namespace corvane::voice
