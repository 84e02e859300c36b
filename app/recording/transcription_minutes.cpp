// The minutes of the transcription model and what a model writes for it:
// minutes streamed from the chosen model, the AI improvement of a
// transcript or its minutes, and the minutes prompts (the built-in ones in
// the interface language, the user's own, the choice, the old single prompt
// taken over).
#include "recording/transcription_model.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

#include "corvane/core/uuid.h"
#include "corvane/foundation/file_failure.h"
#include "recording/transcription_shared.h"
#include "ui/background_jobs.h"

namespace corvane::recording_app {

namespace {

using foundation::RecordFields;

// The fixed instruction of a minutes revision (sent to the model, so in
// English).
constexpr std::string_view kReviseMinutesPrompt =
    "Revise the supplied meeting minutes according to the user instruction. Preserve facts, decisions, action "
    "owners and deadlines. Do not invent missing facts. Return only the revised minutes in their original "
    "language and Markdown format.";

}  // namespace

// Empty when no chooser is supplied; generateMinutes and improve refuse an empty model with a
// notice.
QString TranscriptionModel::chosenModel() const {
  return services_.chosenModel ? QString::fromStdString(services_.chosenModel()) : QString();
}

// Streams minutes for the selected transcript and stores them when the stream is complete. The
// partial text lives in streamedMinutes_ only while the job runs; the stored minutes come from the
// job's own buffer.
void TranscriptionModel::generateMinutes(const QString& model) {
  const recording::TranscriptRecord* selected = selectedRecord();
  if (selected == nullptr || isBusy()) return;
  // A copy, because a new snapshot may replace transcripts_ while the model is writing, which
  // would leave the pointer dangling.
  const recording::TranscriptRecord record = *selected;
  // The refusals come before any state is set, so returning here leaves nothing to undo.
  if (trimmed(record.text).empty()) return notify("FEATURES.TRANSCRIPTIE.NO_CONTENT_TO_EXPORT", false);
  if (model.isEmpty()) return notify("FEATURES.TRANSCRIPTIE.NO_MODEL_SELECTED", true);
  // From here isBusy() is true, which keeps a second generation, an improvement or an import from
  // starting. The last posted lambda clears it, whether the job succeeds or fails.
  generatingMinutes_ = true;
  streamedMinutes_.clear();
  Q_EMIT stateChanged();
  Q_EMIT minutesChanged();
  setTab(QStringLiteral("minutes"));
  const std::string prompt = lookup("FEATURES.TRANSCRIPTIE.TRANSCRIPTION") + ":\n\n" + record.text;
  // Resolved before the job starts: choosing another prompt during the run affects the next
  // minutes, not these.
  const std::string systemPrompt = minutesSystemPrompt();
  std::string language = services_.interfaceLanguage ? services_.interfaceLanguage() : "nl";
  // Only these four languages are passed on; any other becomes Dutch, so "es" is sent as "nl".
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
            // A retraction withdraws all that was streamed so far. The pieces "Ab", "cd", a
            // retraction and "X" leave just "X".
            if (delta == recording::kRetraction) {
              streamed.clear();
            } else {
              streamed += delta;
            }
            // The whole text so far is posted, not the piece, so a retraction needs no separate
            // handling in the model: the next value simply replaces the last.
            app::postGuarded(self, [streamed](TranscriptionModel& m) {
              m.streamedMinutes_ = streamed;
              Q_EMIT m.minutesChanged();
            });
          },
          stop);
      // The streamed text is preferred; the returned response serves when nothing but whitespace
      // was streamed. Trimming is only for the test, and the minutes are stored untrimmed.
      const std::string minutes = trimmed(streamed).empty() ? response : streamed;
      if (!trimmed(minutes).empty()) {
        // Only the id and the minutes are sent, so the call does not carry the possibly outdated
        // title or text of the copied record.
        cloud->upsertTranscript(record.id, RecordFields{{"id", record.id}, {"vergadernotulen", minutes}});
        // Reached only after the write returned. An empty answer, a failed generation and a failed
        // write all leave ok false and end in the same error notice.
        ok = true;
      }
    } catch (const std::exception&) {
    }
    app::postGuarded(self, [ok](TranscriptionModel& m) {
      // The partial text is dropped in either case, so a failed run leaves no half-written minutes
      // on display.
      m.streamedMinutes_.clear();
      m.generatingMinutes_ = false;
      m.notify(ok ? "FEATURES.TRANSCRIPTIE.MINUTES_GENERATED" : "FEATURES.TRANSCRIPTIE.MINUTES_ERROR", !ok);
      Q_EMIT m.minutesChanged();
      Q_EMIT m.stateChanged();
      Q_EMIT m.workFinished();
    });
  });
}

