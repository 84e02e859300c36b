#include "recording/transcription_model.h"

#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "composer/transcript_text.h"
#include "corvane/backend/query.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/recording/audio_import.h"
#include "recording/on_gui.h"
#include "ui/interface_locale.h"
#include "ui/l10n_bridge.h"
#include "ui/sound_settings.h"
#include "workspace/closed_mode_rules.h"

namespace corvane::recording_app {

namespace {

using recording::LocalRecording;
using recording::RecordingFailure;
using recording::RecordingStatus;
using recording::RecordingStoreError;
using recording::RecordingStoreErrorCode;
using foundation::RecordFields;

std::string trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

std::string_view failureKey(RecordingFailure failure) {
  switch (failure) {
    case RecordingFailure::conversion: return "DESKTOP_LOCAL_RECORDING.CONVERSION_FAILED";
    case RecordingFailure::upload: return "DESKTOP_LOCAL_RECORDING.UPLOAD_FAILED";
    case RecordingFailure::processing: return "DESKTOP_LOCAL_RECORDING.PROCESSING_FAILED";
  }
  return "DESKTOP_LOCAL_RECORDING.UPLOAD_FAILED";
}

std::string phaseName(TranscriptionModel::Progress::Phase phase) {
  switch (phase) {
    case TranscriptionModel::Progress::Phase::converting: return "converting";
    case TranscriptionModel::Progress::Phase::uploading: return "uploading";
    case TranscriptionModel::Progress::Phase::processing: return "processing";
  }
  return "processing";
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The fixed instruction of a minutes revision (sent to the model, so in
// English).
constexpr std::string_view kReviseMinutesPrompt =
    "Revise the supplied meeting minutes according to the user instruction. Preserve facts, decisions, action "
    "owners and deadlines. Do not invent missing facts. Return only the revised minutes in their original "
    "language and Markdown format.";

std::string_view localStatusKey(const LocalRecording& r) {
  if (r.lastError == RecordingFailure::conversion) return "DESKTOP_LOCAL_RECORDING.STATUS_CONVERSION_FAILED";
  if (r.lastError == RecordingFailure::upload) return "DESKTOP_LOCAL_RECORDING.STATUS_UPLOAD_FAILED";
  if (r.lastError == RecordingFailure::processing) return "DESKTOP_LOCAL_RECORDING.STATUS_PROCESSING_FAILED";
  if (r.status == RecordingStatus::uploading) return "DESKTOP_LOCAL_RECORDING.STATUS_UPLOAD_INTERRUPTED";
  if (r.status == RecordingStatus::processing) return "DESKTOP_LOCAL_RECORDING.STATUS_PROCESSING";
  if (r.status == RecordingStatus::done && r.uploadedShort()) return "DESKTOP_LOCAL_RECORDING.STATUS_DONE_SHORT";
  if (r.recovered == true) return "DESKTOP_LOCAL_RECORDING.STATUS_RECOVERED";
  return "DESKTOP_LOCAL_RECORDING.STATUS_STOPPED";
}

std::string_view localActionKey(const LocalRecording& r) {
  if (r.lastError) return "DESKTOP_LOCAL_RECORDING.RETRY";
  if (r.status == RecordingStatus::stopped) return "DESKTOP_LOCAL_RECORDING.PROCESS";
  return "DESKTOP_LOCAL_RECORDING.RETRY";
}

QString dateText(const QDateTime& when, const QLocale& locale) {
  return locale.toString(when.date(), QStringLiteral("d MMM yyyy")) + QLatin1Char(' ') +
         locale.toString(when.time(), QLocale::ShortFormat);
}

// The header's date: the weekday and the month in full, in the locale's
// order, with the time of day.
QString longDateText(std::chrono::system_clock::time_point when, const QLocale& locale) {
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
  return locale.toString(at.date(), QLocale::LongFormat) + QLatin1Char(' ') + locale.toString(at.time(), QLocale::ShortFormat);
}

QString dateText(std::chrono::system_clock::time_point when, const QLocale& locale) {
  return dateText(QDateTime::fromMSecsSinceEpoch(
                      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count()),
                  locale);
}

// The transcript's length as the list and the details line show it.
std::string clockText(double seconds) {
  double r = std::round(seconds);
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

}  // namespace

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
  manifestTimer_.setInterval(5000);
  connect(&manifestTimer_, &QTimer::timeout, this, &TranscriptionModel::checkpointManifest);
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
    if (ids == progressShown_) return;
    progressShown_ = std::move(ids);
    Q_EMIT visibleTranscriptsChanged();
    Q_EMIT selectedTranscriptChanged();
  });
  // Dates and sizes are written in the interface language: a switch writes
  // the lists and the header again.
  if (auto* bridge = app::L10nBridge::instance()) {
    connect(bridge, &app::L10nBridge::languageChanged, this, &TranscriptionModel::transcriptsChanged);
    connect(bridge, &app::L10nBridge::languageChanged, this, &TranscriptionModel::localChanged);
  }
}

TranscriptionModel::~TranscriptionModel() {
  handleTermination();
  listener_.remove();
  jobs_.stopAll();
}

RecorderPanelLook recorderPanelLook(bool starting, bool recording, bool paused) {
  RecorderPanelLook look;
  look.tone = recording ? (paused ? "paused" : "recording") : "";
  if (starting) {
    look.symbol = "ellipsis.circle";
    look.buttonKey = "FEATURES.TRANSCRIPTIE.CONNECTING";
  } else if (recording) {
    look.symbol = paused ? "play.fill" : "pause.fill";
    look.buttonKey = paused ? "FEATURES.TRANSCRIPTIE.RESUME_RECORDING" : "FEATURES.TRANSCRIPTIE.PAUSE_RECORDING";
  }
  if (recording) {
    look.statusKey = paused ? "FEATURES.TRANSCRIPTIE.RECORDING_PAUSED" : "FEATURES.TRANSCRIPTIE.RECORDING_IN_PROGRESS";
  } else if (starting) {
    look.statusKey = "FEATURES.TRANSCRIPTIE.CONNECTING";
  }
  return look;
}

double recorderMeterShare(double level, bool paused) {
  if (paused || !(level > 0)) return 0;
  return std::min(level, 1.0);
}

QVariantMap TranscriptionModel::recorderLook() const {
  const RecorderPanelLook look = recorderPanelLook(isStarting_, recorder_.isRecording(), recorder_.isPaused());
  const double share = recorderMeterShare(recorder_.level(), recorder_.isPaused());
  return {{QStringLiteral("symbol"), QString::fromLatin1(look.symbol)},
          {QStringLiteral("buttonKey"), QString::fromLatin1(look.buttonKey)},
          {QStringLiteral("statusKey"), QString::fromLatin1(look.statusKey)},
          {QStringLiteral("tone"), QString::fromLatin1(look.tone)},
          {QStringLiteral("meter"), share},
          {QStringLiteral("meterText"), QString::number(static_cast<int>(share * 100.0 + 1e-9)) + QLatin1Char('%')}};
}

bool TranscriptionModel::pressRecord() {
  if (recorder_.isRecording()) {
    if (recorder_.isPaused()) {
      recorder_.resume();
    } else {
      recorder_.pause();
    }
    return false;
  }
  return !isBusy();
}

bool TranscriptionModel::isBusy() const {
  return recorder_.isRecording() || isStarting_ || generatingMinutes_ || improving_ || exporting_;
}

QString TranscriptionModel::text(const QString& key, const QVariantMap& params) const {
  if (params.isEmpty() || !services_.texts) return QString::fromStdString(lookup(key.toStdString()));
  foundation::TextParams values;
  for (auto it = params.begin(); it != params.end(); ++it) values[it.key().toStdString()] = it.value().toString().toStdString();
  return QString::fromStdString(services_.texts(key.toStdString(), values));
}

QLocale TranscriptionModel::dateLocale() const {
  return services_.interfaceLanguage ? app::interfaceLocale(services_.interfaceLanguage()) : app::interfaceLocale();
}

std::string TranscriptionModel::lookup(std::string_view key) const {
  return services_.texts ? services_.texts(key, {}) : std::string(key);
}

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

void TranscriptionModel::setSelection(const QString& id) {
  std::optional<std::string> next;
  if (!id.isEmpty()) next = id.toStdString();
  if (next == selection_) return;
  selection_ = next;
  Q_EMIT selectionChanged();
}

std::optional<TranscriptionModel::Progress> TranscriptionModel::progressOf(const std::string& id) const {
  const auto it = progress_.find(id);
  if (it == progress_.end()) return std::nullopt;
  return it->second;
}

QVariantList TranscriptionModel::localRecordings() const {
  QVariantList rows;
  const QLocale locale = dateLocale();
  const std::string query = lowered(trimmed(search_.toStdString()));
  for (const LocalRecording& r : local_) {
    if (activeRecordingID_ && *activeRecordingID_ == r.id) continue;
    const std::string details =
        services_.texts ? services_.texts("DESKTOP_LOCAL_RECORDING.DETAILS",
                                          {{"date", dateText(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(r.startedAt)),
                                                            locale)
                                                        .toStdString()},
                                           {"duration", clockText(r.durationSeconds())},
                                           {"size", sizeText(static_cast<double>(r.byteCount)).toStdString()}})
                        : std::string();
    if (!query.empty() && lowered(details).find(query) == std::string::npos &&
        lowered(r.importedName.value_or("")).find(query) == std::string::npos) {
      continue;
    }
    QVariantMap row;
    row["details"] = QString::fromStdString(details);
    row["lossText"] = lossText(r);
    row["statusText"] = QString::fromStdString(lookup(
        r.lastError == RecordingFailure::processing && needsCloud_.count(r.id) > 0 ? foundation::kNeedsCloudBackendKey
                                                                                   : localStatusKey(r)));
    row["actionText"] = QString::fromStdString(lookup(localActionKey(r)));
    // Done (kept only because its upload lacked audio): nothing to send again.
    row["canRetry"] = r.status != RecordingStatus::done;
    row["importedName"] = QString::fromStdString(r.importedName.value_or(""));
    row["processing"] = progress_.count(r.id) > 0 ||
                        ((r.status == RecordingStatus::uploading || r.status == RecordingStatus::processing) &&
                         !r.lastError);
    row["id"] = QString::fromStdString(r.id);
    row["title"] = QString::fromStdString(r.title);
    row["status"] = QString::fromStdString(std::string(recording::rawValue(r.status)));
    row["seconds"] = r.durationSeconds();
    row["bytes"] = static_cast<double>(r.byteCount);
    row["recovered"] = r.recovered.value_or(false);
    row["lastError"] = r.lastError ? QString::fromStdString(std::string(recording::rawValue(*r.lastError))) : QString();
    row["busy"] = busy_.count(r.id) > 0;
    if (const auto p = progressOf(r.id)) {
      row["phase"] = QString::fromStdString(phaseName(p->phase));
      row["progress"] = p->value ? QVariant(*p->value) : QVariant();
      std::string text;
      switch (p->phase) {
        case Progress::Phase::converting: text = lookup("DESKTOP_LOCAL_RECORDING.CONVERTING"); break;
        case Progress::Phase::uploading:
          text = services_.texts ? services_.texts("DESKTOP_LOCAL_RECORDING.UPLOADING",
                                                   {{"percent", std::to_string(std::llround(100 * p->value.value_or(0)))}})
                                 : std::string();
          break;
        case Progress::Phase::processing: text = lookup("DESKTOP_LOCAL_RECORDING.PROCESSING"); break;
      }
      row["progressText"] = QString::fromStdString(text);
    }
    rows.append(row);
  }
  return rows;
}

