/*
 * Turns backend file records into items for the file manager and works out what a row shows: its
 * name, thumbnail path, search match, status and progress. fromDocument reads a record through
 * small typed readers that give none for a missing or mistyped value, so a default can step in.
 * The status message stays raw in the item and is parsed when statusText needs it. Names pass
 * through cleanFileName and, for stored names, withoutUploadStamp; sorting and searching build on
 * the same displayName. Texts come from the caller's Texts function.
 */
#include "files/cloud_file_item.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "corvane/core/json_value.h"

namespace corvane::files {

namespace {

using backend::DocumentValue;

// Suffixes only: a full key is kPrefix plus one of these. The array size has to match the entries,
// since a spare slot would be an empty name and let the bare prefix pass as a known key.
constexpr std::array<std::string_view, 26> kProcessingKeys = {
    "PROCESSED",          "TRANSCRIPTION_ONLY_PROCESSED", "PUBLIC_FILE_NO_PROCESSING",
    "FILE_TOO_LARGE",     "LEGACY_FORMAT",                "UNSUPPORTED_EXTENSION",
    "OFFICE_TOO_LARGE",   "PAGE_TOO_LARGE",               "PDF_PROTECTED",
    "SLIDE_TOO_LARGE",    "SECTION_TOO_LARGE",            "PROCESSED_WITH_OMISSIONS",
    "PROCESSED_WITH_OMITTED_OBJECTS", "EXTRACTION_FAILED", "TIMED_OUT",
    "EXTRACTION_NOT_CONFIGURED", "NO_TEXT",                "UNKNOWN_ERROR",
    "AUDIO_FORMAT_REJECTED", "AUDIO_UNREADABLE",          "AUDIO_NO_TRACK",
    "AUDIO_LIMIT",        "AUDIO_CONFIGURATION",          "AUDIO_TIMEOUT",
    "AUDIO_TEMPORARY",    "AUDIO_FAILED",
};

// Full old key on the left, full new key on the right. The new key is checked against
// kProcessingKeys after mapping, so its suffix must be listed there too.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kLegacyKeys = {{
    {"TRANSCRIPTION.FILE_PROCESSED", "FILE_PROCESSING.PROCESSED"},
    {"TRANSCRIPTION.PROCESSED_WITH_ASSEMBLYAI", "FILE_PROCESSING.PROCESSED"},
    {"TRANSCRIPTION.TRANSCRIPTION_ONLY_PROCESSED", "FILE_PROCESSING.TRANSCRIPTION_ONLY_PROCESSED"},
    {"TRANSCRIPTION.PUBLIC_FILE_NO_PROCESSING", "FILE_PROCESSING.PUBLIC_FILE_NO_PROCESSING"},
    {"TRANSCRIPTION.UNSUPPORTED_EXTENSION", "FILE_PROCESSING.UNSUPPORTED_EXTENSION"},
    {"TRANSCRIPTION.UNKNOWN_ERROR", "FILE_PROCESSING.UNKNOWN_ERROR"},
}};

constexpr std::string_view kPrefix = "FILE_PROCESSING.";
constexpr std::string_view kUnknownError = "FILE_PROCESSING.UNKNOWN_ERROR";

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// Lower case and without the point, the form lowerExtension returns; contains compares exactly, so
// "JPG" would not be found.
constexpr std::array<std::string_view, 12> kImageExtensions = {"jpg",  "jpeg", "png", "gif",  "bmp",  "webp",
                                                               "heic", "heif", "svg", "tif", "tiff", "avif"};
constexpr std::array<std::string_view, 10> kAudioExtensions = {"mp3", "mp4",  "mpeg", "mpga", "m4a",
                                                               "wav", "webm", "ogg",  "flac", "aac"};

// Changes only A to Z. The bytes of a multi-byte UTF-8 letter stay as they are, so the text stays
// intact and the result does not depend on the locale, but accented capitals are not folded.
std::string asciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

