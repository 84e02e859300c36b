/*
 * Drives a spoken conversation with an AI model, from the start request to the hang-up, along with
 * its floating panel window. A start prepares the state and opens the panel, asks the backend for
 * access, creates or reads the chat record, and ends in launch(), which makes the NativeVoiceModel
 * session. Backend work runs as jobs of the controller, with results handed back on the GUI
 * thread. Between these steps the user may stop or start again, so callbacks compare their copy of
 * attempt_ and the chat id with the current ones before acting. Status, meter and microphone texts
 * are derived from the current session on demand.
 */
#include "voice/live_voice_controller.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QUuid>

#include "chatmodel/chat_catalog.h"
#include "composer/composer_model.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/flamelink_store.h"
#include "ui/background_jobs.h"
#include "ui/sound_settings.h"

namespace corvane::voice {
namespace {

using backend::DocumentValue;
using core::JSONValue;

// The work runs among the controller's own jobs, which its going asks to
// stop and waits for: the work reads the session's backend, which goes after
// the controller (on the shared pool it could still run once both had gone).
template <class T>
void inBackground(app::BackgroundJobs& jobs, QObject* context, std::function<T(std::stop_token)> work,
                  std::function<void(std::optional<T>, const QString& failure)> done) {
  // Made from the caller's context before the job starts, so the job carries a weak pointer and
  // does not keep the context alive.
  QPointer<QObject> guard(context);
  jobs.start([guard, work = std::move(work), done = std::move(done)](std::stop_token stop) {
    // Stays empty when the work throws, which is how done tells failure from success. T may itself
    // be an optional, as in the retention lookup of launch(): there the outer level means "the job
    // failed" and the inner one "nothing found".
    std::optional<T> result;
    // The user's line for what went wrong (nativeErrorMessage); empty when
    // the work succeeded.
    std::string failure;
    try {
      // The token helps only work that passes it on, as the access call does; work that ignores it
      // runs to its end, and the controller's going then waits that long.
      result = work(stop);
    } catch (const backend::FunctionsError& e) {
      // A backend that does not serve live voice (the embedded one) is an
      // answer, not a fault worth a warning.
      if (e.code() != backend::FunctionsErrorCode::unimplemented) qWarning("Voice: %s", e.what());
      failure = foundation::nativeErrorMessage(e);
    } catch (const std::exception& e) {
      qWarning("Voice: %s", e.what());
      failure = foundation::nativeErrorMessage(e);
    }
    // The context may go while the work runs: the guard is read on the GUI
    // thread only, never here.
    app::postGuarded(guard, [done, result = std::move(result), failure = QString::fromStdString(failure)] {
      done(result, failure);
    });
  });
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test:
// "offline-12" passes, "my-offline-12" does not.
bool isOfflineChat(const std::string& id) { return id.rfind("offline-", 0) == 0; }

}  // namespace

// ---- Panel -------------------------------------------------------------------------

LiveVoicePanelController::LiveVoicePanelController(LiveVoiceController& controller, QQmlEngine* engine, QObject* parent)
    : QObject(parent), controller_(controller), engine_(engine) {}

// closing_ goes up before the delete because a visible window reports its hiding while it is
// destroyed. Without the flag, that report would reach closedByUser() and stop the controller,
// which may itself be in its destructor.
LiveVoicePanelController::~LiveVoicePanelController() {
  if (window_) {
    closing_ = true;
    delete window_.data();
  }
}

// Keeps to one window: while one exists, a further call brings it to the front. Failures end in a
// warning without a result, and prepare() goes on with the start whether or not a panel appeared.
void LiveVoicePanelController::show() {
  if (window_) {
    window_->show();
    window_->raise();
    return;
  }
  if (!engine_) {
    // The engine of the window the views run in.
    for (QWindow* candidate : QGuiApplication::topLevelWindows()) {
      if (QQmlEngine* engine = qmlEngine(candidate)) {
        engine_ = engine;
        break;
      }
    }
  }
  if (!engine_) {
    qWarning("Voice panel: no view engine");
    return;
  }
  QQmlComponent component(engine_.data(), QUrl(QStringLiteral("qrc:/Corvane/Voice/LiveVoicePanel.qml")));
  // The controller is given as an initial property, so the panel's bindings have it from their
  // first evaluation instead of starting out against null.
  QObject* made = component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue<QObject*>(&controller_)}});
  // The cast yields null both when nothing was made and when the root of the QML is not a window.
  // The branch below therefore covers both, and its delete does nothing in the first case.
  auto* window = qobject_cast<QQuickWindow*>(made);
  if (window == nullptr) {
    qWarning("Voice panel could not be made: %s", qPrintable(component.errorString()));
    delete made;
    return;
  }
  window_ = window;
  // Where the user left it, else near the top corner of the main window.
  std::optional<QRect> kept = controller_.panelGeometry();
  // Both sides must reach the minimum, or the kept rectangle is dropped as a whole, position
  // included: 280 x 500 fails on its width and the panel is placed by the main window instead.
  if (kept && kept->width() >= 300 && kept->height() >= 340) {
    window->setGeometry(*kept);
  } else {
    // The focused window is the fallback anchor; a visible window whose object name starts with
    // "main" replaces it. With neither, the position is left to the window system.
    QWindow* anchor = QGuiApplication::focusWindow();
    for (QWindow* candidate : QGuiApplication::topLevelWindows()) {
      if (candidate != window && candidate->isVisible() && candidate->objectName().startsWith(QStringLiteral("main"))) {
        anchor = candidate;
        break;
      }
    }
    if (anchor != nullptr && anchor != window) {
      const QRect frame = anchor->geometry();
      const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
      // QRect::right() is left + width - 1, hence the + 1. For a main window at x 100, y 50 and
      // 1200 wide, right() is 1299, so the panel goes to x 1299 + 1 - 360 - 24 = 916 and y 122. In
      // a right-to-left layout it goes to x 124, near the opposite corner.
      window->setPosition(rtl ? frame.left() + 24 : frame.right() + 1 - 360 - 24, frame.top() + 72);
    }
  }
  // Connected after the placing above, so that placing is not reported as a move by the user.
  // Hiding counts as the user's closing unless closing_ says that this class did it.
  connect(window, &QQuickWindow::visibleChanged, this, [this](bool visible) {
    if (!visible && !closing_) closedByUser();
  });
  connect(window, &QWindow::xChanged, this, &LiveVoicePanelController::keepGeometry);
  connect(window, &QWindow::yChanged, this, &LiveVoicePanelController::keepGeometry);
  connect(window, &QWindow::widthChanged, this, &LiveVoicePanelController::keepGeometry);
  connect(window, &QWindow::heightChanged, this, &LiveVoicePanelController::keepGeometry);
  window->show();
}