QString TranscriptionModel::displayTitle(const recording::TranscriptRecord& t) const {
  const std::string title = trimmed(t.title);
  if (!title.empty()) return QString::fromStdString(title);
  if (t.date) return dateText(*t.date, dateLocale());
  return QString::fromStdString(lookup("FEATURES.TRANSCRIPTIE.HISTORY_DEFAULT_TITLE"));
}

QVariantMap TranscriptionModel::recordRow(const recording::TranscriptRecord& t) const {
  QVariantMap row;
  row["id"] = QString::fromStdString(t.id);
  row["title"] = QString::fromStdString(t.title);
  row["displayTitle"] = displayTitle(t);
  const QLocale locale = dateLocale();
  row["dateText"] = t.date ? dateText(*t.date, locale) : QString();
  row["longDateText"] = t.date ? longDateText(*t.date, locale) : QString();
  row["text"] = QString::fromStdString(t.text);
  row["minutes"] = QString::fromStdString(t.minutes);
  row["status"] = QString::fromStdString(t.status);
  row["duration"] = t.duration;
  row["durationText"] = QString::fromStdString(clockText(t.duration));
  row["hasMinutes"] = !trimmed(t.minutes).empty();
  QStringList urls;
  for (const auto& u : t.audioURLs) urls << QString::fromStdString(u);
  row["audioURLs"] = urls;
  row["processing"] = progress_.count(t.id) > 0;
  return row;
}

QVariantList TranscriptionModel::transcripts() const {
  QVariantList rows;
  for (const auto& t : transcripts_) rows.append(recordRow(t));
  return rows;
}

QVariantList TranscriptionModel::visibleTranscripts() const {
  QVariantList rows;
  const std::string query = lowered(trimmed(search_.toStdString()));
  for (const auto& t : transcripts_) {
    if (!query.empty()) {
      const bool hit = lowered(displayTitle(t).toStdString()).find(query) != std::string::npos ||
                       (t.date && lowered(dateText(*t.date, dateLocale()).toStdString()).find(query) != std::string::npos) ||
                       lowered(t.text).find(query) != std::string::npos ||
                       lowered(t.minutes).find(query) != std::string::npos;
      if (!hit) continue;
    }
    rows.append(recordRow(t));
  }
  return rows;
}

QVariantMap TranscriptionModel::selectedTranscript() const {
  const recording::TranscriptRecord* record = selectedRecord();
  return record != nullptr ? recordRow(*record) : QVariantMap();
}

void TranscriptionModel::setSearch(const QString& search) {
  if (search == search_) return;
  search_ = search;
  Q_EMIT searchChanged();
}

void TranscriptionModel::setTab(const QString& tab) {
  const Tab next = tab == QStringLiteral("minutes") ? Tab::minutes : Tab::transcript;
  if (next == tab_) return;
  tab_ = next;
  Q_EMIT tabChanged();
}

QString TranscriptionModel::lossText(const LocalRecording& r) const {
  if (!r.uploadedShort() || !services_.texts) return {};
  const std::uint64_t lost = *r.lostBytes;
  if (r.importedExtension) {
    return QString::fromStdString(services_.texts(
        "DESKTOP_LOCAL_RECORDING.UPLOADED_SHORT_IMPORT", {{"lost", sizeText(static_cast<double>(lost)).toStdString()}}));
  }
  const double perSecond = 2.0 * static_cast<double>(std::max<std::int64_t>(r.sampleRate, 1));
  const std::uint64_t counted = std::min(r.byteCount, r.maxBytes);
  const std::uint64_t kept = counted > lost ? counted - lost : 0;
  return QString::fromStdString(services_.texts(
      "DESKTOP_LOCAL_RECORDING.UPLOADED_SHORT",
      {{"lost", clockText(static_cast<double>(lost) / perSecond)}, {"kept", clockText(static_cast<double>(kept) / perSecond)}}));
}

QString TranscriptionModel::durationText(double seconds) const { return QString::fromStdString(clockText(seconds)); }