// A text of nothing but blanks comes back empty, which ProcessingMessage::parse and matches both
// test for.
std::string trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// One broken escape refuses the whole text instead of leaving it half decoded; cleanFileName then
// keeps the undecoded form. A "+" is not turned into a blank.
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must still be there: in "a%2" the sign is at 1, and 1 + 2 reaches the size 3, so
    // the text is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int high = hex(text[i + 1]);
    const int low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, the slash.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// The pointer leads into the caller's data, so it must not outlive or be used after a change to
// that map.
const DocumentValue* field(const backend::DocumentData& data, std::string_view key) {
  const auto found = data.find(std::string(key));
  return found == data.end() ? nullptr : &found->second;
}

std::optional<std::string> text(const backend::DocumentData& data, std::string_view key) {
  const DocumentValue* value = field(data, key);
  if (value == nullptr || value->stringValue() == nullptr) return std::nullopt;
  return *value->stringValue();
}

std::optional<bool> flag(const backend::DocumentData& data, std::string_view key) {
  const DocumentValue* value = field(data, key);
  return value == nullptr ? std::nullopt : value->boolValue();
}

// Accepts a number stored as an integer or as a floating value; a fraction is cut towards zero, so
// 2.7 becomes 2.
std::optional<std::int64_t> wholeNumber(const DocumentValue* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto integer = value->integerValue()) return integer;
  if (const auto number = value->numberValue()) {
    // Converting a value outside the range of int64_t is undefined behaviour. The bound of 9.0e18
    // lies just below the largest one, about 9.22e18, and infinities and NaN are turned away
    // first.
    if (!std::isfinite(*number) || std::fabs(*number) > 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(*number);
  }
  return std::nullopt;
}

}  // namespace

std::string lowerExtension(std::string_view name) {
  const auto point = name.rfind('.');
  // No extension for a name without a point, one that only starts with a point (".profile") or one
  // that ends in it ("report.").
  if (point == std::string_view::npos || point == 0 || point + 1 == name.size()) return {};
  // A point before the last slash belongs to a folder: "v1.2/readme" has no extension.
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos && slash > point) return {};
  return asciiLower(name.substr(point + 1));
}

bool isAudioExtension(std::string_view extension) noexcept { return contains(kAudioExtensions, extension); }