// Runs separately for x, y, width and height, so one drag can store several times. Changes to a
// hidden window are not stored, and after close() has cleared window_ nothing more is.
void LiveVoicePanelController::keepGeometry() {
  if (window_ && window_->isVisible()) controller_.keepPanelGeometry(window_->geometry());
}

// The controller's way to take the panel down, without ending the conversation from here. window_
// is cleared before hide(), because hiding signals at once and the handlers must find no window to
// store or close. The window is deleted later, since the call may come from one of its own
// handlers. closing_ drops again at the end so that the next window's closing by the user is
// noticed.
void LiveVoicePanelController::close() {
  if (!window_ || closing_) return;
  closing_ = true;
  QQuickWindow* window = window_.data();
  window_ = nullptr;
  window->hide();
  window->deleteLater();
  closing_ = false;
}

// Closing the window ends the conversation. window_ is emptied first, so when stop() calls close()
// on this panel it finds nothing left to do. The delete is deferred because this runs inside the
// window's own signal.
void LiveVoicePanelController::closedByUser() {
  if (QQuickWindow* window = window_.data()) {
    window_ = nullptr;
    window->deleteLater();
  }
  controller_.stop();
}

// ---- Controller --------------------------------------------------------------------

std::vector<std::string> voiceProviders(const JSONValue& tenant, const std::vector<std::string>& roles) {
  // A tenant without a usable "aiModelConfig" is treated as one with an empty configuration, so
  // enabledProviders() still decides by the roles. Of its answer, the two providers below are
  // kept, in the order given.
  const JSONValue* config = tenant.isObject() ? tenant.member("aiModelConfig") : nullptr;
  const JSONValue chosen = config != nullptr && config->isObject() ? *config : JSONValue::object();
  std::vector<std::string> out;
  for (std::string& provider : chatmodel::enabledProviders(chosen, roles))
    if (provider == "openai" || provider == "google") out.push_back(std::move(provider));
  return out;
}

LiveVoiceController::LiveVoiceController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // What outlasts a session (a realtime call's usage watch) runs among the
  // controller's jobs: its going stops and waits for them, before the
  // session's backend goes.
  if (services_.voice) {
    services_.voice->beyondSession = [this](std::function<void(std::stop_token)> work) { jobs_.start(std::move(work)); };
  }
}

LiveVoiceController::~LiveVoiceController() {
  // The callback set in the constructor captures this, while the voice services are also handed to
  // jobs and sessions. Clearing it first keeps a late caller from reaching a controller that is
  // going.
  if (services_.voice) services_.voice->beyondSession = nullptr;
  // The window holds a pointer to this controller, so it goes while the controller is still whole,
  // and before stopping the session can send further changes to it.
  panel_.reset();
  if (NativeVoiceModel* session = session_.data()) session->stop();
}

// The panel object is made on first use. Code that must not create one, such as stop(), tests
// panel_ directly instead of calling this.
LiveVoicePanelController& LiveVoiceController::panel() {
  if (!panel_) panel_ = std::make_unique<LiveVoicePanelController>(*this, services_.engine);
  return *panel_;
}

std::optional<QRect> LiveVoiceController::panelGeometry() const {
  return services_.loadPanelGeometry ? services_.loadPanelGeometry() : std::nullopt;
}

void LiveVoiceController::keepPanelGeometry(const QRect& geometry) {
  if (services_.savePanelGeometry) services_.savePanelGeometry(geometry);
}

// Looks for a text source in order: the controller's own, then that of the voice services. With
// neither, the key itself is shown, for example "NATIVE.VOICE.MUTED".
QString LiveVoiceController::t(const char* key) const {
  if (services_.text) return services_.text(key);
  return services_.voice && services_.voice->text ? services_.voice->text(key) : QString::fromUtf8(key);
}

// Built on the first call and kept until the program ends; every caller gets the same object.
LiveVoiceHub& LiveVoiceHub::shared() {
  static LiveVoiceHub hub;
  return hub;
}