QString TranscriptionModel::playbackTimeText(double seconds) const {
  const long long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

int TranscriptionModel::preferredPartIndex(const QVariant& list) const {
  const QStringList urls = list.toStringList();
  static const QRegularExpression finalPart(QStringLiteral("(?:final_full|_final(?:\\.|_))"),
                                            QRegularExpression::CaseInsensitiveOption);
  for (int i = 0; i < urls.size(); ++i) {
    if (QUrl::fromPercentEncoding(urls[i].toUtf8()).contains(finalPart)) return i;
  }
  return 0;
}

QVariantMap TranscriptionModel::markdownFormat(const QString& text, int start, int end, const QString& format,
                                              int level) const {
  if (start < 0 || end < start || end > text.size()) start = end = static_cast<int>(text.size());
  const QString selected = text.mid(start, end - start);
  QString markup;
  if (format == QStringLiteral("bold")) {
    markup = QStringLiteral("**") + (selected.isEmpty() ? QStringLiteral("vet") : selected) + QStringLiteral("**");
  } else if (format == QStringLiteral("italic")) {
    markup = QStringLiteral("*") + (selected.isEmpty() ? QStringLiteral("cursief") : selected) + QStringLiteral("*");
  } else if (format == QStringLiteral("heading")) {
    const int n = std::clamp(level, 1, 6);
    const bool ownLine = start == 0 || text.at(start - 1) == QLatin1Char('\n');
    markup = (ownLine ? QString() : QStringLiteral("\n")) + QString(n, QLatin1Char('#')) + QLatin1Char(' ') +
             (selected.isEmpty() ? QStringLiteral("Kop %1").arg(n) : selected) + QStringLiteral("\n\n");
  } else {
    return {{QStringLiteral("text"), text}, {QStringLiteral("caret"), end}};
  }
  QString changed = text;
  changed.replace(start, end - start, markup);
  return {{QStringLiteral("text"), changed},
          {QStringLiteral("caret"), std::min(static_cast<int>(start + markup.size()), static_cast<int>(changed.size()))}};
}

int TranscriptionModel::graphemeCount(const QString& text) const {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

int TranscriptionModel::speakerColorIndex(const QString& label) const {
  const QList<uint> scalars = label.toUcs4();
  QString numerals;
  bool asciiOnly = true;
  unsigned long long sum = 0;
  for (const uint c : scalars) {
    sum += c;
    if (QChar::isNumber(static_cast<char32_t>(c))) {
      numerals += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
      if (c < '0' || c > '9') asciiOnly = false;
    }
  }
  if (!numerals.isEmpty() && asciiOnly) {
    bool ok = false;
    const qlonglong n = numerals.toLongLong(&ok);
    if (ok) return static_cast<int>(((n - 1) % 8 + 8) % 8);
  }
  return static_cast<int>(sum % 8);
}

QString TranscriptionModel::sizeText(double bytes) const {
  return dateLocale().formattedDataSize(static_cast<qint64>(std::max(0.0, bytes)), 1, QLocale::DataSizeTraditionalFormat);
}

QString TranscriptionModel::chosenModel() const {
  return services_.chosenModel ? QString::fromStdString(services_.chosenModel()) : QString();
}

QVariantList TranscriptionModel::segmentsOf(const QString& transcriptId) const {
  QVariantList rows;
  for (const auto& t : transcripts_) {
    if (t.id != transcriptId.toStdString()) continue;
    const auto segments = recording::TranscriptRecord::parseSegments(t.text);
    if (!segments) return rows;
    for (const auto& s : *segments) {
      QVariantMap row;
      row["id"] = static_cast<qint64>(s.id);
      row["speaker"] = QString::fromStdString(s.speaker.value_or(""));
      row["start"] = s.start ? QVariant(*s.start) : QVariant();
      row["end"] = s.end ? QVariant(*s.end) : QVariant();
      row["text"] = QString::fromStdString(s.text);
      rows.append(row);
    }
  }
  return rows;
}

const recording::TranscriptRecord* TranscriptionModel::selectedRecord() const {
  if (!selection_) return nullptr;
  for (const auto& t : transcripts_) {
    if (t.id == *selection_) return &t;
  }
  return nullptr;
}

std::string TranscriptionModel::recordingLanguage() const {
  std::optional<std::string> stored = services_.languagePreference ? services_.languagePreference() : std::nullopt;
  std::string language = stored ? *stored : services_.interfaceLanguage ? services_.interfaceLanguage() : std::string();
  std::transform(language.begin(), language.end(), language.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto cut = language.find_first_of("-_");
  std::string first = language.substr(0, cut);
  if (first.empty() && cut != std::string::npos) {
    const auto rest = language.find_first_not_of("-_");
    if (rest != std::string::npos) first = language.substr(rest, language.find_first_of("-_", rest) - rest);
  }
  return first.empty() ? "nl" : first;
}

bool TranscriptionModel::ownsRecording(const LocalRecording& r) const { return ownerCheck(r)(); }

std::function<bool()> TranscriptionModel::ownerCheck(const LocalRecording& r) const {
  const bool sameContext = r.tenant == services_.context.tenant.tenant && r.uid == services_.context.uid;
  return [signedIn = services_.ownerSignedIn, sameContext] { return sameContext && signedIn && signedIn(); };
}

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

void TranscriptionModel::refreshLocal() {
  local_ = store_.list(services_.context.uid, services_.context.tenant.tenant);
  Q_EMIT localChanged();
  for (const LocalRecording& r : local_) {
    if (r.status != RecordingStatus::processing || !r.fileId || busy_.count(r.id) || watched_.count(r.id)) continue;
    // Only for its owner: a watch could not complete it for anyone else.
    if (!ownsRecording(r)) continue;
    watched_.insert(r.id);
    watchProcessing(r);
  }
}

void TranscriptionModel::watchProcessing(const LocalRecording& r) {
  // A recording left in processing (a restart, a failed run): its file
  // record is watched quietly; an error status does not end the watch.
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, r, cloud = &cloud_, wait = services_.transcriptWait](std::stop_token stop) {
    std::optional<std::string> text;
    try {
      text = cloud->waitForTranscript(*r.fileId, false, true, stop, wait);
    } catch (const std::exception&) {
    }
    onGui(self, [r, text](TranscriptionModel& m) {
      if (!text || m.busy_.count(r.id)) {
        m.watched_.erase(r.id);
        return;
      }
      m.busy_.insert(r.id);
      m.jobs_.start([self = QPointer<TranscriptionModel>(&m), r, text = *text, cloud = &m.cloud_,
                     owned = m.ownerCheck(r)](std::stop_token) {
        bool saved = false;
        try {
          // Another user or tenant signed in meanwhile: their transcripts
          // get nothing of this one.
          if (!owned()) throw recording::RecordingStoreError(recording::RecordingStoreErrorCode::invalid, "not owned");
          cloud->upsertTranscript(r.id, RecordFields{{"id", r.id},
                                                     {"text", text},
                                                     {"status", "completed"},
                                                     {"duration", std::round(r.durationSeconds())}});
          saved = true;
        } catch (const std::exception&) {
        }
        onGui(self, [r, saved](TranscriptionModel& owner) {
          owner.watched_.erase(r.id);
          if (saved && owner.ownsRecording(r)) {
            owner.completeTranscription(r);
          } else {
            owner.finishRun(r.id);
          }
        });
      });
    });
  });
}

void TranscriptionModel::completeTranscription(LocalRecording r) {
  r.status = RecordingStatus::done;
  r.transcriptSaved = true;
  try {
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
  if (r.isCompleted()) {
    try {
      store_.remove(r.id);
    } catch (const std::exception&) {
    }
  }
  finishRun(r.id);
}

void TranscriptionModel::startHistoryListener() {
  if (listener_.active()) return;
  QPointer<TranscriptionModel> self(this);
  const backend::Query query = backend::Query(backend::CollectionPath(cloud_.transcriptsSchema()))
                                   .orderBy(backend::FieldPath("_fl_meta_.createdDate"),
                                            backend::SortDirection::descending);
  listener_ = services_.backend->database().listenQuery(
      query,
      [self](const backend::QuerySnapshot& snapshot) {
        std::vector<recording::TranscriptRecord> records;
        for (const auto& document : snapshot.documents) {
          records.push_back(recording::TranscriptRecord::fromDocument(
              document.id(), document.exists() ? *document.data : backend::DocumentData{}));
        }
        onGui(self, [records = std::move(records)](TranscriptionModel& m) mutable {
          m.transcripts_ = std::move(records);
          m.historyLoaded_ = true;
          Q_EMIT m.transcriptsChanged();
        });
      },
      [self](const backend::BackendError&) {
        onGui(self, [](TranscriptionModel& m) {
          if (m.historyLoaded_) return;
          m.historyLoaded_ = true;
          m.notify("FEATURES.TRANSCRIPTIE.LOAD_HISTORY_ERROR", true);
          Q_EMIT m.transcriptsChanged();
        });
      });
}

void TranscriptionModel::startRecording(const QString& context, const QString& keywords) {
  if (isBusy()) return;
  lastContext_ = context.toStdString();
  lastKeywords_ = keywords.trimmed();
  Q_EMIT lastChoiceChanged();
  isStarting_ = true;
  Q_EMIT stateChanged();
  const auto done = [this] {
    isStarting_ = false;
    Q_EMIT stateChanged();
  };
  // The microphone first, as a permission would be asked: the desktop has
  // none to ask for, so the input is opened, and one that does not open is
  // the refusal the user can mend in the sound settings. With no input
  // device at all, the panel says that none was found instead.
  const auto refused = [this](const RecorderError& e) {
    microphoneDenied_ = true;
    microphoneMissing_ = e.code() == RecorderError::Code::noMicrophone;
    notify(e.messageKey(), true);
  };
  try {
    recorder_.openInput();
  } catch (const RecorderError& e) {
    refused(e);
    return done();
  }
  microphoneDenied_ = false;
  microphoneMissing_ = false;
  const auto capacity = store_.availableCapacity();
  const auto disk = recording::classifyDisk(capacity);
  if (disk == recording::DiskState::critical) {
    recorder_.closeInput();
    notify("DESKTOP_LOCAL_RECORDING.DISK_TOO_LOW_TO_START", true);
    return done();
  }
  if (disk == recording::DiskState::low) notify("DESKTOP_LOCAL_RECORDING.LOW_DISK_AT_START", false);

  LocalRecording r;
  r.id = core::randomUuid();
  r.projectId = services_.projectId;
  r.uid = services_.context.uid;
  r.tenant = services_.context.tenant.tenant;
  const QDateTime now = QDateTime::currentDateTime();
  const QLocale locale = dateLocale();
  r.title = "Transcriptie " + locale.toString(now.date(), QLocale::ShortFormat).toStdString() + " " +
            locale.toString(now.time(), QLocale::ShortFormat).toStdString();
  r.context = context.toStdString();
  r.contextPrompt = keywords.trimmed().left(4000).toStdString();
  r.language = recordingLanguage();
  r.startedAt = recording::nowMilliseconds();
  r.updatedAt = r.startedAt;
  r.maxBytes = recording::recordingMaxBytes(recording::kCaptureSampleRate);
  r.status = RecordingStatus::recording;
  try {
    store_.createFolder(r);
    auto writer = recording::EncryptedAudioWriter::create(store_.audioPath(r.id), store_.audioFormat(r.id),
                                                          recording::kCaptureSampleRate);
    try {
      recorder_.start(std::move(writer), r.maxBytes);
    } catch (...) {
      try {
        store_.remove(r.id);
      } catch (const std::exception&) {
      }
      throw;
    }
  } catch (const RecordingStoreError& e) {
    recorder_.closeInput();
    notify(e.messageKey(), true);
    return done();
  } catch (const RecorderError& e) {
    refused(e);
    return done();
  } catch (const std::exception&) {
    recorder_.closeInput();
    notify("FEATURES.TRANSCRIPTIE.START_RECORDING_ERROR", true);
    return done();
  }
  activeRecordingID_ = r.id;
  jobs_.start([cloud = &cloud_, r](std::stop_token) {
    try {
      cloud->createTranscript(r);
    } catch (const std::exception&) {
      // The local recording and its later upload carry the work.
    }
  });
  setSelection(QString::fromStdString(r.id));
  setTab(QStringLiteral("transcript"));
  manifestTimer_.start();
  notify("FEATURES.TRANSCRIPTIE.RECORDING_STARTED", false);
  Q_EMIT localChanged();
  done();
}

void TranscriptionModel::checkpointManifest() {
  if (!activeRecordingID_) return;
  try {
    LocalRecording r = store_.readManifest(*activeRecordingID_);
    r.byteCount = recorder_.byteCount();
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
}

void TranscriptionModel::handleWriteFailure(recording::WriteFailure failure) {
  switch (failure) {
    case recording::WriteFailure::disk: notify("DESKTOP_LOCAL_RECORDING.CRITICAL_DISK", true); break;
    case recording::WriteFailure::limit: notify("DESKTOP_LOCAL_RECORDING.MAX_LENGTH_REACHED", true); break;
    case recording::WriteFailure::write: notify("DESKTOP_LOCAL_RECORDING.WRITE_FAILED", true); break;
  }
  QPointer<TranscriptionModel> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->stopRecording();
  });
}

void TranscriptionModel::stopRecording() {
  if (!activeRecordingID_ || !recorder_.isRecording()) return;
  const double elapsed = recorder_.elapsed();
  const std::uint64_t written = recorder_.stop();
  manifestTimer_.stop();
  const std::string id = *activeRecordingID_;
  activeRecordingID_.reset();
  Q_EMIT stateChanged();
  LocalRecording r;
  try {
    r = store_.readManifest(id);
  } catch (const std::exception&) {
    refreshLocal();
    return;
  }
  r.byteCount = written;
  r.stoppedAt = recording::nowMilliseconds();
  r.status = RecordingStatus::stopped;
  try {
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
  notify("FEATURES.TRANSCRIPTIE.RECORDING_STOPPED", false);
  if (written == 0) {
    try {
      store_.remove(id);
    } catch (const std::exception&) {
    }
    refreshLocal();
    return;
  }
  const double duration = std::round(elapsed);
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, id, duration](std::stop_token) {
    try {
      cloud->upsertTranscript(id, RecordFields{{"id", id}, {"text", ""}, {"status", "completed"}, {"duration", duration}});
    } catch (const std::exception&) {
    }
    onGui(self, [id](TranscriptionModel& m) {
      m.refreshLocal();
      m.uploadLocalRecording(QString::fromStdString(id));
    });
  });
}

