/*
 * Takes a recording through the cloud side of transcription and converts the documents involved.
 * uploadAudio stores the bytes and then a file record. transcribe needs the id of that record in
 * the recording, starts the backend and waits on the record until text appears. Transcript
 * documents live under the signed-in user's account and share the recording's id, which is how
 * linkAudio finds them. Text generation, prompts, file listing and export use the same backend,
 * gateway and user context. Reading stored documents is tolerant: a field that is absent or of the
 * wrong type mostly falls back to an empty value.
 */
#include "corvane/recording/transcription_backend.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_names.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/recording/audio_import.h"

namespace corvane::recording {

namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;
using foundation::FieldValue;
using foundation::FlamelinkStore;
using foundation::RecordFields;
using Code = RecordingStoreErrorCode;

// Collection of the file records: uploadAudio writes here, and transcribe, both waits, the listing
// and exportText read from it.
constexpr std::string_view kFiles = "bestanden";

// A store is built for each operation, under the default tenant and not the tenant of the context.
FlamelinkStore transcriptStore(backend::Backend& backend, const foundation::SignedInContext& context) {
  return FlamelinkStore(backend, context.uid, std::string(FlamelinkStore::kDefaultTenant));
}

// Blank text gives an empty string. Otherwise both ends are inclusive, hence the + 1: for "  ab "
// begin is 2 and end is 3, so two characters are kept.
std::string trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

// Unlike trimmed, this removes spaces and tabs but leaves line breaks alone.
std::string horizontalTrim(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

std::string audioContentType(std::string_view extension) {
  std::string lower(extension);
  // The argument is taken as unsigned char because tolower is undefined for negative values, which
  // a plain char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Settled before the registry is asked, so the type of the store's own WAV recordings does not
  // depend on the platform.
  if (lower == "wav") return "audio/wav";
  // The platform's type registry names the type; a name it does not know
  // goes up as MPEG audio, which the backend's transcriber reads.
  std::string type = foundation::mimeTypeForExtension(lower);
  return type == "application/octet-stream" ? std::string("audio/mpeg") : type;
}

// Speakers are told apart unless the context is exactly "single_speaker", so an unknown context
// asks for it as well. A missing file id would go out as an empty string; transcribe checks for
// that before it calls.
JSONValue processingRequest(const LocalRecording& recording) {
  return JSONValue::object({
      {"fileId", recording.fileId.value_or("")},
      {"transcriptionContextPrompt", recording.contextPrompt},
      {"transcriptionLanguage", recording.language},
      {"transcriptionDiarization", recording.context != "single_speaker"},
      {"suppressSuccessNotification", true},
      {"transcriptionOnly", false},
  });
}

// Built once, on first use, and returned by reference for the rest of the program. Tools are
// switched off by name, so one missing from this list is simply not mentioned in the request.
const JSONValue& disabledToolSettings() {
  static const JSONValue settings = [] {
    core::JSONObject o;
    for (const char* name :
         {"generate_images", "create_html_document", "fill_document_template", "generate_quiz", "internet_search",
          "search_images", "get_weather", "detect_ai", "wikipedia_search", "google_routes", "google_places",
          "wolfram_alpha", "wikiwijs_search", "slo_search", "vastlegging", "publiceer_nieuws", "app_help_search",
          "openai_web_search", "openai_code_interpreter", "anthropic_web_search", "anthropic_web_fetch",
          "anthropic_code_execution", "google_search", "google_code_execution", "google_url_context",
          "google_maps"}) {
      o.set(name, "disabled");
    }
    return JSONValue(std::move(o));
  }();
  return settings;
}

// The id is the one field an entry cannot do without. Any other field that is absent or of the
// wrong type leaves the default in place, so an incomplete prompt is still usable.
std::optional<TranscriptionPrompt> TranscriptionPrompt::fromValue(const DocumentValue& value) {
  const auto* id = value.member("id");
  if (id == nullptr || id->stringValue() == nullptr) return std::nullopt;
  TranscriptionPrompt p;
  p.id = *id->stringValue();
  if (const auto* v = value.member("name"); v != nullptr && v->stringValue() != nullptr) p.name = *v->stringValue();
  if (const auto* v = value.member("prompt"); v != nullptr && v->stringValue() != nullptr) p.prompt = *v->stringValue();
  if (const auto* v = value.member("isDefault"); v != nullptr) p.isDefault = v->boolValue().value_or(false);
  if (const auto* v = value.member("createdAt"); v != nullptr) {
    if (const auto stamp = v->timestampValue()) p.createdAt = stamp->toTimePoint();
  }
  return p;
}

DocumentValue TranscriptionPrompt::toValue() const {
  DocumentData map{{"id", id}, {"name", name}, {"prompt", prompt}, {"isDefault", isDefault}};
  // An unknown creation time is left out instead of being stored as some made-up date; fromValue
  // leaves the field empty again when the key is missing.
  if (createdAt) map.emplace("createdAt", DocumentValue(backend::Timestamp::fromTimePoint(*createdAt)));
  return DocumentValue(std::move(map));
}

// All or nothing: a single entry that is not a map makes the whole result empty, so callers can
// treat the entries as maps without checking. CloudAudioFile and waitForRawSegments both read an
// empty result as "no transcript yet".
DocumentValue::Array rawSegmentsOf(const DocumentData& data) {
  const auto it = data.find("transcription");
  if (it == data.end()) return {};
  const DocumentValue* segments = it->second.member("rawSegments");
  if (segments == nullptr || segments->arrayValue() == nullptr) return {};
  for (const auto& s : *segments->arrayValue()) {
    if (s.mapValue() == nullptr) return {};
  }
  return *segments->arrayValue();
}

// No value means the file is not to be offered, either because it is hidden or because it is not
// audio or video. Missing texts do not exclude it: the original name falls back to the file name,
// and that to an empty string.
std::optional<CloudAudioFile> CloudAudioFile::fromDocument(std::string id, const DocumentData& data) {
  const auto text = [&](std::string_view key) -> std::optional<std::string> {
    const auto it = data.find(key);
    if (it == data.end() || it->second.stringValue() == nullptr) return std::nullopt;
    return *it->second.stringValue();
  };
  CloudAudioFile f;
  f.id = std::move(id);
  f.file = text("file").value_or("");
  f.name = text("originalFileName").value_or(f.file);
  // Compared with true on purpose: an absent flag or one that is not a boolean leaves the file
  // visible.
  if (const auto it = data.find("hiddenInFileManager"); it != data.end() && it->second.boolValue() == true) {
    return std::nullopt;
  }
  const std::string type = text("contentType").value_or("");
  // The content type decides when it names audio or video, and the extension is a second chance
  // for records with a missing or generic type. "call.MP3" stored as application/octet-stream
  // gives ".MP3", then "mp3", which is then looked up among the supported extensions.
  if (!type.starts_with("audio/") && !type.starts_with("video/")) {
    std::string extension = std::filesystem::path(f.file).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (!isSupportedAudioExtension(extension)) return std::nullopt;
  }
  if (const auto it = data.find("_fl_meta_"); it != data.end()) {
    if (const auto* created = it->second.member("createdDate")) {
      if (const auto stamp = created->timestampValue()) f.date = stamp->toTimePoint();
    }
  }
  f.status = text("status").value_or("");
  f.hasTranscript = !rawSegmentsOf(data).empty();
  return f;
}

// Files without a date go last. Two undated files compare as equal in both directions, which the
// sort requires of its ordering, and being stable it keeps them in their incoming order.
void sortNewestFirst(std::vector<CloudAudioFile>& files) {
  std::stable_sort(files.begin(), files.end(), [](const CloudAudioFile& a, const CloudAudioFile& b) {
    if (!a.date) return false;
    if (!b.date) return true;
    return *a.date > *b.date;
  });
}

// Removes a code fence wrapped around the whole answer, so "```markdown\n# Title\n```" becomes "#
// Title". Fences further inside the text stay.
std::string cleanedImprovement(std::string_view text) {
  std::string s = trimmed(text);
  // A leading fence: "```" with an optional markdown/md/text word, then
  // white space.
  if (s.starts_with("```")) {
    std::size_t at = 3;
    // Eight characters are enough for the longest word, "markdown". The lower-case copy serves the
    // comparison alone; the text itself keeps its case.
    std::string rest = s.substr(3, 8);
    std::transform(rest.begin(), rest.end(), rest.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::string_view word : {"markdown", "text", "md"}) {
      if (rest.starts_with(word)) {
        at += word.size();
        break;
      }
    }
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    s.erase(0, at);
  }
  // Tested apart from the opening fence, so a closing one without a partner goes too. If the text
  // was nothing but "```", the step above has already emptied it and this one does not apply.
  if (s.ends_with("```")) {
    std::size_t end = s.size() - 3;
    while (end > 0 && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
    s.erase(end);
  }
  return trimmed(s);
}

namespace {

bool isPlayableAudioAddress(std::string_view url) {
  std::string scheme;
  for (const char c : url.substr(0, std::min<std::size_t>(url.size(), 8)))
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return (scheme.starts_with("https://") && url.size() > 8) || (scheme.starts_with("http://") && url.size() > 7) ||
         (scheme.starts_with("file:///") && url.size() > 8);
}

}  // namespace

// Does not reject a document: absent or mistyped fields become empty, zero or the type's default,
// so a half-filled transcript can still be shown.
TranscriptRecord TranscriptRecord::fromDocument(std::string id, const DocumentData& data) {
  TranscriptRecord r;
  r.id = std::move(id);
  const auto text = [&](std::string_view key) -> std::string {
    const auto it = data.find(key);
    return it != data.end() && it->second.stringValue() != nullptr ? *it->second.stringValue() : std::string();
  };
  r.userId = text("userId");
  r.title = text("title");
  r.text = text("text");
  r.minutes = text("vergadernotulen");
  if (const auto it = data.find("duration"); it != data.end()) r.duration = it->second.numberValue().value_or(0);
  if (const auto it = data.find("status"); it != data.end() && it->second.stringValue() != nullptr) {
    r.status = *it->second.stringValue();
  }
  const auto deleted = data.find("audioDeleted");
  // Once the audio is marked as deleted, addresses left in the document are ignored and the list
  // stays empty.
  if (deleted == data.end() || deleted->second.boolValue() != true) {
    if (const auto it = data.find("audioUrl"); it != data.end()) {
      // The field comes in two shapes, a list or a single text; linkAudio accepts both too. A list
      // with any entry that is not text is dropped as a whole.
      if (const auto* list = it->second.arrayValue()) {
        bool allText = true;
        for (const auto& v : *list) allText = allText && v.stringValue() != nullptr;
        if (allText) {
          for (const auto& v : *list) r.audioURLs.push_back(*v.stringValue());
        }
      } else if (const auto* one = it->second.stringValue()) {
        r.audioURLs.push_back(*one);
      }
    }
    // Played by the media framework: only the storage's web or file
    // addresses, never another scheme the stored text may name.
    std::erase_if(r.audioURLs, [](const std::string& u) { return !isPlayableAudioAddress(u); });
  }
  if (const auto it = data.find("_fl_meta_"); it != data.end()) {
    if (const auto* created = it->second.member("createdDate")) {
      if (const auto stamp = created->timestampValue()) r.date = stamp->toTimePoint();
    }
  }
  return r;
}

namespace {

// A speaker heading: "**" [minutes ":" two digits " - " minutes ":" two
// digits] [" - "] label "**", with no "*" or line break inside. Read by
// hand: a regular expression here recursed once per character and a long
// line from the backend overflowed the stack.
struct SegmentHeading {
  // start and end are set together or not at all, so a heading with just one time has neither.
  std::optional<double> start;
  std::optional<double> end;
  std::string label;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Minutes ":" two digits at `at`, as seconds; `at` moves past it.
std::optional<double> clockTime(std::string_view s, std::size_t& at) {
  // Works on a copy of the position, so a failed match leaves `at` where it was. For "12:05" the
  // digits stop at k = 2, `at` becomes 5 and the result is 12 * 60 + 5 = 725. Minutes may have any
  // number of digits; a double is used so that a long run cannot overflow an integer.
  std::size_t k = at;
  double minutes = 0;
  while (k < s.size() && isDigit(s[k])) minutes = minutes * 10 + (s[k++] - '0');
  if (k == at || k + 2 >= s.size() || s[k] != ':' || !isDigit(s[k + 1]) || !isDigit(s[k + 2]))
    return std::nullopt;
  at = k + 3;
  return minutes * 60 + (s[k + 1] - '0') * 10 + (s[k + 2] - '0');
}

// For "**00:05 - 01:10 - Anna**" the first time gives 5 seconds and ends at 5, the separator moves
// on to 8, the second time gives 70 and ends at 13, and the next separator leaves the label "Anna"
// from 16.
std::optional<SegmentHeading> segmentHeading(std::string_view line) {
  // At least four characters are needed, or the stars of "**" or "***" would count as both the
  // opening and the closing pair.
  if (line.size() < 4 || !line.starts_with("**") || !line.ends_with("**")) return std::nullopt;
  const std::string_view inner = line.substr(2, line.size() - 4);
  if (inner.find_first_of("*\n") != std::string_view::npos) return std::nullopt;
  SegmentHeading heading;
  std::size_t at = 0;
  if (auto start = clockTime(inner, at); start && inner.substr(at).starts_with(" - ")) {
    at += 3;
    if (auto end = clockTime(inner, at)) {
      heading.start = start;
      heading.end = end;
    } else {
      // A single time is not a range, so reading starts over and the time stays in the label:
      // "**00:05 - Anna**" gives the label "00:05 - Anna".
      at = 0;
    }
  } else {
    at = 0;
  }
  if (inner.substr(at).starts_with(" - ")) at += 3;
  heading.label = std::string(inner.substr(at));
  return heading;
}

}  // namespace

// Splits a transcript into segments, each a heading followed by its lines. No value means the text
// is not in that form: there is something other than blanks before the first heading, a heading
// without usable content, or no heading at all. One such spot rejects the whole text, so no part
// of it gets lost unnoticed.
std::optional<std::vector<TranscriptSegment>> TranscriptRecord::parseSegments(std::string_view text) {
  std::vector<TranscriptSegment> segments;
  std::optional<TranscriptSegment> pending;
  std::vector<std::string> lines;
  // Closes the segment being collected. It runs at each heading and once more after the loop,
  // since the last segment has no heading behind it. Without an open segment it does nothing,
  // which covers the first heading.
  const auto flush = [&] {
    if (!pending) return;
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) joined += '\n';
      joined += lines[i];
    }
    pending->text = trimmed(joined);
    segments.push_back(std::move(*pending));
    pending.reset();
    lines.clear();
  };
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    const std::string line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    const std::optional<SegmentHeading> heading = segmentHeading(line);
    if (!heading) {
      if (!pending) {
        if (!horizontalTrim(line).empty()) return std::nullopt;
      } else {
        lines.push_back(line);
      }
    } else {
      flush();
      TranscriptSegment segment;
      // flush has just stored the segment before this one, so the size is the next free number and
      // ids run 0, 1, 2. Taking it before the flush would give two segments the same id.
      segment.id = static_cast<std::int64_t>(segments.size());
      segment.start = heading->start;
      segment.end = heading->end;
      const std::string& label = heading->label;
      std::string speaker = horizontalTrim(label);
      // A label such as "Segment 3" is a numbered placeholder and not a person, so the speaker
      // stays empty.
      if (!speaker.empty() && !speaker.starts_with("Segment ")) segment.speaker = speaker;
      // A heading counts if it names a speaker or has times; the branch after it lets through a
      // bare "Segment 3". What remains, such as "****" with an empty label, rejects the text.
      if (segment.speaker || segment.start) {
        pending = segment;
      } else if (label.starts_with("Segment ")) {
        pending = segment;
      } else {
        return std::nullopt;
      }
    }
    // The last line has no break after it. Text that ends in a break yields one more empty line,
    // which the trimming in flush removes.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  flush();
  if (segments.empty()) return std::nullopt;
  return segments;
}

TranscriptionBackend::TranscriptionBackend(backend::Backend& backend, foundation::FunctionGateway& gateway,
                                           foundation::SignedInContext context, TranscriptTextOf textOf)
    : backend_(backend), gateway_(gateway), context_(std::move(context)), textOf_(std::move(textOf)) {}

// The path comes from the signed-in user, not from the uid stored in a recording.
std::string TranscriptionBackend::transcriptsSchema() const { return "accounts/" + context_.uid + "/transcripties"; }

// Creates a placeholder with no text and no duration. Its id is the recording's own, so linkAudio
// can later find the same document without a stored reference.
void TranscriptionBackend::createTranscript(const LocalRecording& recording) {
  transcriptStore(backend_, context_)
      .create(transcriptsSchema(), recording.id,
              RecordFields{{"id", recording.id},
                           {"userId", context_.uid},
                           {"title", recording.title},
                           {"text", ""},
                           {"duration", std::int64_t{0}},
                           {"status", "recording"}});
}

void TranscriptionBackend::upsertTranscript(std::string_view id, const RecordFields& fields) {
  transcriptStore(backend_, context_).upsert(transcriptsSchema(), id, fields);
}

// Removes the transcript document and nothing else; the file record and the uploaded audio are not
// touched here.
void TranscriptionBackend::deleteTranscript(std::string_view id) {
  backend_.database().commit(backend::WriteBatch().remove(
      DocumentPath(transcriptsSchema() + "/" + std::string(id))));
}

// Adds an uploaded file's address to the transcript, creating the document first if there is none.
// Repeating the call with the same address writes nothing more, so a retry after a later failure
// does not produce duplicates.
void TranscriptionBackend::linkAudio(const LocalRecording& recording, const std::string& audioURL,
                                     const std::string& contentType) {
  auto store = transcriptStore(backend_, context_);
  const DocumentPath path(transcriptsSchema() + "/" + recording.id);
  const auto snapshot = backend_.database().get(path);
  // No placeholder exists, so the document starts out as completed, with the length rounded to
  // whole seconds: 12.6 becomes 13.
  if (!snapshot.exists()) {
    store.create(transcriptsSchema(), recording.id,
                 RecordFields{{"id", recording.id},
                              {"userId", context_.uid},
                              {"title", recording.title},
                              {"text", ""},
                              {"duration", static_cast<std::int64_t>(std::llround(recording.durationSeconds()))},
                              {"status", "completed"}});
  }
  // Addresses already stored are kept, and a single text is turned into a list of one. For a
  // document just created the list starts empty, because the snapshot was taken before the
  // creation.
  DocumentValue::Array urls;
  if (snapshot.exists()) {
    if (const auto it = snapshot.data->find("audioUrl"); it != snapshot.data->end()) {
      if (const auto* list = it->second.arrayValue()) {
        urls = *list;
      } else if (it->second.stringValue() != nullptr) {
        urls.push_back(it->second);
      }
    }
  }
  if (std::none_of(urls.begin(), urls.end(), [&](const DocumentValue& v) {
        return v.stringValue() != nullptr && *v.stringValue() == audioURL;
      })) {
    urls.push_back(DocumentValue(audioURL));
    store.upsert(transcriptsSchema(), recording.id,
                 RecordFields{{"id", recording.id}, {"audioUrl", DocumentValue(std::move(urls))},
                              {"audioFormat", contentType}});
  }
}

// Stores the object first and the record last, so a failure or a stop in between leaves no record
// that points to missing audio. The returned fileId is what transcribe needs in the recording.
UploadedAudio TranscriptionBackend::uploadAudio(const LocalRecording& recording, core::ByteView bytes,
                                                const std::function<void(double)>& progress, std::stop_token stop,
                                                const std::function<bool()>& stillOwned) {
  UploadedAudio out;
  const std::string extension = recording.importedExtension.value_or("wav");
  // Drawn anew on each call, so a retry gets its own folder and does not write over an earlier
  // object.
  out.fileId = core::randomUuid();
  out.fileName = "transcription_" + recording.id + "_final_full." + extension;
  out.contentType = audioContentType(extension);
  out.storagePath = foundation::userFileStorageFolder(recording.tenant, recording.uid, out.fileId);
  // Joined without a separator, so this relies on the folder text ending in a slash.
  const std::string objectPath = out.storagePath + out.fileName;

  backend::UploadOptions options;
  options.contentType = out.contentType;
  backend_.storage().putBytes(
      objectPath, bytes, options,
      [&](std::int64_t done, std::optional<std::int64_t> total) {
        // With an unknown or zero total, 0 is reported instead of dividing; 5 of 20 bytes gives
        // 0.25.
        if (progress) progress(total && *total > 0 ? static_cast<double>(done) / static_cast<double>(*total) : 0.0);
      },
      stop);
  out.audioUrl = backend_.storage().downloadUrl(objectPath, stop);
  // Another user or tenant signed in meanwhile: no file record in their
  // name (the object stays, as after any failed attempt).
  if (stillOwned && !stillOwned()) throwStoreError(Code::invalid, "the recording's owner is no longer signed in");

  foundation::CloudFileStore files(backend_, gateway_, context_);
  // Comes before the record is written, since the record's folderId refers to the user's folder.
  files.ensureFolders(stop);
  FlamelinkStore retention(backend_, context_);
  const auto expiry = retention.retentionExpiry(kFiles, stop);
  // listCloudAudioFiles searches by the creator inside _fl_meta_ and by type "files", so without
  // these two fields the upload would not be listed. createdDate is filled in by the server, which
  // makes sorting by date independent of this device's clock. Without a retention period vervaltOp
  // is stored as null.
  DocumentData record{
      {"id", out.fileId},
      {"file", out.fileName},
      {"originalFileName", recording.importedName.value_or(out.fileName)},
      {"contentType", out.contentType},
      {"type", "files"},
      {"isGegenereerd", false},
      {"hiddenInFileManager", false},
      {"transcriptionId", recording.id},
      {"status", "afgerond"},
      {"wachtOpVerwerking", true},
      {"storagePath", out.storagePath},
      {"tenant", recording.tenant},
      {"ownerUid", recording.uid},
      {"visibility", "owner"},
      {"isOpenbaar", false},
      {"folderId", DocumentValue(backend::DocumentReference{std::string(backend::kDefaultDatabase),
                                                            "folders/" + recording.uid})},
      {"_fl_meta_", DocumentValue(DocumentData{{"createdBy", recording.uid},
                                               {"createdDate", DocumentValue::serverTimestamp()},
                                               {"docId", out.fileId},
                                               {"locale", recording.tenant}})},
      {"vervaltOp", expiry ? DocumentValue(*expiry) : DocumentValue(nullptr)},
  };
  backend_.database().commit(
      backend::WriteBatch().set(DocumentPath(std::string(kFiles) + "/" + out.fileId), std::move(record)), stop);
  return out;
}

// Blocks the calling thread until the file record yields text, reports a failure, the stop is
// requested or the time is up. The listener's callbacks fill `text` or `failure` under the mutex
// and wake the waiting thread. The two flags choose which record states count as failures.
std::string TranscriptionBackend::waitForTranscript(std::string_view fileId, bool rejectEmpty, bool ignoreErrorStatus,
                                                    std::stop_token stop, std::chrono::milliseconds wait) {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> text;
  std::exception_ptr failure;
  // Called with the mutex held. Text is looked for first, so a record that has text succeeds
  // whatever its status says. A record that matches none of the cases changes nothing, and the
  // wait goes on.
  const auto decide = [&](const DocumentData& data) {
    const JSONValue json = DocumentValue(data).toJSON();
    if (auto found = textOf_ ? textOf_(json) : std::nullopt) {
      text = std::move(found);
      return;
    }
    const auto status = json.string("status");
    if (!ignoreErrorStatus && status == std::optional<std::string>("error")) {
      failure = std::make_exception_ptr(RecordingStoreError(Code::corrupt, "the transcription failed"));
    } else if (rejectEmpty && status == std::optional<std::string>("afgerond") && json.member("transcription")) {
      failure = std::make_exception_ptr(RecordingStoreError(Code::empty, "the transcription holds no text"));
    }
  };
  auto registration = backend_.database().listenDocument(
      DocumentPath(std::string(kFiles) + "/" + std::string(fileId)),
      [&](const backend::DocumentSnapshot& snapshot) {
        std::lock_guard lock(mutex);
        // The first outcome stands; later snapshots must not replace it while the waiting thread
        // is on its way out.
        if (text || failure) return;
        // A record that does not exist yet is treated as an empty one, so the wait continues until
        // it appears.
        decide(snapshot.exists() ? *snapshot.data : DocumentData{});
        if (text || failure) changed.notify_all();
      },
      [&](const backend::BackendError& error) {
        std::lock_guard lock(mutex);
        if (!text && !failure) failure = std::make_exception_ptr(error);
        changed.notify_all();
      });
  // If the stop was already requested, this callback runs at once inside the constructor and takes
  // the mutex, so it must be created before this thread locks it. Taking the mutex also keeps the
  // wake-up from slipping in between the condition's check and the sleep.
  std::stop_callback onStop(stop, [&] {
    std::lock_guard lock(mutex);
    changed.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    // The condition is checked before sleeping and after each wake-up, so an outcome that arrived
    // during setup returns at once and a spurious wake-up does no harm.
    changed.wait_for(lock, wait, [&] { return text || failure || stop.stop_requested(); });
  }
  // Called with the mutex released, because a callback still running may need it to finish.
  registration.remove();
  std::lock_guard lock(mutex);
  // The order settles ties: text that arrived beats a failure, a stop and the time limit.
  if (text) return *text;
  if (failure) std::rethrow_exception(failure);
  if (stop.stop_requested()) throw backend::FunctionsError(backend::FunctionsErrorCode::cancelled, "cancelled");
  throw backend::FunctionsError(backend::FunctionsErrorCode::deadlineExceeded, "no transcript in time");
}

// Returns the text of an uploaded recording. If the record already holds text, no new processing
// is started, so calling again after a break is cheap. Otherwise the backend is asked to process
// the file, and the text is taken from the record, not from the reply of the call.
std::string TranscriptionBackend::transcribe(const LocalRecording& recording, std::stop_token stop,
                                             std::chrono::milliseconds wait) {
  if (!recording.fileId) throwStoreError(Code::invalid, "the recording is not uploaded");
  const DocumentPath path(std::string(kFiles) + "/" + *recording.fileId);
  try {
    const auto snapshot = backend_.database().get(path, backend::Source::defaultSource, stop);
    if (snapshot.exists() && textOf_) {
      if (auto text = textOf_(DocumentValue(*snapshot.data).toJSON())) return *text;
    }
  } catch (const backend::BackendError&) {
    // An unreadable record counts as an empty one.
  }
  bool tolerated = false;
  try {
    foundation::BackendCallable(gateway_, std::string(kProcessFunction), kProcessTimeout)
        .call(processingRequest(recording), stop);
  } catch (const backend::FunctionsError& e) {
    using C = backend::FunctionsErrorCode;
    // These three codes say that the answer did not arrive, not that the work failed, so waiting
    // on the record can still succeed. Other codes are final. After a stop by the user the wait
    // below sees the request and throws cancelled.
    if (e.code() != C::cancelled && e.code() != C::deadlineExceeded && e.code() != C::unavailable) throw;
    tolerated = true;  // the backend may still be working on it
  }
  // After a normal reply a finished record without text really is empty and is reported as such.
  // After a tolerated error the record may not be final yet, so the same state is waited out.
  return waitForTranscript(*recording.fileId, !tolerated, false, stop, wait);
}

// Streams an answer: onDelta gets the pieces as they arrive, and the return value is the complete
// text from the final result. The same key serves as message id and chat id, and the request asks
// for the conversation not to be saved.
std::string TranscriptionBackend::generate(std::string_view requestKey, std::string_view model,
                                           std::string_view prompt, std::string_view systemPrompt,
                                           std::string_view language,
                                           const std::function<void(const std::string&)>& onDelta,
                                           std::stop_token stop) {
  const JSONValue request = JSONValue::object({
      {"chatberichtId", std::string(requestKey)},
      {"chatId", std::string(requestKey)},
      {"modelIdentifier", std::string(model)},
      {"prompt", std::string(prompt)},
      {"systeemPrompt", std::string(systemPrompt)},
      {"locale", context_.tenant.tenant},
      {"language", std::string(language)},
      {"toolSettings", disabledToolSettings()},
      {"env", "production"},
      {"updateChat", false},
      {"saveConversation", false},
  });
  // The time limit is held in seconds and converted to milliseconds here.
  const JSONValue result = gateway_.functions().stream(
      std::string(kGenerateFunction), request,
      [&](const JSONValue& message) {
        const auto type = message.string("type");
        // Messages without a type are skipped, and with no callback the stream is read just for
        // its final result.
        if (!type || !onDelta) return;
        if (*type == "token" || *type == "text_chunk") {
          if (const auto content = message.string("content")) onDelta(*content);
        } else if (*type == "retract") {
          // A withdrawal travels through the same callback as the text, so the receiver has to
          // compare with kRetraction before it appends anything.
          onDelta(std::string(kRetraction));
        }
      },
      backend::CallOptions{std::chrono::milliseconds(static_cast<std::int64_t>(kGenerateTimeout * 1000))}, stop);
  // A missing flag and a false one are separate failures; for the latter the backend's own message
  // is passed on when there is one.
  const auto success = result.flag("success");
  if (!success) throw backend::FunctionsError(backend::FunctionsErrorCode::internal, "the generation gave no result");
  if (!*success) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::internal,
                                  result.string("message").value_or("the generation failed"));
  }
  // Success without a response gives an empty string, not an error, so the caller has to decide
  // what an empty answer means.
  const JSONValue* data = result.member("data");
  return data != nullptr ? data->string("response").value_or("") : std::string();
}

void TranscriptionBackend::createTranscriptDocument(std::string_view id, const RecordFields& fields) {
  transcriptStore(backend_, context_).create(transcriptsSchema(), id, fields);
}

// Does not throw when the account cannot be read: the result then looks the same as for an account
// that does not exist, with `exists` false. Callers cannot tell the two apart.
StoredPrompts TranscriptionBackend::readPrompts(std::stop_token stop) {
  StoredPrompts out;
  std::optional<backend::DocumentSnapshot> snapshot;
  try {
    snapshot = backend_.database().get(DocumentPath("accounts/" + context_.uid), backend::Source::defaultSource, stop);
  } catch (const std::exception&) {
    return out;
  }
  if (!snapshot->exists()) return out;
  out.exists = true;
  const DocumentData& data = *snapshot->data;
  if (const auto it = data.find("transcriptionPrompts"); it != data.end()) {
    // Set as soon as the field is there, even if it is empty, so a user who deleted the last
    // prompt differs from one who never had a list.
    out.hasPromptList = true;
    if (const auto* list = it->second.arrayValue()) {
      for (const auto& v : *list) {
        if (v.mapValue() == nullptr) continue;
        // Entries without an id are left out and do not fail the rest of the list.
        if (auto p = TranscriptionPrompt::fromValue(v)) out.prompts.push_back(std::move(*p));
      }
    }
  }
  if (const auto it = data.find("selectedPromptId"); it != data.end() && it->second.stringValue() != nullptr) {
    out.selectedId = *it->second.stringValue();
  }
  if (const auto it = data.find("vergadernotulenSystemPrompt"); it != data.end() && it->second.stringValue() != nullptr) {
    out.legacyPrompt = *it->second.stringValue();
  }
  return out;
}

// Default prompts are not stored, so a list of defaults alone is written as an empty one;
// readPrompts then still reports that a list exists. The system prompt goes to the field that
// readPrompts returns as legacyPrompt.
void TranscriptionBackend::writePrompts(const std::vector<TranscriptionPrompt>& prompts, std::string_view selectedId,
                                        std::string_view systemPrompt) {
  DocumentValue::Array stored;
  for (const auto& p : prompts) {
    if (!p.isDefault) stored.push_back(p.toValue());
  }
  transcriptStore(backend_, context_)
      .upsert("accounts", context_.uid,
              RecordFields{{"id", context_.uid},
                           {"transcriptionPrompts", DocumentValue(std::move(stored))},
                           {"selectedPromptId", std::string(selectedId)},
                           {"vergadernotulenSystemPrompt", std::string(systemPrompt)}});
}

// Lists the signed-in user's audio and video files, newest first. The query narrows by creator and
// type; hidden files and other formats are dropped by CloudAudioFile. A failed or stopped query
// gives an empty list, the same as having no files.
std::vector<CloudAudioFile> TranscriptionBackend::listCloudAudioFiles(std::stop_token stop) {
  std::vector<CloudAudioFile> files;
  try {
    const auto snapshot = backend_.database().query(
        backend::Query(backend::CollectionPath(std::string(kFiles)))
            .whereEqualTo(backend::FieldPath("_fl_meta_.createdBy"), DocumentValue(context_.uid))
            .whereEqualTo(backend::FieldPath("type"), DocumentValue("files")),
        backend::Source::defaultSource, stop);
    for (const auto& document : snapshot.documents) {
      if (!document.exists()) continue;
      if (auto f = CloudAudioFile::fromDocument(document.id(), *document.data)) files.push_back(std::move(*f));
    }
  } catch (const std::exception&) {
    return {};
  }
  sortNewestFirst(files);
  return files;
}

// An absent record and a failed read both give an empty map, so the result alone does not prove
// that the record is gone.
DocumentData TranscriptionBackend::readFileRecord(std::string_view fileId, std::stop_token stop) {
  try {
    const auto snapshot = backend_.database().get(DocumentPath(std::string(kFiles) + "/" + std::string(fileId)),
                                                  backend::Source::defaultSource, stop);
    return snapshot.exists() ? *snapshot.data : DocumentData{};
  } catch (const std::exception&) {
    return {};
  }
}

// Waits in the same way as waitForTranscript, but for the segments and without throwing for the
// outcome: a time-out, a stop and a listener error all give false.
bool TranscriptionBackend::waitForRawSegments(std::string_view fileId, std::stop_token stop,
                                              std::chrono::milliseconds wait) {
  std::mutex mutex;
  std::condition_variable changed;
  bool found = false;
  bool ended = false;
  auto registration = backend_.database().listenDocument(
      DocumentPath(std::string(kFiles) + "/" + std::string(fileId)),
      [&](const backend::DocumentSnapshot& snapshot) {
        std::lock_guard lock(mutex);
        if (found || ended) return;
        if (!rawSegmentsOf(snapshot.exists() ? *snapshot.data : DocumentData{}).empty()) {
          found = true;
          changed.notify_all();
        }
      },
      [&](const backend::BackendError&) {
        std::lock_guard lock(mutex);
        // The listener has failed and no more snapshots are expected, so the wait ends early
        // instead of using up its time.
        ended = true;
        changed.notify_all();
      });
  // Must be created before this thread takes the mutex, since it may run right away if the stop
  // came first.
  std::stop_callback onStop(stop, [&] {
    std::lock_guard lock(mutex);
    changed.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, wait, [&] { return found || ended || stop.stop_requested(); });
  }
  registration.remove();
  std::lock_guard lock(mutex);
  return found;
}

// Has the backend make the document, looks up its record to learn where it is stored, and
// downloads it to the destination. A file already there is replaced once the download is complete.
void TranscriptionBackend::exportText(const std::string& content, std::string_view format, bool includeHeaders,
                                      std::string_view schoolId, const std::filesystem::path& destination,
                                      std::stop_token stop) {
  const JSONValue reply =
      foundation::BackendCallable(gateway_, std::string(kExportFunction), kExportTimeout)
          .call(JSONValue::object({{"response", content},
                                   {"exportNaar", std::string(format)},
                                   {"locale", context_.tenant.tenant},
                                   {"schoolId", std::string(schoolId)},
                                   {"includeHeaders", includeHeaders}}),
                stop);
  const auto fileId = reply.string("fileId");
  if (!fileId) throwStoreError(Code::corrupt, "the export gave no file");
  const auto snapshot = backend_.database().get(DocumentPath(std::string(kFiles) + "/" + *fileId),
                                                backend::Source::defaultSource, stop);
  const DocumentData data = snapshot.exists() ? *snapshot.data : DocumentData{};
  const auto name = data.find("name");
  const auto folder = data.find("storagePath");
  // Both parts are needed for the object's path. An absent record was turned into an empty map
  // above and ends up here too.
  if (name == data.end() || folder == data.end() || name->second.stringValue() == nullptr ||
      folder->second.stringValue() == nullptr) {
    throwStoreError(Code::corrupt, "the exported file has no name or place");
  }
  std::string storagePath = *folder->second.stringValue();
  // The stored folder may or may not end in a slash: "a/b" and "a/b/" both lead to "a/b/x.pdf".
  if (!storagePath.ends_with('/')) storagePath += '/';
  storagePath += *name->second.stringValue();
  // The path was put together from document fields, so it is checked before storage is asked for
  // it.
  backend::validateObjectPath(storagePath);
  // Down beside the destination under a hidden part name, renamed over it
  // only when whole: the clear document never passes through the shared
  // temporary folder, and a failed download leaves the file there as it was.
  const std::filesystem::path partial =
      destination.parent_path() / ("." + destination.filename().string() + "." + core::randomUuid() + ".part");
  try {
    backend_.storage().downloadToFile(storagePath, partial, {}, stop);
    // The part file sits in the destination's own folder, which keeps the rename within one file
    // system, and its random name keeps two exports to the same destination apart.
    std::filesystem::rename(partial, destination);
  } catch (...) {
    // The overload with an error code does not throw, so a failed clean-up cannot replace the
    // original error that is passed on below.
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw;
  }
}

}  // namespace corvane::recording