// Returns null and leaves the composer as it was when there are no composer texts. The button is
// refreshed on changed(), so whatever alters availability or activity must emit that signal.
composer::LiveVoiceButtonModel* LiveVoiceController::buttonFor(composer::ComposerModel& composer,
                                                              std::optional<std::string> chatId) {
  if (services_.composerTexts == nullptr) return nullptr;
  auto* button = new composer::LiveVoiceButtonModel(*this, *services_.composerTexts, std::move(chatId), &composer);
  connect(this, &LiveVoiceController::changed, button, &composer::LiveVoiceButtonModel::refresh);
  composer.setLiveVoice(button);
  return button;
}

// Needs a positive access answer, not merely the lack of a refusal: before the first answer
// accessAllowed_ is empty and this is false. A missing provider list counts the same as an empty
// one.
bool LiveVoiceController::available() const {
  if (services_.offline && services_.offline()) return false;
  const bool providers = services_.providers && !services_.providers->empty();
  return accessAllowed_ == std::optional<bool>(true) && providers;
}

// preparing_ covers the stretch in which the access check and the chat record are still under way
// and no new session exists. The start methods and retry() rely on this to refuse a second
// conversation beside a running one.
bool LiveVoiceController::active() const {
  const NativeVoiceModel* session = session_.data();
  return preparing_ || (session != nullptr && (session->connected() || session->connecting()));
}

// configuration_ is filled by launch() and emptied by stop(), so there is nothing to retry once
// the conversation has been ended.
bool LiveVoiceController::canRetry() const { return configuration_ && chatId_ && !active(); }

std::vector<JSONValue> defaultVoices(const JSONValue& catalogue, std::string_view edition,
                                     const std::vector<std::string>& disabledLanguages) {
  // Editions other than "school" get an empty list. Entries that are not objects are skipped, and
  // a voice without a language is compared as "", so it stays unless the disabled list holds an
  // empty entry.
  std::vector<JSONValue> out;
  if (edition != "school") return out;
  const JSONValue* voices = catalogue.member("voices");
  if (voices == nullptr || !voices->isArray()) return out;
  for (const auto& voice : *voices->arrayValue()) {
    if (!voice.isObject()) continue;
    const std::string language = voice.string("language").value_or("");
    if (std::find(disabledLanguages.begin(), disabledLanguages.end(), language) != disabledLanguages.end()) continue;
    out.push_back(voice);
  }
  return out;
}

// Lays the chat's own fields over the catalogue voice named by its "spraakId". If the voice has
// voice "a" and prompt "p", and the chat has voice "" and prompt "q", the result has voice "a" and
// prompt "q". Without a matching voice the chat is returned unchanged.
JSONValue chatVoiceRecord(const JSONValue& catalogue, const JSONValue& chat) {
  const JSONValue* voices = catalogue.member("voices");
  if (voices == nullptr || !voices->isArray() || !chat.isObject()) return chat;
  const std::optional<std::string> wanted = chat.string("spraakId");
  for (const auto& voice : *voices->arrayValue()) {
    if (!voice.isObject() || voice.string("id") != wanted) continue;
    JSONValue merged = voice;
    for (const auto& [key, value] : *chat.objectValue()) {
      // startNewChat() stores empty strings for fields that do not apply, and these must not blank
      // out what the catalogue provides. Other empty values, such as an empty array or false, do
      // replace the voice's.
      if (value.isString() && value.stringValue()->empty()) continue;
      merged[key] = value;
    }
    return merged;
  }
  return chat;
}

// Without voice services the edition is taken as "school", so the catalogue's voices are still
// listed.
std::vector<JSONValue> LiveVoiceController::voiceChatbots() const {
  return defaultVoices(services_.catalogue, services_.voice ? std::string_view(services_.voice->edition) : "school",
                       services_.disabledLanguages);
}

// New and resumed chats both get their configuration here, the first from a catalogue or assistant
// record, the second from the stored chat merged with its voice. File names that are not strings
// are left out, a missing "realtime" section becomes an empty object, and the language falls back
// to "nl".
NativeVoiceConfiguration LiveVoiceController::makeConfiguration(const JSONValue& record) const {
  const JSONValue* files = record.member("bestandsNamen");
  std::vector<std::string> names;
  if (files && files->isArray()) {
    for (const auto& file : *files->arrayValue()) {
      if (file.isString()) names.push_back(*file.stringValue());
    }
  }
  const JSONValue* realtime = services_.catalogue.member("realtime");
  return NativeVoiceConfiguration::decode(record, record.string("systeemPrompt").value_or(""), names,
                                          services_.language ? services_.language() : "nl",
                                          realtime && realtime->isObject() ? *realtime : JSONValue(core::JSONObject{}),
                                          services_.providers);
}

// Updates the stored answer with nothing waiting on it; the views learn of a difference through
// changed().
void LiveVoiceController::refreshAccess(bool force) { afterAccess(nullptr, force); }