void TranscriptionModel::handleTermination() {
  if (!activeRecordingID_) return;
  const std::uint64_t written = recorder_.stop();
  manifestTimer_.stop();
  const std::string id = *activeRecordingID_;
  activeRecordingID_.reset();
  try {
    LocalRecording r = store_.readManifest(id);
    r.byteCount = written;
    r.status = RecordingStatus::stopped;
    r.stoppedAt = recording::nowMilliseconds();
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
}

void TranscriptionModel::finishRun(const std::string& id) {
  busy_.erase(id);
  progress_.erase(id);
  refreshLocal();
  Q_EMIT workFinished();
}

void TranscriptionModel::markFailed(LocalRecording r, RecordingFailure failure,
                                    std::optional<RecordingStatus> status) {
  r.lastError = failure;
  if (status) r.status = *status;
  try {
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
  notify(failureKey(failure), true);
}

bool TranscriptionModel::uploadLocalRecording(const QString& qid) {
  const std::string id = qid.toStdString();
  if (busy_.count(id) || activeRecordingID_ == id) return false;
  busy_.insert(id);
  LocalRecording r;
  try {
    r = store_.readManifest(id);
  } catch (const std::exception&) {
    finishRun(id);
    return false;
  }
  if (!ownsRecording(r)) {
    finishRun(id);
    return false;
  }
  if (r.status == RecordingStatus::processing) {
    if (!r.fileId) {
      finishRun(id);
      return false;
    }
    refreshLocal();
    notify("DESKTOP_LOCAL_RECORDING.UPLOADED", false);
    runProcessing(r);
    return true;
  }
  runUpload(r);
  return true;
}

void TranscriptionModel::runUpload(LocalRecording r) {
  r.status = RecordingStatus::uploading;
  r.lastError.reset();
  try {
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
  const bool uploaded = r.fileId && r.audioUrl;
  progress_[r.id] = uploaded ? Progress{Progress::Phase::uploading, 1.0} : Progress{Progress::Phase::converting, 0.0};
  Q_EMIT localChanged();
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, r, uploaded, cloud = &cloud_, store = &store_, owned = ownerCheck(r)](std::stop_token stop) mutable {
    const auto setProgress = [self, id = r.id](Progress::Phase phase, double value, bool onlyWhileConverting) {
      onGui(self, [id, phase, value, onlyWhileConverting](TranscriptionModel& m) {
        const auto it = m.progress_.find(id);
        if (it == m.progress_.end()) return;
        if (onlyWhileConverting && it->second.phase != Progress::Phase::converting) return;
        it->second = Progress{phase, value};
        Q_EMIT m.localChanged();
      });
    };
    if (!uploaded) {
      core::Bytes bytes;
      try {
        recording::UploadAudio audio =
            store->uploadAudio(r, [&](double f) { setProgress(Progress::Phase::converting, f, true); });
        bytes = std::move(audio.bytes);
        // Damaged chunks: what still reads goes up, the manifest keeps what
        // is missing (so the local audio stays), and the user is told.
        if (!audio.whole()) {
          r.lostBytes = audio.lostBytes;
          try {
            store->writeManifest(r);
          } catch (const std::exception&) {
          }
          onGui(self, [r](TranscriptionModel& m) { m.notifyText(m.lossText(r).toStdString(), true); });
        } else {
          r.lostBytes.reset();  // read whole this time
        }
      } catch (const std::exception&) {
        onGui(self, [r](TranscriptionModel& m) {
          m.markFailed(r, RecordingFailure::conversion, RecordingStatus::stopped);
          m.finishRun(r.id);
        });
        return;
      }
      try {
        // Another user or tenant signed in during the conversion: nothing
        // goes up in their name.
        if (!owned()) throw recording::RecordingStoreError(recording::RecordingStoreErrorCode::invalid, "not owned");
        setProgress(Progress::Phase::uploading, 0.0, false);
        const auto audio = cloud->uploadAudio(r, bytes, [&](double f) { setProgress(Progress::Phase::uploading, f, false); },
                                              stop, owned);
        r.fileId = audio.fileId;
        r.storagePath = audio.storagePath;
        r.fileName = audio.fileName;
        r.audioUrl = audio.audioUrl;
        try {
          store->writeManifest(r);
        } catch (const std::exception&) {
        }
      } catch (const std::exception&) {
        onGui(self, [r](TranscriptionModel& m) { m.endFailedUpload(r); });
        return;
      }
    }
    try {
      if (!owned()) throw recording::RecordingStoreError(recording::RecordingStoreErrorCode::invalid, "not owned");
      cloud->linkAudio(r, *r.audioUrl, recording::audioContentType(r.importedExtension.value_or("wav")));
    } catch (const std::exception&) {
      onGui(self, [r](TranscriptionModel& m) { m.endFailedUpload(r); });
      return;
    }
    onGui(self, [r](TranscriptionModel& m) mutable {
      r.status = RecordingStatus::processing;
      try {
        m.store_.writeManifest(r);
      } catch (const std::exception&) {
      }
      m.refreshLocal();
      // An upload short of damaged audio keeps saying what it lacks.
      if (r.uploadedShort()) {
        m.notifyText(m.lossText(r).toStdString(), true);
      } else {
        m.notify("DESKTOP_LOCAL_RECORDING.UPLOADED", false);
      }
      m.runProcessing(r);
    });
  });
}

void TranscriptionModel::endFailedUpload(LocalRecording r) {
  if (ownsRecording(r)) {
    markFailed(r, RecordingFailure::upload, RecordingStatus::stopped);
  } else {
    // Someone else is signed in now: the recording waits, stopped, for its
    // owner, and this user is told nothing of it.
    r.status = RecordingStatus::stopped;
    try {
      store_.writeManifest(r);
    } catch (const std::exception&) {
    }
  }
  finishRun(r.id);
}

void TranscriptionModel::runProcessing(LocalRecording r) {
  if (!r.fileId) return finishRun(r.id);
  progress_[r.id] = Progress{Progress::Phase::processing, std::nullopt};
  Q_EMIT localChanged();
  QPointer<TranscriptionModel> self(this);
  const auto wait = services_.transcriptWait;
  jobs_.start([self, r, wait, cloud = &cloud_, owned = ownerCheck(r)](std::stop_token stop) {
    try {
      const std::string transcript = cloud->transcribe(r, stop, wait);
      // The owner is asked before the transcript document is touched; a
      // recording of someone no longer signed in fails without a notice.
      if (!owned()) throw recording::RecordingStoreError(recording::RecordingStoreErrorCode::invalid, "not owned");
      cloud->upsertTranscript(r.id, RecordFields{{"id", r.id},
                                                 {"text", transcript},
                                                 {"status", "completed"},
                                                 {"duration", std::round(r.durationSeconds())}});
      onGui(self, [r](TranscriptionModel& m) {
        if (m.ownsRecording(r)) {
          m.completeTranscription(r);
        } else {
          m.finishRun(r.id);
        }
      });
    } catch (const std::exception& error) {
      // The embedded backend has no speech engine for recordings: that is
      // said, not a failure to try again and again.
      const bool needsCloud = foundation::isCloudOnlyError(error);
      onGui(self, [r, needsCloud](TranscriptionModel& m) {
        if (needsCloud) m.needsCloud_.insert(r.id);
        if (m.ownsRecording(r)) {
          m.markFailed(r, RecordingFailure::processing, std::nullopt);
          if (needsCloud) m.notify(foundation::kNeedsCloudBackendKey, true);
        }
        m.finishRun(r.id);
      });
    }
  });
}

void TranscriptionModel::deleteLocalRecording(const QString& qid) {
  const std::string id = qid.toStdString();
  if (busy_.count(id) || activeRecordingID_ == id) return;
  try {
    store_.remove(id);
  } catch (const std::exception&) {
    notify("DESKTOP_LOCAL_RECORDING.DELETE_FAILED", true);
    return;
  }
  progress_.erase(id);
  refreshLocal();
  notify("DESKTOP_LOCAL_RECORDING.DELETED", false);
}

void TranscriptionModel::generateMinutes(const QString& model) {
  const recording::TranscriptRecord* selected = selectedRecord();
  if (selected == nullptr || isBusy()) return;
  const recording::TranscriptRecord record = *selected;
  if (trimmed(record.text).empty()) return notify("FEATURES.TRANSCRIPTIE.NO_CONTENT_TO_EXPORT", false);
  if (model.isEmpty()) return notify("FEATURES.TRANSCRIPTIE.NO_MODEL_SELECTED", true);
  generatingMinutes_ = true;
  streamedMinutes_.clear();
  Q_EMIT stateChanged();
  Q_EMIT minutesChanged();
  setTab(QStringLiteral("minutes"));
  const std::string prompt = lookup("FEATURES.TRANSCRIPTIE.TRANSCRIPTION") + ":\n\n" + record.text;
  const std::string systemPrompt = minutesSystemPrompt();
  std::string language = services_.interfaceLanguage ? services_.interfaceLanguage() : "nl";
  if (language != "nl" && language != "en" && language != "fr" && language != "de") language = "nl";
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, record, prompt, systemPrompt, language, model = model.toStdString()](
                  std::stop_token stop) {
    std::string streamed;
    bool ok = false;
    try {
      const std::string response = cloud->generate(
          "transcription-minutes", model, prompt, systemPrompt, language,
          [&](const std::string& delta) {
            if (delta == recording::kRetraction) {
              streamed.clear();
            } else {
              streamed += delta;
            }
            onGui(self, [streamed](TranscriptionModel& m) {
              m.streamedMinutes_ = streamed;
              Q_EMIT m.minutesChanged();
            });
          },
          stop);
      const std::string minutes = trimmed(streamed).empty() ? response : streamed;
      if (!trimmed(minutes).empty()) {
        cloud->upsertTranscript(record.id, RecordFields{{"id", record.id}, {"vergadernotulen", minutes}});
        ok = true;
      }
    } catch (const std::exception&) {
    }
    onGui(self, [ok](TranscriptionModel& m) {
      m.streamedMinutes_.clear();
      m.generatingMinutes_ = false;
      m.notify(ok ? "FEATURES.TRANSCRIPTIE.MINUTES_GENERATED" : "FEATURES.TRANSCRIPTIE.MINUTES_ERROR", !ok);
      Q_EMIT m.minutesChanged();
      Q_EMIT m.stateChanged();
      Q_EMIT m.workFinished();
    });
  });
}

