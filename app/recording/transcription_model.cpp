// The transcription model's frame: construction and teardown, the first
// showing, the busy state, the texts and notices, the closed-mode access
// check; and the text helpers its files share (transcription_shared.h). The
// recording session, the upload road, the history, the transcript edits,
// minutes and prompts, export, import and the view's formatting live in the
// transcription_*.cpp files beside it.
#include "recording/transcription_model.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "corvane/foundation/backend_callable.h"
#include "recording/transcription_shared.h"
#include "ui/background_jobs.h"
#include "ui/interface_locale.h"
#include "ui/l10n_bridge.h"
#include "workspace/closed_mode_rules.h"

namespace corvane::recording_app {

// Strips spaces, tabs and line ends at both sides and returns its own copy. For "  a b" with a
// line end after it, begin is 2 and end is 4, so 3 characters remain: "a b". Text of only such
// characters gives an empty string, which callers use as the test for no content.
std::string trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

std::string lowered(std::string text) {
  // The character is taken as unsigned because std::tolower is undefined for negative values,
  // which the bytes of non-ASCII text can be in a plain char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

QString dateText(const QDateTime& when, const QLocale& locale) {
  return app::momentText(when, locale);
}

QString dateText(std::chrono::system_clock::time_point when, const QLocale& locale) {
  return dateText(QDateTime::fromMSecsSinceEpoch(
                      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count()),
                  locale);
}

// Rounds first and splits afterwards, so 59.6 seconds becomes 60 and reads "1:00", not "0:60".
// From an hour on the hours are added: 3725 reads "1:02:05".
std::string clockText(double seconds) {
  double r = std::round(seconds);
  // NaN, infinity, negative and huge values become 0 before the cast, because converting a double
  // that does not fit an integer is undefined.
  if (!std::isfinite(r) || r < 0 || r > 9.0e15) r = 0;
  const auto t = static_cast<std::int64_t>(r);
  char buffer[48];
  if (t >= 3600) {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(t / 3600),
                  static_cast<long long>((t % 3600) / 60), static_cast<long long>(t % 60));
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>((t % 3600) / 60),
                  static_cast<long long>(t % 60));
  }
  return buffer;
}