std::optional<std::string> normalizedProcessingKey(std::string_view key) {
  std::string_view resolved = key;
  // Compares with the key as it came in, not with the mapped one, so a mapping is applied once and
  // not chained.
  for (const auto& [old, now] : kLegacyKeys) {
    if (old == key) resolved = now;
  }
  if (resolved.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  if (!contains(kProcessingKeys, resolved.substr(kPrefix.size()))) return std::nullopt;
  return std::string(resolved);
}

// Reads two shapes: a JSON object with "key" and "params", or a bare key. None means there was no
// text at all; any other text that yields no known key becomes the unknown error with the trimmed
// text as its detail, so what the backend wrote still reaches the user.
std::optional<ProcessingMessage> ProcessingMessage::parse(const std::optional<std::string>& raw) {
  if (!raw) return std::nullopt;
  const std::string message = trimmed(*raw);
  if (message.empty()) return std::nullopt;
  if (message.front() == '{') {
    const auto json = core::JSONValue::tryParse(message);
    if (json && json->isObject()) {
      const core::JSONValue* key = json->member("key");
      // An object without a known key is not refused here. It falls through to the end, where its
      // JSON text becomes the detail.
      const auto known = key != nullptr && key->stringValue() ? normalizedProcessingKey(*key->stringValue())
                                                              : std::nullopt;
      if (known) {
        ProcessingMessage parsed{*known, {}, std::nullopt};
        if (const core::JSONValue* params = json->member("params"); params != nullptr && params->isObject()) {
          for (const auto& [name, value] : *params->objectValue()) {
            // Parameters are kept as text: strings as they are, booleans as "1" or "0", numbers in
            // their JSON notation. Values of another kind are left out.
            if (const std::string* textValue = value.stringValue()) {
              parsed.params[name] = *textValue;
            } else if (value.isBool()) {
              parsed.params[name] = *value.boolValue() ? "1" : "0";
            } else if (const auto number = value.numberValue()) {
              parsed.params[name] = core::JSONValue(*number).jsonString();
            }
          }
        }
        // "detail" is shown in parentheses after the text, not filled into it, so it leaves the
        // parameters. An empty one is dropped, or the text would end in " ()".
        if (const auto detail = parsed.params.find("detail"); detail != parsed.params.end()) {
          if (!detail->second.empty()) parsed.detail = detail->second;
          parsed.params.erase(detail);
        }
        return parsed;
      }
    }
  }
  if (const auto known = normalizedProcessingKey(message)) return ProcessingMessage{*known, {}, std::nullopt};
  return ProcessingMessage{std::string(kUnknownError), {}, message};
}

std::string ProcessingMessage::text(const Texts& texts) const {
  std::string out = texts(key, params);
  if (detail) out += " (" + *detail + ")";
  return out;
}

std::string processingFailureText(const std::optional<std::string>& statusBericht, const Texts& texts) {
  // Only a missing or blank message takes the default here; an unreadable one already comes out of
  // parse as the unknown error with its detail.
  const auto message =
      ProcessingMessage::parse(statusBericht).value_or(ProcessingMessage{std::string(kUnknownError), {}, std::nullopt});
  return texts("FILE_PROCESSING.FAILED", {}) + " " + message.text(texts);
}

std::string cleanFileName(std::string_view raw) {
  // Cut before decoding, so that an escaped "%3F" or "%23" in the name itself survives as a
  // character. The slashes are looked for after decoding, since a stored path may hold them as
  // "%2F": "media%2Fa%20b.pdf?x=1" gives "a b.pdf".
  const auto cut = raw.find_first_of("?#");
  const std::string_view kept = raw.substr(0, cut);
  const std::string decoded = percentDecoded(kept).value_or(std::string(kept));
  const auto slash = decoded.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? decoded : decoded.substr(slash + 1);
  // When nothing follows the last slash the whole decoded text is kept, so a name does not turn
  // into an empty row.
  return last.empty() ? decoded : last;
}

std::optional<std::string> uploadProblem(std::string_view fileName, std::uint64_t size, const Texts& texts) {
  const std::string extension = lowerExtension(fileName);
  if (extension == "doc" || extension == "ppt") {
    // The modern form is the old one plus "x": "doc" suggests "docx". This comes before the size
    // check, so an old format is refused at any size.
    return texts("FILE_PROCESSING.LEGACY_FORMAT", {{"extension", extension}, {"modern", extension + "x"}});
  }
  // In units of 1048576 bytes, and the limit itself is still allowed: a picture of 20971520 bytes
  // is exactly 20 and passes, one of 26214400 bytes is reported as "25.0" against "20".
  const int limit = contains(kImageExtensions, extension) ? 20 : contains(kAudioExtensions, extension) ? 1024 : 150;
  const double megabytes = static_cast<double>(size) / 1048576.0;
  if (megabytes <= limit) return std::nullopt;
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.1f", megabytes);
  return texts("FILE_PROCESSING.FILE_TOO_LARGE",
               {{"fileName", std::string(fileName)}, {"size", shown}, {"limit", std::to_string(limit)}});
}

std::optional<CloudFileItem> CloudFileItem::fromDocument(const backend::DocumentSnapshot& document) {
  if (!document.exists()) return std::nullopt;
  // The data may only be dereferenced after the exists() check above.
  const backend::DocumentData& data = *document.data;
  CloudFileItem item;
  item.id = document.id();
  item.file = text(data, "file").value_or("");
  item.originalFileName = text(data, "originalFileName");
  const std::string folder = text(data, "storagePath").value_or("");
  // Ends in a slash in every case, because objectPath and thumbnailPath append to it without
  // adding one: "media" becomes "media/".
  item.storagePath = folder.empty() ? "flamelink/media/" : folder.back() == '/' ? folder : folder + "/";
  item.contentType = text(data, "contentType").value_or("");
  item.type = text(data, "type").value_or("files");
  // A record that does not say counts as generated, the same default as in the struct.
  item.isGenerated = flag(data, "isGegenereerd").value_or(true);
  if (const DocumentValue* meta = field(data, "_fl_meta_")) {
    if (const DocumentValue* created = meta->member("createdDate")) item.created = created->timestampValue();
  }
  if (const DocumentValue* expires = field(data, "vervaltOp")) item.expires = expires->timestampValue();
  item.status = text(data, "status").value_or("");
  item.statusBericht = text(data, "statusBericht");
  if (const DocumentValue* work = field(data, "verwerking"); work != nullptr && work->mapValue() != nullptr) {
    if (const DocumentValue* phase = work->member("fase"); phase != nullptr && phase->stringValue() != nullptr) {
      item.phase = *phase->stringValue();
    }
    item.part = wholeNumber(work->member("deel"));
    item.parts = wholeNumber(work->member("van"));
  }
  // Presence alone counts; the value and its type are not looked at.
  item.processingStarted = field(data, "processingStartedAt") != nullptr;
  item.audioDeleted = flag(data, "audioDeleted").value_or(false);
  item.audioCleanupFailed = text(data, "audioCleanup") == std::optional<std::string>("failed");
  item.hidden = flag(data, "hiddenInFileManager").value_or(false);
  item.isPublic = flag(data, "isOpenbaar").value_or(false);
  return item;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is `form` with every '9' a digit.
bool hasForm(std::string_view text, std::string_view form) {
  // Equal lengths keep the index below within both texts.
  if (text.size() != form.size()) return false;
  for (std::size_t k = 0; k < form.size(); ++k)
    if (form[k] == '9' ? !isDigit(text[k]) : text[k] != form[k]) return false;
  return true;
}

// The name without the time stamp an upload put before its extension
// ("_2024-05-01_10-20-30", or "_2024-05-01T10-20-30" with "-<digits>" and
// "Z" optional); the name as it is without one. Read from the extension
// back, in one pass however long the name.
std::string withoutUploadStamp(std::string name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return name;
  // First the dated form, then the stamped form on what is left.
  constexpr std::string_view kDated = "_9999-99-99_99-99-99";
  // In "report_2024-05-01_10-20-30.pdf" the point is at 26 and the stamp takes the 20 characters
  // before it, leaving "report.pdf". Moving dot back by the same 20 keeps it on the point for the
  // second search.
  if (dot >= kDated.size() && hasForm(std::string_view(name).substr(dot - kDated.size(), kDated.size()), kDated)) {
    name.erase(dot - kDated.size(), kDated.size());
    dot -= kDated.size();
  }
  // A view into name, so it is taken after the first erase and not used after the second.
  const std::string_view head = std::string_view(name).substr(0, dot);
  constexpr std::string_view kStamped = "_9999-99-99T99-99-99";
  std::size_t end = head.size();
  if (end > 0 && head[end - 1] == 'Z') --end;
  // With and without the "-<digits>" counter; the fixed part may itself end
  // in what looks like one.
  std::size_t counted = end;
  while (counted > 0 && isDigit(head[counted - 1])) --counted;
  // The shorter end is tried first. For "a_2024-05-01T10-20-30-123Z.pdf" it drops "-123" and the
  // form fits. Without a counter it drops the seconds "-30", the form fails, and the second round
  // with the full end finds the stamp.
  for (const std::size_t stampEnd : {counted < end && counted > 0 && head[counted - 1] == '-' ? counted - 1 : end, end}) {
    if (stampEnd < kStamped.size()) continue;
    const std::size_t start = stampEnd - kStamped.size();
    if (!hasForm(head.substr(start, kStamped.size()), kStamped)) continue;
    // Erases up to the point, which takes the counter and the "Z" along with the stamp.
    name.erase(start, dot - start);
    return name;
  }
  return name;
}

}  // namespace

std::string CloudFileItem::displayName() const {
  // An original name is not searched for a stamp: one that looks like a stamp is part of the
  // user's own name.
  if (originalFileName && !originalFileName->empty()) return cleanFileName(*originalFileName);
  return withoutUploadStamp(cleanFileName(file));
}

std::string CloudFileItem::sortName() const { return asciiLower(displayName()); }

std::string CloudFileItem::thumbnailPath() const {
  // The folder decides here, not the isPublic flag.
  if (storagePath.find("openbaar") != std::string::npos) return storagePath + file;
  return storagePath + "sized/240/" + file;
}

// An empty search matches everything. The words for generated and uploaded files act as filters
// and are tested before any name, so a query containing one returns by origin alone; the generated
// words win when both occur.
bool CloudFileItem::matches(std::string_view search) const {
  const std::string query = asciiLower(trimmed(search));
  if (query.empty()) return true;
  const auto has = [&query](std::string_view word) { return query.find(word) != std::string::npos; };
  if (has("ai") || has("gegenereerd") || has("automatisch")) return isGenerated;
  if (has("geupload") || has("upload") || has("gebruiker")) return !isGenerated;
  return asciiLower(displayName()).find(query) != std::string::npos ||
         asciiLower(file).find(query) != std::string::npos || asciiLower(contentType).find(query) != std::string::npos;
}

bool CloudFileItem::isProcessing() const {
  return status == "verwerken" || status == "hergenereren" || status == "initialiseren";
}

bool CloudFileItem::notReadyForChat() const { return status == "error" || audioCleanupFailed || isProcessing(); }

// The order sets the priority: a failed audio clean-up hides every other state, and removed audio
// hides the outcome of processing. A finished record is silent unless something was omitted, and
// one still being processed gets none here; its progress comes from phaseText.
std::optional<std::pair<std::string, bool>> CloudFileItem::statusText(const Texts& texts) const {
  if (audioCleanupFailed) {
    return std::pair(texts("FILE_PROCESSING.FAILED", {}) + " " + texts("FILE_PROCESSING.AUDIO_CLEANUP_FAILED", {}),
                     true);
  }
  if (audioDeleted) return std::pair(texts("FILE_PROCESSING.AUDIO_REMOVED", {}), false);
  if (status == "afgerond") {
    const auto message = ProcessingMessage::parse(statusBericht);
    if (message && (message->key == "FILE_PROCESSING.PROCESSED_WITH_OMISSIONS" ||
                    message->key == "FILE_PROCESSING.PROCESSED_WITH_OMITTED_OBJECTS")) {
      return std::pair(message->text(texts), false);
    }
    return std::nullopt;
  }
  if (status == "error") return std::pair(processingFailureText(statusBericht, texts), true);
  return std::nullopt;
}

std::optional<std::string> CloudFileItem::phaseText(const Texts& texts) const {
  if (!phase) return std::nullopt;
  constexpr std::array<std::string_view, 4> kPhases = {"downloaden", "extraheren", "samenvatten", "opslaan"};
  // Unknown phases stop here, which keeps made-up keys from the lookup and also lets the
  // conversion below assume plain a to z: "opslaan" becomes "PHASE_OPSLAAN".
  if (!contains(kPhases, *phase)) return std::nullopt;
  std::string upper = *phase;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(c - 'a' + 'A'); });
  const std::string phaseText = texts("FILE_PROCESSING.PHASE_" + upper, {});
  // Needs both numbers and a part of at least 1; otherwise the phase is shown without a count.
  if (part && parts && *parts >= 1) {
    return texts("FILE_PROCESSING.PROGRESS_PART",
                 {{"phase", phaseText}, {"deel", std::to_string(*part)}, {"van", std::to_string(*parts)}});
  }
  return phaseText;
}

}  // namespace corvane::files