// Runs then once the access question is settled, which does not mean that access was granted: it
// also runs after a refusal, a failed call or when offline, so callers test accessAllowed_
// themselves. With a known answer or offline, then runs before this method returns, so the state
// it reads must be set before the call.
void LiveVoiceController::afterAccess(std::function<void()> then, bool force) {
  if (!force && accessAllowed_) {
    if (then) then();
    return;
  }
  if (services_.offline && services_.offline()) {
    if (then) then();
    return;
  }
  auto voice = services_.voice;
  // Put together here rather than in the job, so the language callback is called on the caller's
  // thread and the job works on a copy.
  const JSONValue payload = JSONValue::object(
      {{"locale", voice->tenant}, {"supportLanguage", services_.language ? services_.language() : std::string("nl")}});
  inBackground<JSONValue>(
      jobs_, this, [voice, payload](std::stop_token stop) { return voice->call("checkRealtimeAccess", payload, stop); },
      [this, then](std::optional<JSONValue> answer, const QString&) {
        // A failed call has no answer and counts as not allowed. That result is stored too, so an
        // unforced call afterwards does not ask again; a forced one does.
        const bool allowed = answer && answer->flag("allowed") == std::optional<bool>(true);
        // An empty optional differs from both true and false, so the first answer sends changed()
        // even when it is a refusal.
        if (accessAllowed_ != allowed) {
          accessAllowed_ = allowed;
          Q_EMIT changed();
        }
        if (then) then();
      });
}

// Picks between continuing and beginning anew. An "offline-" id leads to a new chat, as no id
// does. The new chat takes the first listed voice in the user's language, or an empty record when
// none fits, which leaves it without a voice id and with the general title.
void LiveVoiceController::start(const std::optional<std::string>& chatId) {
  if (chatId && !isOfflineChat(*chatId)) {
    resumeChat(*chatId);
    return;
  }
  const auto voices = voiceChatbots();
  const std::string language = services_.language ? services_.language() : "nl";
  for (const auto& voice : voices) {
    if (voice.string("language") == language) return startNewChat(voice, std::nullopt);
  }
  startNewChat(JSONValue(core::JSONObject{}), std::nullopt);
}

void LiveVoiceController::startVoiceChat(const JSONValue& chatbot) { startNewChat(chatbot, std::nullopt); }

// Begins a chat for the given record and reports the new chat's id through done. A running
// conversation or an empty record id gives an empty result at once.
void LiveVoiceController::startAssistant(const JSONValue& record, const std::string& recordID,
                                         std::function<void(std::optional<std::string>)> done) {
  if (active() || recordID.empty()) {
    if (done) done(std::nullopt);
    return;
  }
  startNewChat(record, recordID);
  // Stored after startNewChat() because prepare() raises attempt_ in there. Set earlier, it would
  // carry the previous number and prepare() would settle it as overtaken.
  if (done) pendingStart_ = PendingStart{attempt_, std::move(done)};
}

// The callback is moved out and the slot emptied before the call, so done may itself begin another
// start without being run twice or wiping the newer entry.
void LiveVoiceController::settlePendingStart(std::optional<std::string> chatId) {
  if (!pendingStart_) return;
  auto done = std::move(pendingStart_->done);
  pendingStart_.reset();
  done(std::move(chatId));
}

// Common beginning of new and resumed chats: ends the former session, takes over id and title, and
// opens the panel. The panel comes up before access is known, and preparing_ makes it show the
// connecting state meanwhile.
void LiveVoiceController::prepare(const std::string& chatId, const std::string& title) {
  if (NativeVoiceModel* session = session_.data()) session->stop();
  chatId_ = chatId;
  title_ = title;
  notice_.clear();
  preparing_ = true;
  readMicrophone();
  // Makes callbacks of earlier starts stale. If start 4 still waits for its chat record, stop()
  // makes this 5 and the next start 6; when the answer for 4 arrives, 4 is not 6 and it returns
  // without touching the new state.
  ++attempt_;
  // A start that was waited for gives way to this one.
  if (pendingStart_ && pendingStart_->attempt != attempt_) settlePendingStart(std::nullopt);
  Q_EMIT changed();
  panel().show();
}

// Ends a start that cannot go on. The chat id and the panel stay, so the notice can be read there,
// and clearing preparing_ lets the user try again.
void LiveVoiceController::blocked(const QString& notice) {
  notice_ = notice;
  preparing_ = false;
  Q_EMIT changed();
  if (pendingStart_ && pendingStart_->attempt == attempt_) settlePendingStart(std::nullopt);
}

