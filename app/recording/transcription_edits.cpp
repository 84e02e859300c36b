// The operations on a transcript document of the transcription model: the
// edited text or minutes saved, a copy to the clipboard, clear, rename and
// delete.
#include "recording/transcription_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "corvane/foundation/file_failure.h"
#include "ui/background_jobs.h"

namespace corvane::recording_app {

namespace {

using foundation::RecordFields;

}  // namespace

// Each change to a transcript is sent to the cloud store from a background job, and its outcome is
// posted back to the model, which notifies the user and then emits workFinished. Saving and
// clearing share upsertSelected, while renaming and deleting start jobs of their own. A job holds
// a QPointer to the model, so the model may go away first, but it uses cloud_ by plain address, so
// that object must outlive the job. Exceptions are caught inside the job and travel back as a
// message or a flag.
void TranscriptionModel::upsertSelected(RecordFields fields, std::string_view successKey, std::function<void(bool)> done) {
  const auto id = fields.find("id");
  // Without an id no job starts: done hears false at once, and neither a notice nor workFinished
  // follows.
  if (id == fields.end()) {
    if (done) done(false);
    return;
  }
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, fields = std::move(fields), successKey = std::string(successKey),
               done = std::move(done)](std::stop_token) {
    std::optional<std::string> failure;
    try {
      // An id that is not a string value is passed on as an empty string.
      const auto* text = fields.at("id").documentValue();
      cloud->upsertTranscript(text != nullptr && text->stringValue() != nullptr ? *text->stringValue() : std::string(),
                              fields);
    } catch (const std::exception&) {
      failure = foundation::nativeErrorMessage(std::current_exception());
    }
    app::postGuarded(self, [failure, successKey, done](TranscriptionModel& m) {
      if (failure) {
        m.notifyText(*failure, true);
      } else if (!successKey.empty()) {
        // An empty success key makes a successful save silent; a failure is still shown.
        m.notify(successKey, false);
      }
      // Runs before workFinished, so whoever reacts to that signal finds the caller's own
      // completion already handled.
      if (done) done(!failure);
      Q_EMIT m.workFinished();
    });
  });
}

void TranscriptionModel::saveEdits(const QString& text, bool minutes) {
  const recording::TranscriptRecord* record = selectedRecord();
  if (record == nullptr) {
    // Answered even without a selection, so that a view waiting for editSaved is not left hanging.
    Q_EMIT editSaved(false);
    return;
  }
  RecordFields fields{{"id", record->id}};
  if (minutes) {
    fields["vergadernotulen"] = text.toStdString();
  } else {
    fields["text"] = text.toStdString();
    // Editing the text of a running recording must not end it, so "recording" stays; any other
    // status, such as "exported", becomes "completed". Saving minutes leaves the status alone.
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
  // The clipboard is read back, because setText reports no failure itself.
  notify(clipboard->text() == text ? "FEATURES.TRANSCRIPTIE.COPIED_TO_CLIPBOARD" : "FEATURES.TRANSCRIPTIE.COPY_ERROR",
         clipboard->text() != text);
}

void TranscriptionModel::clearTranscript() {
  const recording::TranscriptRecord* record = selectedRecord();
  if (record == nullptr || isBusy()) return;
  // Only the text is sent as empty; minutes, title and status are not among the fields.
  upsertSelected(RecordFields{{"id", record->id}, {"text", ""}}, "FEATURES.TRANSCRIPTIE.CLEARED");
}

void TranscriptionModel::renameTranscript(const QString& id, const QString& title) {
  const QString clean = title.trimmed();
  // The limit counts visible characters after trimming: 120 pass, 121 are refused without a
  // notice.
  if (id.isEmpty() || clean.isEmpty() || graphemeCount(clean) > 120) return;
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, id = id.toStdString(), clean = clean.toStdString()](std::stop_token) {
    bool ok = true;
    try {
      cloud->upsertTranscript(id, RecordFields{{"id", id}, {"title", clean}});
    } catch (const std::exception&) {
      ok = false;
    }
    app::postGuarded(self, [ok](TranscriptionModel& m) {
      m.notify(ok ? "FEATURES.TRANSCRIPTIE.HISTORY_TITLE_UPDATED" : "FEATURES.TRANSCRIPTIE.HISTORY_TITLE_UPDATE_ERROR",
               !ok);
      Q_EMIT m.workFinished();
    });
  });
}

bool TranscriptionModel::mayDelete(const QString& qid) const {
  const std::string id = qid.toStdString();
  // When no recording is active, activeRecordingID_ is unset and differs from every id.
  return !id.empty() && !isBusy() && activeRecordingID_ != id && !isTranscribing(id);
}

void TranscriptionModel::deleteTranscript(const QString& qid) {
  const std::string id = qid.toStdString();
  if (id.empty() || (activeRecordingID_ && *activeRecordingID_ == id)) return;
  // The run of its recording writes the transcript when it ends: deleted
  // now, it would come back then.
  if (isTranscribing(id)) {
    notify("FEATURES.TRANSCRIPTIE.DELETE_WHILE_TRANSCRIBING", true);
    return;
  }
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, id](std::stop_token) {
    bool ok = true;
    try {
      cloud->deleteTranscript(id);
    } catch (const std::exception&) {
      ok = false;
    }
    app::postGuarded(self, [ok, id](TranscriptionModel& m) {
      // The selection is compared when the job ends, so another transcript chosen in the meantime
      // stays selected.
      if (ok && m.selection_ == id) m.setSelection({});
      m.notify(ok ? "FEATURES.TRANSCRIPTIE.DELETED" : "FEATURES.TRANSCRIPTIE.DELETE_ERROR", !ok);
      Q_EMIT m.workFinished();
    });
  });
}

}  // namespace corvane::recording_app