void TranscriptionModel::exportTranscript(bool minutes, const QString& format, bool includeHeaders,
                                          const QString& destination) {
  const recording::TranscriptRecord* selected = selectedRecord();
  if (selected == nullptr || isBusy()) return;
  const std::string content = minutes ? selected->minutes : selected->text;
  if (trimmed(content).empty()) return notify("FEATURES.TRANSCRIPTIE.NO_CONTENT_TO_EXPORT", false);
  exporting_ = true;
  Q_EMIT stateChanged();
  QPointer<TranscriptionModel> self(this);
  const QUrl url(destination);
  const QString path = url.isLocalFile() ? url.toLocalFile() : destination;
  jobs_.start([self, cloud = &cloud_, id = selected->id, content, minutes, format = format.toStdString(), includeHeaders,
               school = services_.schoolId, destination = std::filesystem::path(path.toStdString())](
                  std::stop_token stop) {
    bool ok = false;
    try {
      cloud->exportText(content, format, includeHeaders, school, destination, stop);
      ok = true;
      if (!minutes) {
        try {
          RecordFields fields{{"id", id}, {"exportedAt", std::chrono::system_clock::now()}, {"status", "exported"}};
          if (format == "pdf") fields["exportedToPdf"] = true;
          cloud->upsertTranscript(id, fields);
        } catch (const std::exception&) {
        }
      }
    } catch (const std::exception&) {
    }
    onGui(self, [ok, destination](TranscriptionModel& m) {
      m.exporting_ = false;
      m.notify(ok ? "FEATURES.TRANSCRIPTIE.EXPORT_SUCCESS" : "FEATURES.TRANSCRIPTIE.EXPORT_ERROR", !ok);
      Q_EMIT m.stateChanged();
      if (ok) Q_EMIT m.exported(QString::fromStdString(destination.string()));
      Q_EMIT m.workFinished();
    });
  });
}