// Makes the chat record first and the session after it, so the conversation has a stored chat to
// belong to. Does nothing while another conversation is active.
void LiveVoiceController::startNewChat(const JSONValue& voice, std::optional<std::string> spraakId) {
  if (active()) return;
  // An assistant's record id goes before the voice's own "id"; with neither, the empty string is
  // stored.
  const std::string voiceId = spraakId.value_or(voice.string("id").value_or(""));
  const auto name = nonEmptyString(voice.member("naam"));
  const std::string title = name.value_or(t("DASHBOARD.SPRAAKCHAT.TITLE").toStdString());
  // The id is made here instead of by the backend, so the callbacks can be tied to this chat
  // before its record exists.
  const std::string chatId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
  prepare(chatId, title);
  const std::uint64_t attempt = attempt_;
  // The check is forced: a new chat asks the backend again even when an earlier answer is stored.
  afterAccess(
      [this, attempt, voice, voiceId, chatId, title] {
        if (attempt != attempt_ || chatId_ != chatId) return;
        if (accessAllowed_ != std::optional<bool>(true)) return blocked(t("CHAT.VOICE_CHAT_POLICY_UNAVAILABLE"));
        const NativeVoiceConfiguration configuration = makeConfiguration(voice);
        auto services = services_.voice;
        const auto schoolId = services_.schoolId;
        const std::string description = voice.string("beschrijving").value_or("");
        inBackground<bool>(
            jobs_, this,
            [services, configuration, chatId, title, voiceId, schoolId, description](std::stop_token) {
              foundation::FlamelinkStore records(*services->backend, services->uid, services->tenant);
              // Prompt, file names and voice settings are copied into the chat, so resumeChat()
              // can rebuild the configuration from the record, whose non-empty fields win over the
              // catalogue's.
              JSONValue record = JSONValue::object({
                  {"id", JSONValue(chatId)},
                  {"titel", JSONValue(title)},
                  {"heeftTitel", JSONValue(true)},
                  {"modelIdentifier", JSONValue(configuration.model)},
                  {"assistentId", JSONValue("")},
                  {"lesId", JSONValue("")},
                  {"rolId", JSONValue("")},
                  {"spraakId", JSONValue(voiceId)},
                  {"inputMode", JSONValue("spraakchat")},
                  {"isRealtimeChat", JSONValue(true)},
                  {"systeemPrompt", JSONValue(configuration.prompt)},
                  {"contextDescription", JSONValue(description)},
                  {"bestandsNamen", JSONValue(configuration.files)},
                  {"voiceModel", JSONValue(configuration.model)},
                  {"voice", JSONValue(configuration.voice)},
                  {"spraakLanguage", JSONValue(configuration.language)},
                  {"toolSettings", configuration.toolSettings}});
              // The field is left out, not stored empty, when no school is known.
              if (schoolId && !schoolId->empty()) record["schoolId"] = *schoolId;
              foundation::RecordFields fields;
              for (const auto& [key, value] : *record.objectValue()) fields.emplace(key, DocumentValue::fromJSON(value));
              records.create("chats", chatId, fields);
              return true;
            },
            [this, attempt, chatId, configuration](std::optional<bool> created, const QString& failure) {
              // Checked again because the user may have stopped while the record was being
              // written. The record stays in that case, but no session is made.
              if (attempt != attempt_ || chatId_ != chatId) return;
              if (!created) return blocked(failure);
              // This chat begins as a voice chat, so stop() must not turn it into a text chat. The
              // history is emptied as well, or the new session would be given that of a chat
              // resumed before.
              restoreTextMode_ = false;
              history_.clear();
              if (services_.openChat) services_.openChat(chatId);
              // Access was asked a moment ago in this same start, so launch() may use the stored
              // answer.
              launch(configuration, true);
              // The waiting caller gets the id once the record exists and launch() has been
              // called; this does not wait for the connection.
              if (pendingStart_ && pendingStart_->attempt == attempt) settlePendingStart(chatId);
            });
      },
      true);
}

// Continues a stored chat in three steps: read the record and recent messages, mark the chat as a
// voice chat, then launch. A failure in reading the record or in marking it ends in blocked().
void LiveVoiceController::resumeChat(const std::string& id) {
  if (active()) return;
  std::string title = services_.chatTitle ? services_.chatTitle(id).value_or("") : std::string();
  if (title.empty()) title = t("DASHBOARD.SPRAAKCHAT.TITLE").toStdString();
  prepare(id, title);
  const std::uint64_t attempt = attempt_;
  auto services = services_.voice;
  struct Read {
    JSONValue record;
    std::vector<JSONValue> history;
  };
  inBackground<Read>(
      jobs_, this,
      [services, id](std::stop_token) {
        foundation::FlamelinkStore records(*services->backend, services->uid, services->tenant);
        Read read;
        auto& chats = records.database("chats");
        const auto snapshot = chats.get(backend::DocumentPath::fromSegments({"chats", id}));
        // A chat that is not found gives an empty record, not a failure.
        read.record = snapshot.data ? backend::documentDataToJSON(*snapshot.data) : JSONValue(core::JSONObject{});
        // Kept apart from the reading of the chat above: failing there stops the resume, while
        // failing here leaves the history with what was gathered so far.
        try {
          const auto messages =
              records.database("chatberichten")
                  .query(records.query("chatberichten")
                             .whereEqualTo("chat", DocumentValue(backend::DocumentReference{chats.name(), "chats/" + id}))
                             .whereEqualTo("_fl_meta_.createdBy", DocumentValue(services->uid))
                             .orderBy("_fl_meta_.createdDate"));
          // Takes the last five messages in order of creation: of 12 documents, indexes 7 to 11;
          // of 3, all from index 0. As a document can give a prompt and a response, the history
          // holds at most ten entries.
          const std::size_t first = messages.documents.size() > 5 ? messages.documents.size() - 5 : 0;
          for (std::size_t i = first; i < messages.documents.size(); ++i) {
            if (!messages.documents[i].data) continue;
            const JSONValue message = backend::documentDataToJSON(*messages.documents[i].data);
            if (auto prompt = nonEmptyString(message.member("prompt"))) {
              read.history.push_back(JSONValue::object({{"role", "user"}, {"content", *prompt}}));
            }
            auto response = nonEmptyString(message.member("response"));
            // A response counts only with the status "afgerond"; the prompt above it is kept even
            // when its answer is left out.
            if (response && message.string("status") == std::optional<std::string>("afgerond")) {
              read.history.push_back(JSONValue::object({{"role", "assistant"}, {"content", *response}}));
            }
          }
        } catch (const std::exception&) {
          // No history: the conversation starts without it.
        }
        return read;
      },
      [this, attempt, id, services](std::optional<Read> read, const QString& failure) {
        if (attempt != attempt_ || chatId_ != id) return;
        if (!read) return blocked(failure);
        // The chat over the catalogue voice it was made with.
        const JSONValue record = chatVoiceRecord(services_.catalogue, read->record);
        if (auto titel = nonEmptyString(record.member("titel"))) title_ = *titel;
        // True for a chat that had no voice and was not in voice mode, so stop() knows to set it
        // back to text. Read from the stored record as it was before the update below changes
        // "inputMode".
        restoreTextMode_ = !nonEmptyString(read->record.member("spraakId")) &&
                           read->record.string("inputMode") != std::optional<std::string>("spraakchat");
        const NativeVoiceConfiguration configuration = makeConfiguration(record);
        history_ = read->history;
        inBackground<bool>(
            jobs_, this,
            [services, id, configuration](std::stop_token) {
              foundation::FlamelinkStore records(*services->backend, services->uid, services->tenant);
              // An update of these five fields, which leaves the rest of the chat alone. The
              // session is launched only after it has succeeded.
              records.database("chats").commit(backend::WriteBatch().update(
                  backend::DocumentPath::fromSegments({"chats", id}),
                  {{backend::FieldPath("inputMode"), DocumentValue(std::string("spraakchat"))},
                   {backend::FieldPath("isRealtimeChat"), DocumentValue(true)},
                   {backend::FieldPath("voiceModel"), DocumentValue(configuration.model)},
                   {backend::FieldPath("voice"), DocumentValue(configuration.voice)},
                   {backend::FieldPath("spraakLanguage"), DocumentValue(configuration.language)}}));
              return true;
            },
            [this, attempt, id, configuration](std::optional<bool> switched, const QString& switchFailure) {
              if (attempt != attempt_ || chatId_ != id) return;
              if (!switched) return blocked(switchFailure);
              launch(configuration, false);
            });
      });
}

