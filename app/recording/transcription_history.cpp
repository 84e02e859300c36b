// The transcript history of the transcription model: the transcripts kept
// live from the backend, their rows (title, dates, length), the search, the
// tab, the selection and a transcript's speaker turns.
#include "recording/transcription_model.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include "corvane/backend/query.h"
#include "recording/transcription_shared.h"
#include "ui/background_jobs.h"

namespace corvane::recording_app {

namespace {

// The header's date: the weekday and the month in full, in the locale's
// order, with the time of day.
QString longDateText(std::chrono::system_clock::time_point when, const QLocale& locale) {
  // QDateTime built from epoch milliseconds is in local time, so the day and the time of day are
  // those of the user's own time zone.
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
  return locale.toString(at.date(), QLocale::LongFormat) + QLatin1Char(' ') + locale.toString(at.time(), QLocale::ShortFormat);
}

}  // namespace

// An empty id clears the selection. The id is not checked against transcripts_, because
// finishImport and loadTranscription select a transcript they have just created, possibly before
// the listener has delivered it; until then selectedRecord finds nothing and the selected row is
// empty.
void TranscriptionModel::setSelection(const QString& id) {
  std::optional<std::string> next;
  if (!id.isEmpty()) next = id.toStdString();
  if (next == selection_) return;
  selection_ = next;
  Q_EMIT selectionChanged();
}

// The title falls back in steps: the record's own title, then its date, then the default text. A
// title of only spaces counts as missing, so "  " with a date shows the date.
QString TranscriptionModel::displayTitle(const recording::TranscriptRecord& t) const {
  const std::string title = trimmed(t.title);
  if (!title.empty()) return QString::fromStdString(title);
  if (t.date) return dateText(*t.date, dateLocale());
  return QString::fromStdString(lookup("FEATURES.TRANSCRIPTIE.HISTORY_DEFAULT_TITLE"));
}

// One row per transcript, used by both lists and by the selected transcript, so they carry the
// same keys. "title" is the stored value and may be empty; "displayTitle" is the one with the
// fallbacks.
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
  // Minutes of only whitespace count as none here, although row["minutes"] still hands them over
  // as stored.
  row["hasMinutes"] = !trimmed(t.minutes).empty();
  QStringList urls;
  for (const auto& u : t.audioURLs) urls << QString::fromStdString(u);
  row["audioURLs"] = urls;
  // Only the presence of an entry counts, not how far it is. The localChanged handler in the
  // constructor relies on this when it decides whether the rows must be read again.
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
  // A search of only spaces becomes empty here and shows the full list.
  const std::string query = lowered(trimmed(search_.toStdString()));
  for (const auto& t : transcripts_) {
    if (!query.empty()) {
      // The search goes by the title as displayed, so an untitled transcript is found by the date
      // or default text standing in for it. The date is matched separately as well, for records
      // whose own title hides it.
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
  // Any value other than "minutes" selects the transcript tab, an empty or unknown one included.
  const Tab next = tab == QStringLiteral("minutes") ? Tab::minutes : Tab::transcript;
  if (next == tab_) return;
  tab_ = next;
  Q_EMIT tabChanged();
}

QVariantList TranscriptionModel::segmentsOf(const QString& transcriptId) const {
  QVariantList rows;
  for (const auto& t : transcripts_) {
    if (t.id != transcriptId.toStdString()) continue;
    const auto segments = recording::TranscriptRecord::parseSegments(t.text);
    // A text that does not parse into segments gives an empty list, the same answer as an unknown
    // id; the caller cannot tell the two apart.
    if (!segments) return rows;
    for (const auto& s : *segments) {
      QVariantMap row;
      row["id"] = static_cast<qint64>(s.id);
      row["speaker"] = QString::fromStdString(s.speaker.value_or(""));
      // A missing time becomes an invalid QVariant instead of 0, so a turn that starts at 0 stays
      // distinct from one without a start.
      row["start"] = s.start ? QVariant(*s.start) : QVariant();
      row["end"] = s.end ? QVariant(*s.end) : QVariant();
      row["text"] = QString::fromStdString(s.text);
      rows.append(row);
    }
  }
  return rows;
}

// The pointer refers into transcripts_ and holds only until the listener replaces that vector.
// Work that outlasts the current call must copy the record first, as generateMinutes and improve
// do.
const recording::TranscriptRecord* TranscriptionModel::selectedRecord() const {
  if (!selection_) return nullptr;
  for (const auto& t : transcripts_) {
    if (t.id == *selection_) return &t;
  }
  return nullptr;
}

void TranscriptionModel::startHistoryListener() {
  // start() may run more than once; a listener that is still active is kept, not doubled.
  if (listener_.active()) return;
  QPointer<TranscriptionModel> self(this);
  // The newest transcript comes first by the query's order alone; the rows are not sorted again
  // anywhere in the model's lists.
  const backend::Query query = backend::Query(backend::CollectionPath(cloud_.transcriptsSchema()))
                                   .orderBy(backend::FieldPath("_fl_meta_.createdDate"),
                                            backend::SortDirection::descending);
  listener_ = services_.backend->database().listenQuery(
      query,
      [self](const backend::QuerySnapshot& snapshot) {
        std::vector<recording::TranscriptRecord> records;
        for (const auto& document : snapshot.documents) {
          // The records are built from the snapshot first; the model's members are touched only in
          // the posted lambda. A document that does not exist is read as empty data, since its
          // data must not be dereferenced.
          records.push_back(recording::TranscriptRecord::fromDocument(
              document.id(), document.exists() ? *document.data : backend::DocumentData{}));
        }
        app::postGuarded(self, [records = std::move(records)](TranscriptionModel& m) mutable {
          // Each snapshot replaces the whole list, so rows removed at the backend disappear
          // without separate handling, and earlier pointers from selectedRecord become invalid.
          m.transcripts_ = std::move(records);
          m.historyLoaded_ = true;
          Q_EMIT m.transcriptsChanged();
        });
      },
      [self](const backend::BackendError&) {
        app::postGuarded(self, [](TranscriptionModel& m) {
          // An error after a first good snapshot is passed over silently and the rows stay. Before
          // that, the history is marked loaded all the same, so that the waiting ends, and the
          // user gets the notice once.
          if (m.historyLoaded_) return;
          m.historyLoaded_ = true;
          m.notify("FEATURES.TRANSCRIPTIE.LOAD_HISTORY_ERROR", true);
          Q_EMIT m.transcriptsChanged();
        });
      });
}

}  // namespace corvane::recording_app