// The two built-in prompts come first, then the user's own. The list is made anew on each call, so
// the built-in names and texts follow the language that lookup uses at that moment.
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
  // A chosen id that is not in the catalogue falls back to the text of the standard prompt, so
  // there is still an instruction to send.
  return lookup("FEATURES.TRANSCRIPTIE.MINUTES_SYSTEM_PROMPT");
}

namespace {

QVariantMap promptRow(const recording::TranscriptionPrompt& p) {
  QVariantMap row;
  row["id"] = QString::fromStdString(p.id);
  row["name"] = QString::fromStdString(p.name);
  row["prompt"] = QString::fromStdString(p.prompt);
  row["isDefault"] = p.isDefault;
  // The key is left out for a prompt without a creation time, as the built-in ones are.
  // savePrompts reads a missing key as an invalid date and leaves the time unset again, so the row
  // survives the round trip.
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

// Only the user's own prompts, without the built-in ones that prompts() puts in front.
QVariantList TranscriptionModel::customPrompts() const {
  QVariantList rows;
  for (const auto& p : customPrompts_) rows.append(promptRow(p));
  return rows;
}

// Only hands out an id; the prompt exists once savePrompts receives a row that carries it.
QString TranscriptionModel::newPromptId() const { return QString::fromStdString(core::randomUuid()); }

void TranscriptionModel::loadPrompts() {
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_](std::stop_token stop) {
    recording::StoredPrompts stored = cloud->readPrompts(stop);
    app::postGuarded(self, [stored = std::move(stored)](TranscriptionModel& m) mutable {
      m.applyPrompts(std::move(stored));
    });
  });
}

// Takes over what was read from the backend: the list first, then the choice, which is checked
// against that list. It replaces the local prompts completely.
void TranscriptionModel::applyPrompts(recording::StoredPrompts stored) {
  std::vector<recording::TranscriptionPrompt> own;
  for (auto& p : stored.prompts) {
    // Stored entries marked as default are left out, because promptCatalogue adds the built-in
    // ones itself and they would appear twice.
    if (!p.isDefault) own.push_back(std::move(p));
  }
  customPrompts_ = std::move(own);
  selectedPromptId_ = stored.selectedId.value_or(std::string(recording::kStandardPromptId));
  const auto catalogue = promptCatalogue();
  // The stored choice may name a prompt that is not in the list; it then becomes the standard one.
  // The catalogue must be built after customPrompts_ is set, or each choice of an own prompt would
  // be lost here.
  if (std::none_of(catalogue.begin(), catalogue.end(), [&](const auto& p) { return p.id == selectedPromptId_; })) {
    selectedPromptId_ = std::string(recording::kStandardPromptId);
  }
  Q_EMIT promptsChanged();
  // An account that kept one minutes prompt from before gets it as its
  // own prompt, chosen.
  if (stored.exists && !stored.hasPromptList && !trimmed(stored.legacyPrompt).empty()) {
    recording::TranscriptionPrompt migrated{core::randomUuid(), lookup("FEATURES.TRANSCRIPTIE.NEW_PROMPT_NAME"),
                                            stored.legacyPrompt, false, std::chrono::system_clock::now()};
    // The id is copied before the prompt is moved into the list below.
    const std::string id = migrated.id;
    // Stored without a success notice, since the user did not ask for a save; a failure is still
    // shown.
    storePrompts({std::move(migrated)}, id, false);
  }
}