// Last stage of new, resumed and retried conversations. accessChecked says that this start has
// already asked for access; otherwise the check is forced here.
void LiveVoiceController::launch(const NativeVoiceConfiguration& configuration, bool accessChecked) {
  if (!chatId_) return;
  // Kept from here on for retry(), even if access is refused or the session fails to connect.
  configuration_ = configuration;
  const std::uint64_t attempt = attempt_;
  const std::string chatId = *chatId_;
  afterAccess(
      [this, attempt, chatId, configuration] {
        if (attempt != attempt_ || chatId_ != chatId) return;
        if (accessAllowed_ != std::optional<bool>(true)) return blocked(t("CHAT.VOICE_CHAT_POLICY_UNAVAILABLE"));
        // A denied microphone does not end the launch here: the desktop has
        // no permission to look at, and opening the microphone again in the
        // session is how it is asked again (the section stays until then).
        if (readMicrophone()) Q_EMIT changed();
        // Held in a variable because it runs either at once or after the retention lookup. It
        // repeats the attempt check, since the lookup leaves time for a stop.
        auto begin = [this, attempt, chatId, configuration] {
          if (attempt != attempt_ || chatId_ != chatId) return;
          if (NativeVoiceModel* old = session_.data()) old->deleteLater();
          auto* session = new NativeVoiceModel(services_.voice, this);
          // Must come before watchSession(), which connects to session_, and the watching before
          // start(), so that changes sent during the start are heard.
          session_ = session;
          watchSession();
          // From here the session's own connecting and connected flags answer for active() and
          // isConnecting().
          preparing_ = false;
          session->start(configuration, chatId, history_, retention_, services_.language ? services_.language() : "nl");
          Q_EMIT changed();
        };
        if (retention_ || !services_.voice || !services_.voice->backend) return begin();
        // The tenant's retention of chat messages, looked up until found.
        auto services = services_.voice;
        inBackground<std::optional<std::string>>(
            jobs_, this,
            [services](std::stop_token) {
              foundation::FlamelinkStore records(*services->backend, services->uid, services->tenant);
              return chatMessageRetention(records);
            },
            [this, begin](std::optional<std::optional<std::string>> retention, const QString&) {
              // Remembered once found, so later launches skip the lookup. A failed lookup or a
              // tenant without a setting leaves it empty: this session starts without it and the
              // next launch looks again.
              if (retention && *retention) retention_ = *retention;
              begin();
            });
      },
      !accessChecked);
}

std::optional<std::string> chatMessageRetention(foundation::FlamelinkStore& records) {
  // Called inside a job, as it reads the database directly. The first record with data counts, and
  // in it the first entry for "chatberichten" decides: text is returned as it stands, a number as
  // its JSON text, and another type gives no value, without looking at later entries.
  std::vector<JSONValue> published;
  try {
    const auto snapshot = records.database("dataRetentie").query(records.query("dataRetentie"));
    for (const auto& document : snapshot.documents) {
      if (document.data) published.push_back(backend::documentDataToJSON(*document.data));
    }
  } catch (const std::exception&) {
    return std::nullopt;  // an unreadable record counts as none
  }
  if (published.empty()) return std::nullopt;
  const JSONValue* entries = published.front().member("bewaartermijn");
  if (entries == nullptr || !entries->isArray()) return std::nullopt;
  for (const auto& entry : *entries->arrayValue()) {
    if (entry.string("collectie") != std::optional<std::string>("chatberichten")) continue;
    const JSONValue* value = entry.member("retentie");
    if (value == nullptr) return std::nullopt;
    if (const std::string* text = value->stringValue()) return *text;
    if (value->isNumber()) return value->jsonString();
    return std::nullopt;
  }
  return std::nullopt;
}