void TranscriptionModel::exportForSaving(bool minutes, const QString& format, bool includeHeaders) {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (base.isEmpty()) return notify("FEATURES.TRANSCRIPTIE.EXPORT_ERROR", true);
  const std::filesystem::path folder = std::filesystem::path(base.toStdString()) / "exports";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path file =
      folder / (core::randomUuid() + (format == QStringLiteral("pdf") ? ".pdf" : ".docx"));
  exportTranscript(minutes, format, includeHeaders, QString::fromStdString(file.string()));
}

QString TranscriptionModel::suggestedExportName(const QString& exportedPath) const {
  const QFileInfo exported(exportedPath);
  const recording::TranscriptRecord* selected = selectedRecord();
  QString name = selected != nullptr ? displayTitle(*selected) : exported.completeBaseName();
  name.replace(QLatin1Char('/'), QLatin1Char('-'));
  return name + QLatin1Char('.') + exported.suffix();
}

QUrl TranscriptionModel::suggestedExportUrl(const QString& exportedPath) const {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
  return QUrl::fromLocalFile(folder + QLatin1Char('/') + suggestedExportName(exportedPath));
}

bool TranscriptionModel::saveExportedFile(const QString& exportedPath, const QString& destination) {
  const QUrl url(destination);
  const std::filesystem::path target((url.isLocalFile() ? url.toLocalFile() : destination).toStdString());
  std::error_code error;
  std::filesystem::remove(target, error);  // whatever stood there; a failure shows in the copy
  error.clear();
  std::filesystem::copy_file(exportedPath.toStdString(), target, error);
  if (error) {
    notify("FEATURES.TRANSCRIPTIE.EXPORT_ERROR", true);
    return false;
  }
  return true;
}

std::vector<recording::TranscriptionPrompt> TranscriptionModel::promptCatalogue() const {
  std::vector<recording::TranscriptionPrompt> all{
      {std::string(recording::kStandardPromptId), lookup("FEATURES.TRANSCRIPTIE.STANDARD_MEETING_PROMPT"),
       lookup("FEATURES.TRANSCRIPTIE.MINUTES_SYSTEM_PROMPT"), true, std::nullopt},
      {std::string(recording::kSpeakerPromptId), lookup("FEATURES.TRANSCRIPTIE.SPEAKER_RECOGNITION_PROMPT_NAME"),
       lookup("FEATURES.TRANSCRIPTIE.SPEAKER_RECOGNITION_PROMPT"), true, std::nullopt}};
  all.insert(all.end(), customPrompts_.begin(), customPrompts_.end());
  return all;
}

std::string TranscriptionModel::minutesSystemPrompt() const {
  for (const auto& p : promptCatalogue()) {
    if (p.id == selectedPromptId_) return p.prompt;
  }
  return lookup("FEATURES.TRANSCRIPTIE.MINUTES_SYSTEM_PROMPT");
}

namespace {

QVariantMap promptRow(const recording::TranscriptionPrompt& p) {
  QVariantMap row;
  row["id"] = QString::fromStdString(p.id);
  row["name"] = QString::fromStdString(p.name);
  row["prompt"] = QString::fromStdString(p.prompt);
  row["isDefault"] = p.isDefault;
  if (p.createdAt) {
    row["createdAt"] = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(p.createdAt->time_since_epoch()).count());
  }
  return row;
}

}  // namespace

QVariantList TranscriptionModel::prompts() const {
  QVariantList rows;
  for (const auto& p : promptCatalogue()) rows.append(promptRow(p));
  return rows;
}

QVariantList TranscriptionModel::customPrompts() const {
  QVariantList rows;
  for (const auto& p : customPrompts_) rows.append(promptRow(p));
  return rows;
}

QString TranscriptionModel::newPromptId() const { return QString::fromStdString(core::randomUuid()); }

void TranscriptionModel::loadPrompts() {
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_](std::stop_token stop) {
    recording::StoredPrompts stored = cloud->readPrompts(stop);
    onGui(self, [stored = std::move(stored)](TranscriptionModel& m) mutable { m.applyPrompts(std::move(stored)); });
  });
}

void TranscriptionModel::applyPrompts(recording::StoredPrompts stored) {
  std::vector<recording::TranscriptionPrompt> own;
  for (auto& p : stored.prompts) {
    if (!p.isDefault) own.push_back(std::move(p));
  }
  customPrompts_ = std::move(own);
  selectedPromptId_ = stored.selectedId.value_or(std::string(recording::kStandardPromptId));
  const auto catalogue = promptCatalogue();
  if (std::none_of(catalogue.begin(), catalogue.end(), [&](const auto& p) { return p.id == selectedPromptId_; })) {
    selectedPromptId_ = std::string(recording::kStandardPromptId);
  }
  Q_EMIT promptsChanged();
  // An account that kept one minutes prompt from before gets it as its
  // own prompt, chosen.
  if (stored.exists && !stored.hasPromptList && !trimmed(stored.legacyPrompt).empty()) {
    recording::TranscriptionPrompt migrated{core::randomUuid(), lookup("FEATURES.TRANSCRIPTIE.NEW_PROMPT_NAME"),
                                            stored.legacyPrompt, false, std::chrono::system_clock::now()};
    const std::string id = migrated.id;
    storePrompts({std::move(migrated)}, id, false);
  }
}

void TranscriptionModel::savePrompts(const QVariantList& prompts, const QString& selectedId, bool showNotice) {
  std::vector<recording::TranscriptionPrompt> list;
  for (const QVariant& v : prompts) {
    const QVariantMap map = v.toMap();
    if (map.value("id").toString().isEmpty()) continue;
    recording::TranscriptionPrompt p;
    p.id = map.value("id").toString().toStdString();
    p.name = map.value("name").toString().toStdString();
    p.prompt = map.value("prompt").toString().toStdString();
    p.isDefault = map.value("isDefault").toBool();
    const QDateTime created = map.value("createdAt").toDateTime();
    if (created.isValid()) {
      p.createdAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(created.toMSecsSinceEpoch()));
    }
    list.push_back(std::move(p));
  }
  // An own prompt without a name or a text would write minutes from an
  // empty instruction: nothing is stored and the user is told.
  const auto blank = [](const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; };
  if (std::any_of(list.begin(), list.end(),
                  [&](const auto& p) { return !p.isDefault && (blank(p.name) || blank(p.prompt)); })) {
    notify("FEATURES.TRANSCRIPTIE.PROMPT_INCOMPLETE", true);
    return;
  }
  storePrompts(std::move(list), selectedId.toStdString(), showNotice);
}