// Wires the parts together; no backend listening or loading starts before start(). The backend,
// gateway and store are dereferenced here, so the services must supply all three. After the move
// the initialisers read services_, never the parameter.
TranscriptionModel::TranscriptionModel(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      cloud_(*services_.backend, *services_.gateway, services_.context, services_.transcriptTextOf),
      recorder_(services_.recorder, this),
      store_(*services_.store) {
  connect(&recorder_, &MicrophoneRecorder::changed, this, &TranscriptionModel::stateChanged);
  QPointer<TranscriptionModel> self(this);
  recorder_.onWriteFailure = [self](recording::WriteFailure failure) {
    if (self) self->handleWriteFailure(failure);
  };
  // Sets the interval, five seconds, and the slot; the timer is not started here.
  manifestTimer_.setInterval(5000);
  connect(&manifestTimer_, &QTimer::timeout, this, &TranscriptionModel::checkpointManifest);
  // Some lists depend on several things: the visible transcripts on both the rows and the search,
  // the selected transcript on both the rows and the selection. Chaining the signals here means a
  // setter only has to emit its own.
  connect(this, &TranscriptionModel::transcriptsChanged, this, &TranscriptionModel::visibleTranscriptsChanged);
  connect(this, &TranscriptionModel::searchChanged, this, &TranscriptionModel::visibleTranscriptsChanged);
  connect(this, &TranscriptionModel::searchChanged, this, &TranscriptionModel::localChanged);
  connect(this, &TranscriptionModel::transcriptsChanged, this, &TranscriptionModel::selectedTranscriptChanged);
  connect(this, &TranscriptionModel::selectionChanged, this, &TranscriptionModel::selectedTranscriptChanged);
  // A transcript row says whether its recording has a run with progress:
  // the rows are read again when a run starts or ends (not on each report).
  connect(this, &TranscriptionModel::localChanged, this, [this] {
    std::set<std::string> ids;
    for (const auto& entry : progress_) ids.insert(entry.first);
    // Only the set of ids is compared. A run that moves from 10 to 20 percent leaves it unchanged
    // and emits nothing; a run that starts or ends changes it, and with it the "processing" value
    // of a row.
    if (ids == progressShown_) return;
    progressShown_ = std::move(ids);
    Q_EMIT visibleTranscriptsChanged();
    Q_EMIT selectedTranscriptChanged();
  });
  // Dates and sizes are written in the interface language: a switch writes
  // the lists and the header again.
  if (auto* bridge = app::L10nBridge::instance()) {
    // transcriptsChanged is enough for the visible list and the selected transcript too, since
    // both are chained to it above.
    connect(bridge, &app::L10nBridge::languageChanged, this, &TranscriptionModel::transcriptsChanged);
    connect(bridge, &app::L10nBridge::languageChanged, this, &TranscriptionModel::localChanged);
  }
}

// The order matters: the recording is dealt with first, then no new snapshots are taken in, then
// the jobs are stopped. Jobs hold the addresses of cloud_ and store_, which are destroyed only
// after this body.
TranscriptionModel::~TranscriptionModel() {
  handleTermination();
  listener_.remove();
  jobs_.stopAll();
  // The document exported for the save dialog is the transcript in the
  // clear: it does not outlive the model.
  if (!savingExportFolder_.empty()) {
    std::error_code ignored;
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::filesystem::remove_all(savingExportFolder_, ignored);
  }
}

// Covers the activities that exclude one another. The recordings in busy_, such as an import that
// is still copying, do not count here.
bool TranscriptionModel::isBusy() const {
  return recorder_.isRecording() || isStarting_ || generatingMinutes_ || improving_ || exporting_;
}

QString TranscriptionModel::historyDescriptionKey() const {
  return services_.edition == foundation::DesktopBrand::school
             ? QStringLiteral("FEATURES.TRANSCRIPTIE.HISTORY_DESCRIPTION")
             : QStringLiteral("FEATURES.TRANSCRIPTIE.HISTORY_DESCRIPTION_ORGANISATIE");
}

// Builds the key, not the text. Outside the school edition the context "lecture" with its
// description gives FEATURES.TRANSCRIPTIE.RECORDING_CONTEXT.LECTURE_ORGANISATIE_DESC; the
// edition's suffix comes before the description's.
QString TranscriptionModel::contextTextKey(const QString& context, bool description) const {
  QString key = QStringLiteral("FEATURES.TRANSCRIPTIE.RECORDING_CONTEXT.") + context.toUpper();
  if (context == QStringLiteral("lecture") && services_.edition != foundation::DesktopBrand::school)
    key += QStringLiteral("_ORGANISATIE");
  return description ? key + QStringLiteral("_DESC") : key;
}

QString TranscriptionModel::text(const QString& key, const QVariantMap& params) const {
  // Without a text source the parameters are dropped and lookup returns the key itself.
  if (params.isEmpty() || !services_.texts) return QString::fromStdString(lookup(key.toStdString()));
  foundation::TextParams values;
  for (auto it = params.begin(); it != params.end(); ++it) values[it.key().toStdString()] = it.value().toString().toStdString();
  return QString::fromStdString(services_.texts(key.toStdString(), values));
}

QLocale TranscriptionModel::dateLocale() const {
  return services_.interfaceLanguage ? app::interfaceLocale(services_.interfaceLanguage()) : app::interfaceLocale();
}

std::string TranscriptionModel::lookup(std::string_view key) const {
  // Without a text source the key stands in for the text, so callers always have something to
  // show.
  return services_.texts ? services_.texts(key, {}) : std::string(key);
}

// The signal is emitted even when the text is the same as before, so a second failure of the same
// kind is announced again.
void TranscriptionModel::notifyText(const std::string& message, bool isError) {
  noticeText_ = QString::fromStdString(message);
  noticeIsError_ = isError;
  Q_EMIT noticeChanged();
}

void TranscriptionModel::notify(std::string_view key, bool isError) { notifyText(lookup(key), isError); }

void TranscriptionModel::clearNotice() {
  if (noticeText_.isEmpty()) return;
  noticeText_.clear();
  noticeIsError_ = false;
  Q_EMIT noticeChanged();
}

// May be called at each showing. The recovery of interrupted recordings runs once per model and
// comes before refreshLocal, so the list already reflects it; the local list, prompts and access
// are read again each time.
void TranscriptionModel::start() {
  if (!recovered_) {
    recovered_ = true;
    (void)store_.recoverInterrupted(activeRecordingID_);
  }
  refreshLocal();
  startHistoryListener();
  loadPrompts();
  checkAccess();
}

// Asks the backend whether this tenant may use transcription.
void TranscriptionModel::checkAccess() {
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, gateway = services_.gateway, tenant = services_.context.tenant.tenant](std::stop_token stop) {
    // Stays false when the call or the reading of the reply throws, so an unreachable backend
    // counts as not allowed until a later check succeeds.
    bool allowed = false;
    try {
      const core::JSONValue reply = foundation::BackendCallable(*gateway, workspace::kClosedModeCallable)
                                        .call(workspace::closedModeRequest(tenant), stop);
      allowed = workspace::readClosedModeRestrictions(reply).transcription;
    } catch (const std::exception&) {
    }
    app::postGuarded(self, [allowed](TranscriptionModel& m) {
      if (m.accessAllowed_ == allowed) return;
      m.accessAllowed_ = allowed;
      Q_EMIT m.accessChanged();
    });
  });
}

}  // namespace corvane::recording_app