void LiveVoiceController::watchSession() {
  // Tells whether this session has ever been connected, so it starts over with a new one and stays
  // true after the connection ends.
  wasLive_ = false;
  // Sends levelChanged() as well, because muting alters the meter's value and text without the
  // input level having moved.
  connect(session_.data(), &NativeVoiceModel::changed, this, [this] {
    if (const NativeVoiceModel* session = session_.data(); session != nullptr && session->connected()) wasLive_ = true;
    readMicrophone();
    Q_EMIT changed();
    Q_EMIT levelChanged();
  });
  connect(session_.data(), &NativeVoiceModel::levelChanged, this, &LiveVoiceController::levelChanged);
}

// Starts a fresh session for the same chat with the stored configuration. Unlike prepare() it
// leaves title, history and panel as they are, but it raises attempt_ too, so leftovers of the
// failed try are ignored.
void LiveVoiceController::retry() {
  if (!configuration_ || !chatId_ || active()) return;
  notice_.clear();
  preparing_ = true;
  ++attempt_;
  Q_EMIT changed();
  launch(*configuration_, false);
}

// Ends the conversation and forgets the chat, whether the session is live or a start is still
// under way. The order matters: the write back to text mode needs restoreTextMode_ and the chat
// id, which are cleared right after.
void LiveVoiceController::stop() {
  if (NativeVoiceModel* session = session_.data()) session->stop();
  if (restoreTextMode_ && chatId_ && services_.voice && services_.voice->backend) {
    auto services = services_.voice;
    const std::string id = *chatId_;
    // Nothing waits for this write, so its callback is empty; a failure leaves the chat marked as
    // a voice chat.
    inBackground<bool>(
        jobs_, this,
        [services, id](std::stop_token) {
          foundation::FlamelinkStore records(*services->backend, services->uid, services->tenant);
          records.database("chats").commit(backend::WriteBatch().update(
              backend::DocumentPath::fromSegments({"chats", id}),
              {{backend::FieldPath("inputMode"), DocumentValue(std::string("tekst"))},
               {backend::FieldPath("isRealtimeChat"), DocumentValue(false)}}));
          return true;
        },
        [](std::optional<bool>, const QString&) {});
  }
  restoreTextMode_ = false;
  preparing_ = false;
  chatId_.reset();
  configuration_.reset();
  notice_.clear();
  // Makes callbacks of a start still under way return without effect, so none of them opens a
  // session after the hang-up.
  ++attempt_;
  if (panel_) panel_->close();
  Q_EMIT changed();
}

// The id is copied first because stop() clears chatId_. The chat is opened after the stop, so the
// composer gets the focus with the conversation already ended.
void LiveVoiceController::switchToTextChat() {
  const auto chatId = chatId_;
  stop();
  if (!chatId) return;
  if (services_.openChat) services_.openChat(*chatId);
  if (services_.focusComposer) services_.focusComposer();
}

// Opens the chat beside the running conversation; session and panel are left as they are.
void LiveVoiceController::showChat() {
  if (chatId_ && services_.openChat) services_.openChat(*chatId_);
}

void LiveVoiceController::toggleMute() {
  if (NativeVoiceModel* session = session_.data()) session->toggleMute();
}

// The order of the tests is the priority when several flags are set. Connected, speaking and muted
// gives the speaking text, as the model can still be heard; muted and processing gives the muted
// text.
const char* voiceStatusKey(const VoicePanelState& state) {
  if (state.connecting) return "FEATURES.TRANSCRIPTIE.CONNECTING";
  if (!state.connected) return "FEATURES.TRANSCRIPTIE.CLICK_TO_START";
  if (state.speaking) return "FEATURES.TRANSCRIPTIE.AI_SPEAKING";
  if (state.muted) return "NATIVE.VOICE.MUTED";
  if (state.processing) return "NATIVE.VOICE.THINKING";
  return "FEATURES.TRANSCRIPTIE.ACTIVE_RECORDING";
}

// A tool without a label of its own gets the general "using tools" text, so new tools still show
// something.
const char* voiceToolLabelKey(std::string_view tool) {
  if (tool == "openai_web_search") return "CHAT.TRACKED_CHANGES.TOOL_INTERNET_SEARCH";
  if (tool == "get_weather") return "CHAT.TRACKED_CHANGES.TOOL_GET_WEATHER";
  if (tool == "wikipedia_search") return "CHAT.TRACKED_CHANGES.TOOL_WIKIPEDIA_SEARCH";
  if (tool == "wolfram_alpha") return "CHAT.TRACKED_CHANGES.TOOL_WOLFRAM_ALPHA";
  return "PENDING_MESSAGE.USING_TOOLS";
}

// The square root makes quiet speech visible: level 0.04 gives 0.2 and 0.25 gives 0.5, while
// levels above 1 are held at 1. Writing the test as !(level > 0) also turns NaN into 0.
double VoiceLevelMeter::gauge() const {
  if (muted || !(level > 0)) return 0;
  return std::min(std::sqrt(level), 1.0);
}

// The small addition makes up for rounding in binary fractions: 0.29 * 100 comes out just below
// 29, and rounding down alone would show 28.
int VoiceLevelMeter::percent() const { return static_cast<int>(std::floor(gauge() * 100.0 + 1e-9)); }

// preparing_ is asked first because session_ may still point to the stopped session of the
// conversation before.
bool LiveVoiceController::isConnecting() const {
  if (preparing_) return true;
  const NativeVoiceModel* session = session_.data();
  return session != nullptr && session->connecting();
}

