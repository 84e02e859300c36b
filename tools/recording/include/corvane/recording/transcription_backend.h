#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/backend/backend.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/record_fields.h"
#include "corvane/foundation/signed_in_context.h"
#include "corvane/recording/local_recording_store.h"

namespace corvane::recording {

// The callables and their time-outs in seconds.
inline constexpr std::string_view kProcessFunction = "verwerkBestand";
inline constexpr double kProcessTimeout = 600;
inline constexpr std::string_view kGenerateFunction = "generateAIResponse";
inline constexpr double kGenerateTimeout = 600;
inline constexpr std::string_view kExportFunction = "exporteerResponse";
inline constexpr double kExportTimeout = 240;
inline constexpr auto kTranscriptWait = std::chrono::seconds(2100);

// The retraction marker a delta callback receives.
inline constexpr std::string_view kRetraction{"\0", 1};

// The file record text of a finished transcription (status "afgerond"
// with text), or none; the composer's rule, given by the app.
using TranscriptTextOf = std::function<std::optional<std::string>(const core::JSONValue& record)>;

// Where one recording's audio went in the cloud.
struct UploadedAudio {
  std::string fileId;
  std::string storagePath;  // the folder, ending in '/'
  std::string fileName;     // the object name
  std::string audioUrl;
  std::string contentType;
};

// One turn of a transcript in its speaker-heading form
// ("**0:05 - 1:12 - Speaker A**" followed by the words).
struct TranscriptSegment {
  std::int64_t id = 0;
  std::optional<double> start;
  std::optional<double> end;
  std::optional<std::string> speaker;
  std::string text;
  friend bool operator==(const TranscriptSegment&, const TranscriptSegment&) = default;
};

// A saved transcript ("accounts/<uid>/transcripties/<id>").
struct TranscriptRecord {
  std::string id;
  std::string userId;
  std::string title;
  std::string text;
  std::string minutes;
  double duration = 0;
  std::string status = "completed";
  std::vector<std::string> audioURLs;
  std::optional<std::chrono::system_clock::time_point> date;

  static TranscriptRecord fromDocument(std::string id, const backend::DocumentData& data);
  // The turns of a transcript in the speaker-heading form; none otherwise.
  static std::optional<std::vector<TranscriptSegment>> parseSegments(std::string_view text);
  friend bool operator==(const TranscriptRecord&, const TranscriptRecord&) = default;
};

// The ids of the two minutes prompts every user has.
inline constexpr std::string_view kStandardPromptId = "default_standard_meeting";
inline constexpr std::string_view kSpeakerPromptId = "default_speaker_recognition";

// A minutes prompt: a built-in one (isDefault) or one of the user's own,
// kept in the account document under "transcriptionPrompts".
struct TranscriptionPrompt {
  std::string id;
  std::string name;
  std::string prompt;
  bool isDefault = false;
  std::optional<std::chrono::system_clock::time_point> createdAt;

  // None for a map without a text "id".
  static std::optional<TranscriptionPrompt> fromValue(const backend::DocumentValue& value);
  backend::DocumentValue toValue() const;
  friend bool operator==(const TranscriptionPrompt&, const TranscriptionPrompt&) = default;
};

// What the account document holds of the minutes prompts.
struct StoredPrompts {
  bool exists = false;
  bool hasPromptList = false;  // the key "transcriptionPrompts" is there at all
  std::vector<TranscriptionPrompt> prompts;  // decoded, built-in ones included
  std::optional<std::string> selectedId;
  std::string legacyPrompt;  // "vergadernotulenSystemPrompt"
};

// An audio or video file of the user's file library that the backend can
// transcribe (a record of "bestanden").
struct CloudAudioFile {
  std::string id;
  std::string name;
  std::string file;
  std::optional<std::chrono::system_clock::time_point> date;
  std::string status;
  bool hasTranscript = false;

  // None for a hidden file or one that is not audio or video.
  static std::optional<CloudAudioFile> fromDocument(std::string id, const backend::DocumentData& data);
  friend bool operator==(const CloudAudioFile&, const CloudAudioFile&) = default;
};

// Newest first, undated files last, equal dates in their order.
void sortNewestFirst(std::vector<CloudAudioFile>& files);

// The raw segments of a file record's "transcription", when it is a map
// holding a list of maps; empty otherwise.
backend::DocumentValue::Array rawSegmentsOf(const backend::DocumentData& data);

// An improved text without the code fence a model may wrap it in.
std::string cleanedImprovement(std::string_view text);

// The backend side of recordings: transcript documents, the upload of a
// recording's audio with its file record, the server's transcription, the
// minutes stream and the export. Blocking: call from a worker thread.
// Backend, storage and callable errors pass unchanged.
class TranscriptionBackend {
 public:
  TranscriptionBackend(backend::Backend& backend, foundation::FunctionGateway& gateway,
                       foundation::SignedInContext context, TranscriptTextOf textOf);