// Reads rows of the shape promptRow makes, checks them and passes them to storePrompts. The choice
// is stored as given, without a check against the list.
void TranscriptionModel::savePrompts(const QVariantList& prompts, const QString& selectedId, bool showNotice) {
  std::vector<recording::TranscriptionPrompt> list;
  for (const QVariant& v : prompts) {
    const QVariantMap map = v.toMap();
    // A row without an id is skipped silently, as it could not be chosen or found again.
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
  // The check is all or nothing: one incomplete own prompt keeps the entire list from being
  // stored, and the current prompts stay as they are. Built-in rows are exempt, since they are not
  // stored.
  if (std::any_of(list.begin(), list.end(),
                  [&](const auto& p) { return !p.isDefault && (blank(p.name) || blank(p.prompt)); })) {
    notify("FEATURES.TRANSCRIPTIE.PROMPT_INCOMPLETE", true);
    return;
  }
  storePrompts(std::move(list), selectedId.toStdString(), showNotice);
}

// The local state changes and is announced at once; the write to the backend follows in a job. If
// that write fails, the new prompts stay in the model and the user sees the error.
void TranscriptionModel::storePrompts(std::vector<recording::TranscriptionPrompt> prompts, std::string selectedId,
                                      bool showNotice) {
  // Callers may pass the full catalogue back; only the user's own prompts are kept.
  std::erase_if(prompts, [](const auto& p) { return p.isDefault; });
  customPrompts_ = std::move(prompts);
  selectedPromptId_ = std::move(selectedId);
  Q_EMIT promptsChanged();
  QPointer<TranscriptionModel> self(this);
  // The list and the choice are set before this point on purpose: minutesSystemPrompt() reads
  // both, so the text written along belongs to the new choice and not to the previous one.
  jobs_.start([self, cloud = &cloud_, prompts = customPrompts_, id = selectedPromptId_,
               system = minutesSystemPrompt(), showNotice](std::stop_token) {
    std::optional<std::string> failure;
    try {
      cloud->writePrompts(prompts, id, system);
    } catch (const std::exception&) {
      // The message must be made inside the handler, because std::current_exception() is empty
      // once the handler is left.
      failure = foundation::nativeErrorMessage(std::current_exception());
    }
    app::postGuarded(self, [failure, showNotice](TranscriptionModel& m) {
      // showNotice only governs the success message; an error is shown regardless.
      if (failure) {
        m.notifyText(*failure, true);
      } else if (showNotice) {
        m.notify("FEATURES.TRANSCRIPTIE.PROMPTS_SAVED", false);
      }
      Q_EMIT m.workFinished();
    });
  });
}

// Rewrites either the minutes or the transcript text of the selected record by the user's
// instruction. The result replaces the stored text only if something is left after cleaning;
// otherwise the original stays.
void TranscriptionModel::improve(bool minutes, const QString& instruction, const QString& model) {
  const recording::TranscriptRecord* selected = selectedRecord();
  if (selected == nullptr || isBusy()) return;
  // Copied for the same reason as in generateMinutes: the list may be replaced during the run.
  const recording::TranscriptRecord record = *selected;
  const std::string source = trimmed(minutes ? record.minutes : record.text);
  // This also covers a transcript for which no minutes have been made yet.
  if (source.empty()) return notify("FEATURES.TRANSCRIPTIE.NO_CONTENT_TO_EXPORT", false);
  if (model.isEmpty()) return notify("FEATURES.TRANSCRIPTIE.NO_MODEL_SELECTED", true);
  improving_ = true;
  Q_EMIT stateChanged();
  const std::string systemPrompt =
      minutes ? std::string(kReviseMinutesPrompt) : lookup("FEATURES.TRANSCRIPTIE.IMPROVE_TRANSCRIPTION_SYSTEM_PROMPT");
  // The prompt has two labelled parts: the instruction, then after an empty line the source under
  // its own heading. An empty instruction is not refused; its label is then followed by nothing.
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
            // The pieces are gathered as in generateMinutes, with the same meaning of a
            // retraction, but nothing is shown until the end: the old text stays visible while the
            // model writes.
            if (delta == recording::kRetraction) {
              buffer.clear();
            } else {
              buffer += delta;
            }
          },
          stop);
      const std::string cleaned = recording::cleanedImprovement(trimmed(buffer).empty() ? response : buffer);
      // Tested after the cleaning, so an answer that holds nothing usable counts as a failure and
      // does not erase the stored text.
      if (!cleaned.empty()) {
        RecordFields fields{{"id", id}};
        if (minutes) {
          fields["vergadernotulen"] = cleaned;
        } else {
          fields["text"] = cleaned;
          // A rewritten text also sets the status to completed; revised minutes leave the status
          // alone.
          fields["status"] = "completed";
        }
        cloud->upsertTranscript(id, fields);
        ok = true;
      }
    } catch (const std::exception&) {
    }
    app::postGuarded(self, [ok, minutes](TranscriptionModel& m) {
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

}  // namespace corvane::recording_app