// During preparation the flags read here can be those of the former session; they do not show,
// because connecting comes first in voiceStatusKey().
QString LiveVoiceController::status() const {
  const NativeVoiceModel* session = session_.data();
  VoicePanelState state;
  state.connecting = isConnecting();
  if (session != nullptr) {
    state.connected = session->connected();
    state.speaking = session->speaking();
    state.muted = session->muted();
    state.processing = session->processing();
  }
  return t(voiceStatusKey(state));
}

// The controller's own notice goes before the session's error, since it explains why a start was
// blocked or what to do next.
QString LiveVoiceController::noticeText() const {
  if (!notice_.isEmpty()) return notice_;
  const NativeVoiceModel* session = session_.data();
  if (session == nullptr) return QString();
  // The microphone section says it already.
  const auto found = session->microphone();
  if (found == NativeVoiceModel::Microphone::refused || found == NativeVoiceModel::Microphone::missing) return QString();
  return session->error();
}

// Carries the session's finding over into the controller's state and returns whether it changed.
// It emits nothing itself; the callers send changed().
bool LiveVoiceController::readMicrophone() {
  const NativeVoiceModel* session = session_.data();
  if (session == nullptr) return false;
  Microphone state = microphone_;
  bool missing = microphoneMissing_;
  switch (session->microphone()) {
    // A session that has not opened the microphone yet says nothing about it, so the last known
    // state stays. A denial found earlier thus remains shown when a new session begins.
    case NativeVoiceModel::Microphone::untried: return false;
    case NativeVoiceModel::Microphone::opened:
      state = Microphone::allowed;
      missing = false;
      break;
    case NativeVoiceModel::Microphone::refused:
      state = Microphone::denied;
      missing = false;
      break;
    case NativeVoiceModel::Microphone::missing:
      // A missing microphone shares the denied state with a refused one; microphoneMissing_ tells
      // them apart.
      state = Microphone::denied;
      missing = true;
      break;
  }
  if (state == microphone_ && missing == microphoneMissing_) return false;
  microphone_ = state;
  microphoneMissing_ = missing;
  return true;
}

QString LiveVoiceController::microphoneName() const {
  switch (microphone_) {
    case Microphone::allowed: return QStringLiteral("allowed");
    case Microphone::denied: return QStringLiteral("denied");
    case Microphone::undetermined: break;
  }
  return QStringLiteral("undetermined");
}

// When no settings program could be opened, the user gets a written hint instead. It stands in
// notice_, ahead of session errors, until the next start, retry or stop clears it.
void LiveVoiceController::openMicrophoneSettings() {
  if (app::openDesktopSoundSettings(services_.settingsSearchPaths)) return;
  notice_ = t("NATIVE.TRANSCRIPTION.MIC_SETTINGS_HINT");
  Q_EMIT changed();
}

// Empty while no tool is running; tested here because voiceToolLabelKey() would answer an empty
// name with its general text.
QString LiveVoiceController::toolLabel() const {
  const NativeVoiceModel* session = session_.data();
  if (session == nullptr || session->activeTool().isEmpty()) return QString();
  return t(voiceToolLabelKey(session->activeTool().toStdString()));
}

double LiveVoiceController::meterValue() const {
  const NativeVoiceModel* session = session_.data();
  return session != nullptr ? VoiceLevelMeter{session->inputLevel(), session->muted()}.gauge() : 0.0;
}

// A muted session shows the word instead of 0%, so the meter below can be built as not muted. An
// input level of 0.25 reads "50%", matching meterValue().
QString LiveVoiceController::meterText() const {
  const NativeVoiceModel* session = session_.data();
  if (session != nullptr && session->muted()) return t("NATIVE.VOICE.MUTED");
  const VoiceLevelMeter meter{session != nullptr ? session->inputLevel() : 0.0, false};
  return QString::number(meter.percent()) + QLatin1Char('%');
}

QVariantMap LiveVoiceController::texts() const {
  QVariantMap map;
  for (const char* key : {"NATIVE.VOICE.TITLE", "NATIVE.VOICE.MUTE", "NATIVE.VOICE.UNMUTE", "NATIVE.VOICE.END",
                          "NATIVE.VOICE.START", "NATIVE.VOICE.SPEAK_HINT",
                          "NATIVE.VOICE.RETRY", "NATIVE.VOICE.TEXT_CHAT", "NATIVE.VOICE.SHOW_CHAT", "NATIVE.VOICE.YOU",
                          "NATIVE.VOICE.ASSISTANT", "NATIVE.VOICE.LEVEL", "NATIVE.VOICE.MIC_PROMPT",
                          "NATIVE.VOICE.MIC_DENIED"}) {
    // The view gets short names: section 2 of "NATIVE.VOICE.TITLE" is "TITLE". This needs keys of
    // three parts; a two-part key such as "CHAT.MICROPHONE_PERMISSION_REQUIRED" would give an
    // empty name, so it is inserted under a name of its own below.
    map.insert(QString::fromLatin1(key).section(QLatin1Char('.'), 2), t(key));
  }
  // The microphone section's texts of other groups.
  map.insert(QStringLiteral("MIC_REQUIRED"), t("CHAT.MICROPHONE_PERMISSION_REQUIRED"));
  map.insert(QStringLiteral("NO_MICROPHONE"), t("FEATURES.TRANSCRIPTIE.NO_MICROPHONE"));
  map.insert(QStringLiteral("MIC_SETTINGS"), t("NATIVE.TRANSCRIPTION.MIC_SETTINGS"));
  return map;
}

}  // namespace corvane::voice