  const foundation::SignedInContext& context() const noexcept { return context_; }
  std::string transcriptsSchema() const;

  // The transcript document of a new recording (status "recording").
  void createTranscript(const LocalRecording& recording);
  // Merges fields into a transcript document (creating it when missing).
  void upsertTranscript(std::string_view id, const foundation::RecordFields& fields);
  void deleteTranscript(std::string_view id);
  // Adds the audio to the transcript document's "audioUrl" list (creating
  // the document when missing).
  void linkAudio(const LocalRecording& recording, const std::string& audioURL, const std::string& contentType);

  // Stores the bytes under the user's files, registers the file record and
  // returns where they went. `progress` receives 0..1. When `stillOwned`
  // says no once the bytes are stored, no file record is written:
  // RecordingStoreError invalid.
  UploadedAudio uploadAudio(const LocalRecording& recording, core::ByteView bytes,
                            const std::function<void(double)>& progress = {}, std::stop_token stop = {},
                            const std::function<bool()>& stillOwned = {});

  // Asks the backend to transcribe the uploaded file and waits for the text
  // in its file record. A first read already holding the text skips the
  // call. Failures throw (RecordingStoreError corrupt for status "error",
  // empty for a finished record without text, the callable's error).
  std::string transcribe(const LocalRecording& recording, std::stop_token stop = {},
                         std::chrono::milliseconds wait = kTranscriptWait);
  // Waits for the file record's text: a listener against the time limit.
  std::string waitForTranscript(std::string_view fileId, bool rejectEmpty, bool ignoreErrorStatus,
                                std::stop_token stop, std::chrono::milliseconds wait);

  // One streamed "generateAIResponse": every text piece (and kRetraction)
  // to `onDelta`, the final response returned.
  std::string generate(std::string_view requestKey, std::string_view model, std::string_view prompt,
                       std::string_view systemPrompt, std::string_view language,
                       const std::function<void(const std::string&)>& onDelta, std::stop_token stop = {});

  // Creates a transcript document with exactly these fields.
  void createTranscriptDocument(std::string_view id, const foundation::RecordFields& fields);

  // The minutes prompts of the account document; an unreadable document
  // counts as a missing one.
  StoredPrompts readPrompts(std::stop_token stop = {});
  // Stores the user's own prompts (built-in ones never), the choice and the
  // text minutes use now.
  void writePrompts(const std::vector<TranscriptionPrompt>& prompts, std::string_view selectedId,
                    std::string_view systemPrompt);

  // The user's audio and video files, newest first; a failed query gives
  // none.
  std::vector<CloudAudioFile> listCloudAudioFiles(std::stop_token stop = {});
  // A file record's data; empty when it is missing or cannot be read.
  backend::DocumentData readFileRecord(std::string_view fileId, std::stop_token stop = {});
  // Waits (at most `wait`) for raw segments in a file record: true when
  // they came, false when the time ran out or the listener stopped.
  bool waitForRawSegments(std::string_view fileId, std::stop_token stop, std::chrono::milliseconds wait);

  // "exporteerResponse" and the produced file downloaded to `destination`
  // (through a hidden part file beside it, renamed over it when whole).
  void exportText(const std::string& content, std::string_view format, bool includeHeaders,
                  std::string_view schoolId, const std::filesystem::path& destination, std::stop_token stop = {});

 private:
  backend::Backend& backend_;
  foundation::FunctionGateway& gateway_;
  foundation::SignedInContext context_;
  TranscriptTextOf textOf_;
};

// The request of "verwerkBestand" for a recording.
core::JSONValue processingRequest(const LocalRecording& recording);
// "audio/wav" for wav (any letter case), else the type the platform's type
// registry gives the extension, else "audio/mpeg".
std::string audioContentType(std::string_view extension);
// The 26 tools a transcript generation runs without.
const core::JSONValue& disabledToolSettings();

}  // namespace corvane::recording
