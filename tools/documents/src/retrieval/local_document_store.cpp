/*
 * Keeps extracted documents as sealed JSON records, one file per document, or as plain bytes in a
 * map when the store is memory-only. Saving extracts the text, writes the record and then clears
 * out expired files. Records are read back through load, which answers a foreign scope just like a
 * missing document. Embedding vectors sit next to a record in a second file with the same id,
 * written by StoredVectorCache through the same writeSealed. The mutex guards the map only; on
 * disk, a unique temporary file and a rename keep concurrent writers from mixing their bytes.
 */
#include "corvane/documents/local_document_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include "corvane/core/base64.h"
#include "corvane/core/sha.h"
#include "corvane/core/uuid.h"
#include "corvane/documents/document_extractor.h"
#include "corvane/documents/text_recognition.h"
#include "retrieval/utf16_text.h"

namespace corvane::documents {

using core::JSONValue;

namespace {

core::JSONError decodeError(const std::string& what) {
  return core::JSONError(core::JSONErrorCode::unexpectedCharacter, 0, "stored document: " + what);
}

std::string requiredString(const JSONValue& json, std::string_view key) {
  auto v = json.string(key);
  if (!v) throw decodeError(std::string(key));
  return *v;
}

// A missing list or a single element of the wrong type fails the whole record, and load then
// reports no document. An empty array is valid.
std::vector<std::string> stringList(const JSONValue& json, std::string_view key) {
  const JSONValue* v = json.member(key);
  if (v == nullptr || !v->isArray()) throw decodeError(std::string(key));
  std::vector<std::string> out;
  for (const auto& e : *v->arrayValue()) {
    if (!e.isString()) throw decodeError(std::string(key));
    out.push_back(*e.stringValue());
  }
  return out;
}

std::vector<int> intList(const JSONValue& json, std::string_view key) {
  const JSONValue* v = json.member(key);
  if (v == nullptr || !v->isArray()) throw decodeError(std::string(key));
  std::vector<int> out;
  for (const auto& e : *v->arrayValue()) {
    auto n = e.intValue();
    if (!n) throw decodeError(std::string(key));
    out.push_back(static_cast<int>(*n));
  }
  return out;
}

JSONValue strings(const std::vector<std::string>& list) {
  JSONValue out = JSONValue::array();
  for (const auto& s : list) out.push_back(s);
  return out;
}

JSONValue ints(const std::vector<int>& list) {
  JSONValue out = JSONValue::array();
  for (int n : list) out.push_back(JSONValue(n));
  return out;
}

LocalDocumentError storeError(std::string message, LocalDocumentErrorCode code = LocalDocumentErrorCode::unreadable) {
  return LocalDocumentError(std::move(message), code);
}

// Trims for the test only; the stored value keeps its spaces. Exactly 512 characters still pass.
bool validPart(const std::string& text) {
  return !utf16::trimmed(text).empty() && utf16::characterCount(text) <= 512;
}

// Vectors are filed under 32 hex digits (128 bits) of the text's SHA-256 instead of a chunk id, so
// they are found again for as long as the text is the same. Changing this function makes the
// stored vectors unfindable.
std::string textKey(const std::string& text) { return core::sha256Hex(std::string_view(text)).substr(0, 32); }

bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// JPEG bytes of a picture with its longer side at most `longestSide`; a
// smaller picture keeps its own size. The recognition image is enlarged for
// the recognizer, so it is brought back to the picture's own size here.
std::optional<std::vector<std::uint8_t>> jpegThumbnail(core::ByteView bytes, int longestSide, double quality) {
  const auto size = imagePixelSize(bytes);
  if (!size) return std::nullopt;
  const auto picture = recognitionImage(bytes);
  if (!picture) return std::nullopt;
  // The longer side is never raised: for 800 by 600 pixels and a limit of 1600 it is min(1600,
  // 800) = 800, while 4000 by 3000 is brought down to 1600.
  return jpegData(*picture, std::min(longestSide, std::max(size->first, size->second)), quality);
}

}  // namespace

JSONValue StoredLocalDocument::toJSON() const {
  JSONValue out = JSONValue::object({{"id", id},
                                     {"scope", scope.toJSON()},
                                     {"createdAt", JSONValue(createdAt)},
                                     {"fileName", fileName},
                                     {"mimeType", mimeType},
                                     {"format", std::string(rawValue(format))},
                                     {"text", text},
                                     {"pageCount", JSONValue(pageCount)},
                                     {"warnings", strings(warnings)},
                                     {"ocr", ocr.toJSON()},
                                     {"visionPages", ints(visionPages)},
                                     {"incomplete", incomplete}});
  if (image) out["image"] = *image;
  if (chatId) out["chatId"] = *chatId;
  return out;
}

// Everything toJSON writes unconditionally is required here; only image and chatId may be absent.
// A new required field would make records already on disk unreadable, so an added field should be
// read as optional.
StoredLocalDocument StoredLocalDocument::fromJSON(const JSONValue& json) {
  StoredLocalDocument d;
  d.id = requiredString(json, "id");
  const JSONValue* scope = json.member("scope");
  if (scope == nullptr) throw decodeError("scope");
  d.scope = agent::AccountScope::fromJSON(*scope);
  auto created = json.integer("createdAt");
  if (!created) throw decodeError("createdAt");
  d.createdAt = *created;
  d.fileName = requiredString(json, "fileName");
  d.mimeType = requiredString(json, "mimeType");
  auto format = fromRawValue<LocalDocumentFormat>(requiredString(json, "format"));
  if (!format) throw decodeError("format");
  d.format = *format;
  d.text = requiredString(json, "text");
  auto pages = json.integer("pageCount");
  if (!pages) throw decodeError("pageCount");
  d.pageCount = static_cast<int>(*pages);
  d.warnings = stringList(json, "warnings");
  const JSONValue* ocr = json.member("ocr");
  if (ocr == nullptr) throw decodeError("ocr");
  d.ocr = LocalDocumentOCRInfo::fromJSON(*ocr);
  d.visionPages = intList(json, "visionPages");
  auto incomplete = json.flag("incomplete");
  if (!incomplete) throw decodeError("incomplete");
  d.incomplete = *incomplete;
  d.image = json.string("image");
  d.chatId = json.string("chatId");
  return d;
}

// The values are positional, so their order must follow the struct's declaration. The text is
// reduced to its length in UTF-16 units and the image to a flag.
LocalDocumentSummary LocalDocumentSummary::of(const StoredLocalDocument& r) {
  return {r.id,  r.createdAt, r.fileName, r.mimeType, r.format, r.pageCount, r.warnings, r.ocr, r.visionPages,
          r.incomplete, static_cast<std::int64_t>(utf16::length(r.text)), r.image.has_value()};
}

JSONValue LocalDocumentSummary::toJSON() const {
  return JSONValue::object({{"id", id},
                            {"createdAt", JSONValue(createdAt)},
                            {"fileName", fileName},
                            {"mimeType", mimeType},
                            {"format", std::string(rawValue(format))},
                            {"pageCount", JSONValue(pageCount)},
                            {"warnings", strings(warnings)},
                            {"ocr", ocr.toJSON()},
                            {"visionPages", ints(visionPages)},
                            {"incomplete", incomplete},
                            {"chars", JSONValue(chars)},
                            {"hasImage", hasImage}});
}

LocalDocumentStore::LocalDocumentStore(const std::filesystem::path& baseFolder, core::DataProtection protection,
                                       core::Clock* clock)
    : directory_(baseFolder / "local-documents"),
      protection_(std::move(protection)),
      clock_(clock != nullptr ? *clock : core::Clock::system()) {
  // Opening a store touches no file: expired documents go at the end of the
  // next save.
}

bool LocalDocumentStore::isValidScope(const agent::AccountScope& scope) {
  return validPart(scope.uid) && validPart(scope.locale) && validPart(scope.env);
}

// Ids become file names, so this test must run before a path is built from one: it admits no slash
// and no dot. Upper-case hex digits are refused, and the positions of the dashes are not checked.
bool LocalDocumentStore::isValidId(std::string_view id) {
  return id.size() == 36 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'; });
}

// Nothing is written until the checks and the extraction have succeeded, so an exception from
// either leaves the store as it was.
LocalDocumentSummary LocalDocumentStore::save(const agent::AccountScope& scope, core::ByteView bytes,
                                              const std::string& fileName, const std::optional<std::string>& mimeType,
                                              const std::optional<std::string>& chatId,
                                              LocalDocumentExtractionOptions options) {
  if (!isValidScope(scope)) throw storeError("Invalid scope.");
  std::string name;
  // Path separators and NUL become underscores, so "a/b.pdf" is kept as "a_b.pdf". This name is
  // only a label; the file on disk is named after the id.
  for (char c : fileName) name.push_back(c == '/' || c == '\\' || c == '\0' ? '_' : c);
  name = utf16::prefixCharacters(name, 255);
  if (name.empty()) throw storeError("X-File-Name is required.");
  if (bytes.empty()) throw storeError("Empty file.", LocalDocumentErrorCode::empty);
  options.fileName = name;
  // Clears whatever type the caller put in options, so that only the mimeType argument counts. An
  // empty one is treated as absent.
  options.mimeType = std::nullopt;
  if (mimeType) {
    std::string cut = utf16::prefixCharacters(*mimeType, 200);
    if (!cut.empty()) options.mimeType = std::move(cut);
  }
  // options is passed without a move because its mimeType is needed again for the image test
  // below.
  const LocalDocumentResult result = LocalDocumentExtractor::extractData(bytes, options);

  StoredLocalDocument record;
  record.id = core::randomUuid();
  const auto now = clock_.now();
  record.createdAt = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  if (LocalDocumentExtractor::isImage(name, options.mimeType)) {
    // A picture that cannot be turned into a thumbnail is no reason to fail: the record is saved
    // without an image.
    if (auto jpeg = jpegThumbnail(bytes, 1600, 0.82)) record.image = core::base64Encode(core::ByteView(*jpeg));
  }
  record.scope = scope;
  record.fileName = name;
  record.mimeType = result.mimeType;
  record.format = result.format;
  record.text = result.text;
  record.pageCount = result.pageCount;
  record.warnings = result.warnings;
  record.ocr = result.ocr;
  record.visionPages = result.visionPages;
  record.incomplete = result.incomplete;
  // An empty or overlong chat id is dropped and the document is still saved. deleteAll with a list
  // of chats then does not match it.
  if (chatId && !chatId->empty() && utf16::characterCount(*chatId) <= 512) record.chatId = chatId;

  // The write comes before the purge, so a failed write throws before any old document is deleted.
  writeSealed(core::byteView(record.toJSON().jsonString()), record.id + ".json");
  purgeExpired(clock_.now(), retentionDays);
  return LocalDocumentSummary::of(record);
}

// Missing, unreadable and impossible to unseal all give nullopt, and callers cannot tell them
// apart.
std::optional<core::Bytes> LocalDocumentStore::readBytes(const std::string& fileName) const {
  if (isMemoryOnly()) {
    std::lock_guard guard(mutex_);
    auto found = memory_.find(fileName);
    if (found == memory_.end()) return std::nullopt;
    // Copied while the lock is held, so the caller's bytes are unaffected when another thread
    // replaces or erases the entry.
    return found->second;
  }
  // With O_NOFOLLOW a symbolic link under this name fails to open and counts as missing.
  const int fd = ::open((directory_ / fileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  core::Bytes sealed;
  std::uint8_t buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal may interrupt the call before it has read anything; that is not an error, so it is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    sealed.insert(sealed.end(), buffer, buffer + n);
  }
  ::close(fd);
  try {
    return protection_.open(sealed);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<StoredLocalDocument> LocalDocumentStore::load(const std::string& id,
                                                           const agent::AccountScope& scope) const {
  // The id is checked before it becomes part of a path.
  if (!isValidId(id)) return std::nullopt;
  auto bytes = readBytes(id + ".json");
  if (!bytes) return std::nullopt;
  try {
    auto json = JSONValue::tryParse(core::charView(*bytes));
    if (!json) return std::nullopt;
    StoredLocalDocument record = StoredLocalDocument::fromJSON(*json);
    // Another scope's document gives the same answer as an unknown id, so a caller does not learn
    // that it exists.
    if (!(record.scope == scope)) return std::nullopt;
    return record;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Replaces the file as a whole or throws and leaves the earlier one in place. In memory the bytes
// are kept unsealed, which is why readBytes does not unseal them there.
void LocalDocumentStore::writeSealed(core::ByteView bytes, const std::string& fileName) const {
  if (isMemoryOnly()) {
    std::lock_guard guard(mutex_);
    memory_[fileName] = core::Bytes(bytes.begin(), bytes.end());
    return;
  }
  std::error_code ec;
  // An existing folder is no error. The mode is set on each write, so a folder that was already
  // there also ends up open to its owner alone.
  std::filesystem::create_directories(directory_, ec);
  if (ec) throw std::system_error(ec);
  ::chmod(directory_.c_str(), 0700);
  const core::Bytes sealed = protection_.seal(bytes);
  // A temporary name of this write alone: two writers of one file never
  // share (and tear) a temporary file; the later rename wins whole.
  const std::filesystem::path temporary = directory_ / (fileName + "." + core::randomUuid() + ".tmp");
  // O_EXCL refuses an existing name, so the data goes into a new file, and mode 0600 applies from
  // its creation on.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw storeError("Het document kon niet lokaal worden opgeslagen.");
  std::size_t written = 0;
  bool ok = true;
  // write may take fewer bytes than offered. If 65536 of 100000 bytes are taken, the next round
  // offers the remaining 34464.
  while (written < sealed.size()) {
    const ssize_t n = ::write(fd, sealed.data() + written, sealed.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on an incomplete file.
  ok = ok && ::fsync(fd) == 0;
  // close stands on the left so that it runs even after a failed write; with the operands swapped
  // the descriptor would leak.
  ok = ::close(fd) == 0 && ok;
  // rename swaps the file in one step, so a reader finds either the old content or the new. After
  // a failure only the temporary file is removed.
  if (!ok || ::rename(temporary.c_str(), (directory_ / fileName).c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw storeError("Het document kon niet lokaal worden opgeslagen.");
  }
}

void LocalDocumentStore::removeFiles(const std::string& id) const {
  if (isMemoryOnly()) {
    std::lock_guard guard(mutex_);
    memory_.erase(id + ".json");
    memory_.erase(id + ".vectors");
    return;
  }
  // The error code is ignored because a file may well be absent: a document without stored vectors
  // has no second file.
  std::error_code ec;
  std::filesystem::remove(directory_ / (id + ".json"), ec);
  std::filesystem::remove(directory_ / (id + ".vectors"), ec);
}

// A folder that does not exist yet gives an empty list. Temporary and vector files are included,
// so callers have to filter by suffix.
std::vector<std::string> LocalDocumentStore::fileNames() const {
  std::vector<std::string> names;
  if (isMemoryOnly()) {
    std::lock_guard guard(mutex_);
    for (const auto& [name, bytes] : memory_) names.push_back(name);
    return names;
  }
  std::error_code ec;
  std::filesystem::directory_iterator it(directory_, ec);
  if (ec) return names;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  return names;
}

std::optional<std::pair<LocalDocumentSummary, std::string>> LocalDocumentStore::document(
    const std::string& id, const agent::AccountScope& scope) const {
  if (!isValidScope(scope)) return std::nullopt;
  auto record = load(id, scope);
  if (!record) return std::nullopt;
  return std::make_pair(LocalDocumentSummary::of(*record), record->text);
}

// The scope is inside the sealed record, so each record in the folder is opened to find those that
// match; the cost grows with the whole store. Oldest documents come first.
std::vector<StoredLocalDocument> LocalDocumentStore::list(const agent::AccountScope& scope) const {
  std::vector<StoredLocalDocument> records;
  for (const auto& name : fileNames()) {
    if (!endsWith(name, ".json")) continue;
    const std::string id = name.substr(0, name.size() - 5);
    if (!isValidId(id)) continue;
    if (auto r = load(id, scope)) records.push_back(std::move(*r));
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
  return records;
}

bool LocalDocumentStore::remove(const std::string& id, const agent::AccountScope& scope) {
  // Loading first ties deletion to the scope: an unknown or foreign id removes nothing and returns
  // false.
  if (!load(id, scope)) return false;
  removeFiles(id);
  return true;
}

// Without chatIds, all documents of the scope go. With a list, only documents from those chats go,
// so an empty list removes nothing and a document without a chat id stays.
int LocalDocumentStore::deleteAll(const agent::AccountScope& scope, const std::optional<std::vector<std::string>>& chatIds) {
  int removed = 0;
  for (const auto& r : list(scope)) {
    if (chatIds && (!r.chatId || std::find(chatIds->begin(), chatIds->end(), *r.chatId) == chatIds->end())) continue;
    removeFiles(r.id);
    ++removed;
  }
  return removed;
}

// Age is the file's modification time, so nothing has to be unsealed and files of all scopes are
// covered. A record and its vectors age separately, because rewriting the vectors renews only
// their own file. Entries in memory do not expire here.
int LocalDocumentStore::purgeExpired(core::Clock::SystemTime now, int days) const {
  if (isMemoryOnly()) return 0;
  // Widened before multiplying so that a large number of days does not overflow an int; 30 days
  // give 2592000 seconds.
  const auto maxAge = std::chrono::seconds(static_cast<std::int64_t>(days) * 86400);
  int count = 0;
  for (const auto& name : fileNames()) {
    // Temporary files are included so that leftovers of an interrupted write also disappear. Files
    // with other endings are left alone.
    if (!endsWith(name, ".json") && !endsWith(name, ".tmp") && !endsWith(name, ".vectors")) continue;
    const auto path = directory_ / name;
    struct stat info {};
    // lstat and unlink both act on a link itself, not on its target. A file that has vanished in
    // the meantime is skipped.
    if (::lstat(path.c_str(), &info) != 0) continue;
    const auto modified = core::Clock::SystemTime(std::chrono::duration_cast<core::Clock::SystemTime::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    if (now - modified > maxAge && ::unlink(path.c_str()) == 0) ++count;
  }
  return count;
}

// Loads the requested documents and has the composer build a prompt from them. Ids that cannot be
// loaded for this scope are returned in missing, and the others are still used.
LocalDocumentContext LocalDocumentStore::context(const agent::AccountScope& scope, const std::vector<std::string>& ids,
                                                 const std::string& question, ComposeOptions options,
                                                 std::stop_token stop) const {
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (const auto& id : ids) {
    // Keeps the first 20 distinct ids in the order given. Repeats do not count toward the 20, and
    // ids beyond them are neither loaded nor listed as missing.
    if (kept.size() == 20) break;
    if (seen.insert(id).second) kept.push_back(id);
  }
  LocalDocumentContext context;
  std::vector<StoredLocalDocument> found;
  for (const auto& id : kept) {
    if (auto r = load(id, scope)) {
      found.push_back(std::move(*r));
    } else {
      context.missing.push_back(id);
    }
  }
  // A cache supplied by the caller takes precedence. options is a copy, so the caller's own object
  // is unchanged.
  if (!options.vectorCache) options.vectorCache = vectorCache();
  std::vector<ContextDocument> documents;
  for (const auto& r : found) documents.push_back({r.id, r.fileName, r.format, r.text, r.warnings, r.ocr});
  auto composition = LocalDocumentContextComposer::compose(documents, question, options, stop);
  context.prompt = std::move(composition.prompt);
  context.documents = std::move(composition.entries);
  // Documents without a picture add nothing, so positions in images do not line up with positions
  // in documents.
  for (const auto& r : found)
    if (r.image) context.images.push_back(*r.image);
  return context;
}

// The file maps a model name to text keys and each key to an array of numbers. One value of the
// wrong shape discards everything read so far, which costs only a new embedding.
std::map<std::string, std::map<std::string, Vector>> LocalDocumentStore::loadVectors(const std::string& id) const {
  std::map<std::string, std::map<std::string, Vector>> out;
  if (!isValidId(id)) return out;
  auto bytes = readBytes(id + ".vectors");
  if (!bytes) return out;
  auto json = JSONValue::tryParse(core::charView(*bytes));
  if (!json || !json->isObject()) return out;
  for (const auto& [model, vectors] : *json->objectValue()) {
    if (!vectors.isObject()) return {};
    auto& byKey = out[model];
    for (const auto& [key, vector] : *vectors.objectValue()) {
      if (!vector.isArray()) return {};
      Vector v;
      for (const auto& n : *vector.arrayValue()) {
        auto number = n.numberValue();
        if (!number) return {};
        v.push_back(*number);
      }
      byKey[key] = std::move(v);
    }
  }
  return out;
}

// Translates between two kinds of key: vectors are stored by text but returned by chunk id. A
// chunk without a stored vector is simply absent from the result.
std::map<std::string, Vector> StoredVectorCache::vectors(const std::vector<LocalChunk>& chunks,
                                                         const std::string& model) {
  std::map<std::string, Vector> out;
  std::map<std::string, std::vector<const LocalChunk*>> byDocument;
  // Grouped by document so that each vector file is opened and parsed once, however many of its
  // chunks are asked for. The pointers refer to the caller's chunks.
  for (const auto& c : chunks) byDocument[c.documentId].push_back(&c);
  for (const auto& [id, list] : byDocument) {
    const auto stored = store_->loadVectors(id);
    auto models = stored.find(model);
    if (models == stored.end()) continue;
    for (const LocalChunk* c : list)
      if (auto v = models->second.find(textKey(c->text)); v != models->second.end()) out[c->id] = v->second;
  }
  return out;
}

void StoredVectorCache::store(const std::vector<std::pair<LocalChunk, Vector>>& pairs, const std::string& model) {
  std::map<std::string, std::vector<const std::pair<LocalChunk, Vector>*>> byDocument;
  for (const auto& p : pairs) byDocument[p.first.documentId].push_back(&p);
  for (const auto& [id, list] : byDocument) {
    if (!LocalDocumentStore::isValidId(id)) continue;
    auto stored = store_->loadVectors(id);
    std::map<std::string, Vector> vectors;
    // Only a file of exactly this model is extended; a change of model
    // replaces the vectors instead of mixing two models.
    if (stored.size() == 1 && stored.begin()->first == model) vectors = std::move(stored.begin()->second);
    // Runs after the stored vectors are taken over, so a new vector replaces the old one for the
    // same text and the others are kept.
    for (const auto* p : list) vectors[textKey(p->first.text)] = p->second;
    JSONValue object = JSONValue::object();
    JSONValue inner = JSONValue::object();
    for (const auto& [key, v] : vectors) {
      JSONValue list2 = JSONValue::array();
      for (double d : v) list2.push_back(JSONValue(d));
      inner[key] = std::move(list2);
    }
    // The whole file is rebuilt with this model as its only top-level key, the shape that the size
    // test above recognizes on the next call.
    object[model] = std::move(inner);
    try {
      store_->writeSealed(core::byteView(object.jsonString()), id + ".vectors");
    } catch (const std::exception&) {
      // Nothing kept: the next ranking embeds again.
    }
  }
}

}  // namespace corvane::documents