void TranscriptionModel::storePrompts(std::vector<recording::TranscriptionPrompt> prompts, std::string selectedId,
                                      bool showNotice) {
  std::erase_if(prompts, [](const auto& p) { return p.isDefault; });
  customPrompts_ = std::move(prompts);
  selectedPromptId_ = std::move(selectedId);
  Q_EMIT promptsChanged();
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, prompts = customPrompts_, id = selectedPromptId_,
               system = minutesSystemPrompt(), showNotice](std::stop_token) {
    std::optional<std::string> failure;
    try {
      cloud->writePrompts(prompts, id, system);
    } catch (const std::exception&) {
      failure = foundation::nativeErrorMessage(std::current_exception());
    }
    onGui(self, [failure, showNotice](TranscriptionModel& m) {
      if (failure) {
        m.notifyText(*failure, true);
      } else if (showNotice) {
        m.notify("FEATURES.TRANSCRIPTIE.PROMPTS_SAVED", false);
      }
      Q_EMIT m.workFinished();
    });
  });
}

void TranscriptionModel::improve(bool minutes, const QString& instruction, const QString& model) {
  const recording::TranscriptRecord* selected = selectedRecord();
  if (selected == nullptr || isBusy()) return;
  const recording::TranscriptRecord record = *selected;
  const std::string source = trimmed(minutes ? record.minutes : record.text);
  if (source.empty()) return notify("FEATURES.TRANSCRIPTIE.NO_CONTENT_TO_EXPORT", false);
  if (model.isEmpty()) return notify("FEATURES.TRANSCRIPTIE.NO_MODEL_SELECTED", true);
  improving_ = true;
  Q_EMIT stateChanged();
  const std::string systemPrompt =
      minutes ? std::string(kReviseMinutesPrompt) : lookup("FEATURES.TRANSCRIPTIE.IMPROVE_TRANSCRIPTION_SYSTEM_PROMPT");
  const std::string prompt = lookup("FEATURES.TRANSCRIPTIE.IMPROVE_TRANSCRIPTION_INSTRUCTION") + ":\n" +
                             trimmed(instruction.toStdString()) + "\n\n" +
                             lookup(minutes ? "FEATURES.TRANSCRIPTIE.MEETING_MINUTES" : "FEATURES.TRANSCRIPTIE.TRANSCRIPTION") +
                             ":\n" + source;
  std::string language = services_.interfaceLanguage ? services_.interfaceLanguage() : "nl";
  if (language != "nl" && language != "en" && language != "fr" && language != "de") language = "nl";
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, id = record.id, minutes, prompt, systemPrompt, language,
               model = model.toStdString()](std::stop_token stop) {
    bool ok = false;
    try {
      std::string buffer;
      const std::string response = cloud->generate(
          "transcription-improvement", model, prompt, systemPrompt, language,
          [&](const std::string& delta) {
            if (delta == recording::kRetraction) {
              buffer.clear();
            } else {
              buffer += delta;
            }
          },
          stop);
      const std::string cleaned = recording::cleanedImprovement(trimmed(buffer).empty() ? response : buffer);
      if (!cleaned.empty()) {
        RecordFields fields{{"id", id}};
        if (minutes) {
          fields["vergadernotulen"] = cleaned;
        } else {
          fields["text"] = cleaned;
          fields["status"] = "completed";
        }
        cloud->upsertTranscript(id, fields);
        ok = true;
      }
    } catch (const std::exception&) {
    }
    onGui(self, [ok, minutes](TranscriptionModel& m) {
      m.improving_ = false;
      if (ok) {
        m.notify(minutes ? "FEATURES.TRANSCRIPTIE.SAVED" : "FEATURES.TRANSCRIPTIE.TRANSCRIPTION_IMPROVED", false);
      } else {
        m.notify("FEATURES.TRANSCRIPTIE.IMPROVE_TRANSCRIPTION_ERROR", true);
      }
      Q_EMIT m.stateChanged();
      Q_EMIT m.workFinished();
    });
  });
}

namespace {
std::filesystem::path transcriptionImportPath(const QString& file) {
  const QUrl url(file);
  return (url.isLocalFile() ? url.toLocalFile() : file).toStdString();
}
}  // namespace

bool TranscriptionModel::noticeImportRefusal(const recording::ImportCandidate& candidate) {
  if (candidate.verdict == recording::ImportCandidate::Verdict::unsupported) {
    notify("NATIVE.TRANSCRIPTION.UNSUPPORTED_FILE", true);
    return true;
  }
  if (candidate.verdict == recording::ImportCandidate::Verdict::tooLarge) {
    notify("DESKTOP_LOCAL_RECORDING.MAX_LENGTH_REACHED", true);
    return true;
  }
  return false;
}

bool TranscriptionModel::acceptsAudioFile(const QString& file) {
  return !noticeImportRefusal(recording::examineImport(transcriptionImportPath(file)));
}

void TranscriptionModel::importAudioFile(const QString& file, const QString& context, const QString& keywords) {
  if (isBusy()) return;
  const std::filesystem::path path = transcriptionImportPath(file);
  const recording::ImportCandidate candidate = recording::examineImport(path);
  if (noticeImportRefusal(candidate)) return;
  lastContext_ = context.toStdString();
  lastKeywords_ = keywords.trimmed();
  Q_EMIT lastChoiceChanged();

  LocalRecording r;
  r.id = core::randomUuid();
  r.projectId = services_.projectId;
  r.uid = services_.context.uid;
  r.tenant = services_.context.tenant.tenant;
  r.title = "Transcriptie " + candidate.importedName;
  r.context = lastContext_;
  r.contextPrompt = keywords.trimmed().left(4000).toStdString();
  r.language = recordingLanguage();
  r.startedAt = recording::nowMilliseconds();
  r.updatedAt = r.startedAt;
  r.stoppedAt = r.startedAt;
  r.byteCount = candidate.size;
  r.maxBytes = recording::kImportMaxBytes;
  r.status = RecordingStatus::stopped;
  r.importedName = candidate.importedName;
  r.importedExtension = candidate.extension;
  // The import's own run: nothing uploads it before its copy is complete.
  busy_.insert(r.id);
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, r, path, store = &store_](std::stop_token) {
    std::optional<LocalRecording> stored;
    try {
      stored = recording::storeImport(*store, r, path);
    } catch (const std::exception&) {
    }
    onGui(self, [r, stored](TranscriptionModel& m) {
      if (!stored) {
        m.busy_.erase(r.id);
        m.refreshLocal();
        m.notify("FEATURES.TRANSCRIPTIE.SELECT_FILE_ERROR", true);
        Q_EMIT m.workFinished();
        return;
      }
      if (stored->importedDuration || !m.services_.mediaDuration) return m.finishImport(*stored);
      // Another format: the media framework reads its length.
      std::filesystem::path copy;
      try {
        copy = m.store_.validateID(r.id) / ("source." + *r.importedExtension);
      } catch (const std::exception&) {
        return m.finishImport(*stored);
      }
      m.services_.mediaDuration(copy, [self = QPointer<TranscriptionModel>(&m), stored = *stored](std::optional<double> seconds) mutable {
        if (!self) return;
        if (seconds && std::isfinite(*seconds)) stored.importedDuration = *seconds;
        self->finishImport(std::move(stored));
      });
    });
  });
}

void TranscriptionModel::finishImport(LocalRecording r) {
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, r, cloud = &cloud_, store = &store_](std::stop_token) {
    bool ok = true;
    try {
      if (r.importedDuration) store->writeManifest(r);
      cloud->createTranscriptDocument(
          r.id, RecordFields{{"id", r.id},
                             {"userId", r.uid},
                             {"title", r.title},
                             {"text", ""},
                             {"duration", static_cast<double>(std::llround(r.importedDuration.value_or(0)))},
                             {"status", "completed"}});
    } catch (const std::exception&) {
      ok = false;
      try {
        store->remove(r.id);
      } catch (const std::exception&) {
      }
    }
    onGui(self, [id = r.id, ok](TranscriptionModel& m) {
      m.busy_.erase(id);
      if (!ok) {
        m.refreshLocal();
        m.notify("FEATURES.TRANSCRIPTIE.SELECT_FILE_ERROR", true);
        Q_EMIT m.workFinished();
        return;
      }
      m.setSelection(QString::fromStdString(id));
      m.setTab(QStringLiteral("transcript"));
      m.refreshLocal();
      m.uploadLocalRecording(QString::fromStdString(id));
    });
  });
}

void TranscriptionModel::loadCloudAudioFiles() {
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_](std::stop_token stop) {
    const auto files = cloud->listCloudAudioFiles(stop);
    onGui(self, [files](TranscriptionModel& m) {
      QVariantList rows;
      for (const auto& f : files) {
        QVariantMap row;
        row["id"] = QString::fromStdString(f.id);
        row["name"] = QString::fromStdString(f.name);
        row["status"] = QString::fromStdString(f.status);
        row["hasTranscript"] = f.hasTranscript;
        row["dateText"] = f.date ? dateText(*f.date, m.dateLocale()) : QString();
        rows.append(row);
      }
      Q_EMIT m.cloudAudioFilesLoaded(rows);
    });
  });
}

void TranscriptionModel::loadTranscription(const QString& fileId, const QString& name) {
  if (isBusy() || fileId.isEmpty()) return;
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, fileId = fileId.toStdString(), name = name.toStdString(),
               wait = services_.rawSegmentsWait, uid = services_.context.uid](std::stop_token stop) {
    backend::DocumentData data = cloud->readFileRecord(fileId, stop);
    const auto flag = [&](std::string_view key) {
      const auto it = data.find(key);
      return it != data.end() && it->second.boolValue() == true;
    };
    const auto status = data.find("status");
    const bool pending = (status != data.end() && status->second.stringValue() != nullptr &&
                          *status->second.stringValue() == "verwerken") ||
                         flag("wachtOpVerwerking");
    if (pending && cloud->waitForRawSegments(fileId, stop, wait)) {
      backend::DocumentData again = cloud->readFileRecord(fileId, stop);
      if (!again.empty()) data = std::move(again);
    }
    const auto segments = recording::rawSegmentsOf(data);
    std::optional<std::string> createdId;
    std::string title = name;
    bool failed = false;
    if (!segments.empty()) {
      if (const auto it = data.find("file"); it != data.end() && it->second.stringValue() != nullptr) {
        title = *it->second.stringValue();
      }
      double duration = 0;
      if (const auto it = data.find("transcription"); it != data.end()) {
        if (const auto* d = it->second.member("duration")) duration = d->numberValue().value_or(0);
      }
      const std::string text = composer::transcriptText(backend::DocumentValue(segments).toJSON());
      const std::string id = core::randomUuid();
      try {
        cloud->createTranscriptDocument(id, RecordFields{{"id", id},
                                                         {"userId", uid},
                                                         {"title", "Transcriptie " + title},
                                                         {"text", text},
                                                         {"duration", duration},
                                                         {"status", "completed"}});
        createdId = id;
      } catch (const std::exception&) {
        failed = true;
      }
    }
    onGui(self, [createdId, title, failed](TranscriptionModel& m) {
      if (createdId) {
        m.setSelection(QString::fromStdString(*createdId));
        m.setTab(QStringLiteral("transcript"));
        m.notifyText(m.services_.texts ? m.services_.texts("FEATURES.TRANSCRIPTIE.TRANSCRIPTION_LOADED",
                                                           {{"filename", title}})
                                       : title,
                     false);
      } else if (failed) {
        m.notify("FEATURES.TRANSCRIPTIE.SELECT_FILE_ERROR", true);
      } else {
        m.notify("FEATURES.TRANSCRIPTIE.NO_TRANSCRIPTION_FOUND", false);
      }
      Q_EMIT m.workFinished();
    });
  });
}

void TranscriptionModel::upsertSelected(RecordFields fields, std::string_view successKey, std::function<void(bool)> done) {
  const auto id = fields.find("id");
  if (id == fields.end()) {
    if (done) done(false);
    return;
  }
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, fields = std::move(fields), successKey = std::string(successKey),
               done = std::move(done)](std::stop_token) {
    std::optional<std::string> failure;
    try {
      const auto* text = fields.at("id").documentValue();
      cloud->upsertTranscript(text != nullptr && text->stringValue() != nullptr ? *text->stringValue() : std::string(),
                              fields);
    } catch (const std::exception&) {
      failure = foundation::nativeErrorMessage(std::current_exception());
    }
    onGui(self, [failure, successKey, done](TranscriptionModel& m) {
      if (failure) {
        m.notifyText(*failure, true);
      } else if (!successKey.empty()) {
        m.notify(successKey, false);
      }
      if (done) done(!failure);
      Q_EMIT m.workFinished();
    });
  });
}

void TranscriptionModel::saveEdits(const QString& text, bool minutes) {
  const recording::TranscriptRecord* record = selectedRecord();
  if (record == nullptr) {
    Q_EMIT editSaved(false);
    return;
  }
  RecordFields fields{{"id", record->id}};
  if (minutes) {
    fields["vergadernotulen"] = text.toStdString();
  } else {
    fields["text"] = text.toStdString();
    fields["status"] = record->status == "recording" ? "recording" : "completed";
  }
  QPointer<TranscriptionModel> self(this);
  upsertSelected(std::move(fields), "FEATURES.TRANSCRIPTIE.SAVED", [self](bool ok) {
    if (self) Q_EMIT self->editSaved(ok);
  });
}

void TranscriptionModel::copyToClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return notify("FEATURES.TRANSCRIPTIE.COPY_ERROR", true);
  clipboard->clear();
  clipboard->setText(text);
  notify(clipboard->text() == text ? "FEATURES.TRANSCRIPTIE.COPIED_TO_CLIPBOARD" : "FEATURES.TRANSCRIPTIE.COPY_ERROR",
         clipboard->text() != text);
}

void TranscriptionModel::clearTranscript() {
  const recording::TranscriptRecord* record = selectedRecord();
  if (record == nullptr || isBusy()) return;
  upsertSelected(RecordFields{{"id", record->id}, {"text", ""}}, "FEATURES.TRANSCRIPTIE.CLEARED");
}

void TranscriptionModel::renameTranscript(const QString& id, const QString& title) {
  const QString clean = title.trimmed();
  if (id.isEmpty() || clean.isEmpty() || graphemeCount(clean) > 120) return;
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, id = id.toStdString(), clean = clean.toStdString()](std::stop_token) {
    bool ok = true;
    try {
      cloud->upsertTranscript(id, RecordFields{{"id", id}, {"title", clean}});
    } catch (const std::exception&) {
      ok = false;
    }
    onGui(self, [ok](TranscriptionModel& m) {
      m.notify(ok ? "FEATURES.TRANSCRIPTIE.HISTORY_TITLE_UPDATED" : "FEATURES.TRANSCRIPTIE.HISTORY_TITLE_UPDATE_ERROR",
               !ok);
      Q_EMIT m.workFinished();
    });
  });
}

void TranscriptionModel::deleteTranscript(const QString& qid) {
  const std::string id = qid.toStdString();
  if (id.empty() || (activeRecordingID_ && *activeRecordingID_ == id)) return;
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, id](std::stop_token) {
    bool ok = true;
    try {
      cloud->deleteTranscript(id);
    } catch (const std::exception&) {
      ok = false;
    }
    onGui(self, [ok, id](TranscriptionModel& m) {
      if (ok && m.selection_ == id) m.setSelection({});
      m.notify(ok ? "FEATURES.TRANSCRIPTIE.DELETED" : "FEATURES.TRANSCRIPTIE.DELETE_ERROR", !ok);
      Q_EMIT m.workFinished();
    });
  });
}

void TranscriptionModel::openSoundSettings() {
  if (!app::openDesktopSoundSettings(services_.settingsSearchPaths)) notify("NATIVE.TRANSCRIPTION.MIC_SETTINGS_HINT", false);
}

void TranscriptionModel::checkAccess() {
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, gateway = services_.gateway, tenant = services_.context.tenant.tenant](std::stop_token stop) {
    bool allowed = false;
    try {
      const core::JSONValue reply = foundation::BackendCallable(*gateway, workspace::kClosedModeCallable)
                                        .call(workspace::closedModeRequest(tenant), stop);
      allowed = workspace::readClosedModeRestrictions(reply).transcription;
    } catch (const std::exception&) {
    }
    onGui(self, [allowed](TranscriptionModel& m) {
      if (m.accessAllowed_ == allowed) return;
      m.accessAllowed_ = allowed;
      Q_EMIT m.accessChanged();
    });
  });
}

}  // namespace corvane::recording_app
