/*
 * Decides which media files a video may name and prepares them for storing. Course files are first
 * swapped for protected copies, the ids are gathered with their kinds, and each file record is
 * then read from the server and checked against the tenant, its kind and the media the video
 * already had. The accepted records feed both the transaction that updates the user's own files
 * and the entries built for the video. Because protection changes ids, the kinds must be gathered
 * from the swapped values, or the protected ids would match nothing. Refusals in the checks are
 * thrown, so a caller gets no partial result.
 */
#include "admin/content/video_media.h"

#include <chrono>

#include <QString>

#include "admin/content/content_operations.h"
#include "admin/model/admin_tables.h"
#include "admin/model/admin_types.h"
#include "admin/model/native_admin_model.h"
#include "corvane/backend/document_database.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

foundation::FileFailure tooLarge(const std::string& why) {
  return foundation::FileFailure(foundation::FileFailureCode::tooLarge, why);
}

// Gives the last segment of the referenced path, so a reference to "bestanden/abc" gives "abc". A
// value that is no reference gives an empty string, which previousMediaIds() skips.
std::string referenceID(const DocumentValue& value) {
  if (const auto* reference = value.referenceValue()) return std::string(DocumentPath(reference->path).id());
  return {};
}

// The pointer refers into data and is valid only as long as data is.
const DocumentValue* field(const DocumentData& data, const char* key) {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : &found->second;
}

// Null covers a missing map, a missing key and a value that is not text, so callers need only one
// test.
const std::string* metaText(const DocumentData& data, const char* key) {
  const auto* meta = field(data, "_fl_meta_");
  if (meta == nullptr || meta->mapValue() == nullptr) return nullptr;
  const auto found = meta->mapValue()->find(key);
  return found == meta->mapValue()->end() ? nullptr : found->second.stringValue();
}

std::int64_t nowUnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// An absent value or one of the wrong type becomes an empty container, so later loops can
// dereference it without a check.
JSONValue objectOr(const JSONValue* value) { return value && value->isObject() ? *value : JSONValue::object(); }
JSONValue arrayOr(const JSONValue* value) { return value && value->isArray() ? *value : JSONValue::array(); }

}  // namespace

// Keeps ids in the order first met, each once. An id listed twice under "afbeelding" gives one
// entry; the same id under "afbeelding" and "bestanden" throws, since checkVideoMedia() tests a
// record against a single kind.
VideoMediaKinds videoMediaKinds(const JSONValue& values) {
  VideoMediaKinds kinds;
  const auto kindOf = [&](const std::string& id) -> const std::string* {
    for (const auto& [known, kind] : kinds)
      if (known == id) return &kind;
    return nullptr;
  };
  const auto add = [&](const std::string& id, const char* kind) {
    if (const auto* known = kindOf(id)) {
      if (*known != kind) throw unavailable("a media file is named under two kinds");
      return;
    }
    kinds.emplace_back(id, kind);
  };
  if (const auto* images = values.member("afbeelding"); images && images->isArray())
    for (const auto& id : *images->arrayValue())
      if (const auto* text = id.stringValue()) add(*text, "images");
  if (const auto* files = values.member("videoFiles"); files && files->isObject())
    for (const auto& [language, list] : *files->objectValue())
      if (list.isArray())
        for (const auto& id : *list.arrayValue())
          if (const auto* text = id.stringValue()) add(*text, "videos");
  if (const auto* attachments = values.member("bestanden"); attachments && attachments->isArray())
    for (const auto& entry : *attachments->arrayValue()) {
      const auto id = entry.isObject() ? entry.string("id") : std::nullopt;
      // Attachments are stricter than images and videos: an entry without an id throws, whereas
      // list elements there that are not text are skipped.
      if (!id) throw unavailable("an attachment names no media file");
      add(*id, "files");
    }
  // Counted after duplicates are merged, so naming a file again in another language does not use
  // up the limit.
  if (kinds.size() > kMaxVideoMedia) throw tooLarge("a video names too many media files");
  // The ids later become part of a document path, so their form is checked before any of them is
  // read.
  for (const auto& [id, kind] : kinds)
    if (!isDocumentID(id)) throw tooLarge("a media id is malformed");
  return kinds;
}

// Collects the ids the stored video already names. Images and videos are stored as references,
// attachments as maps with a plain "id" text, hence the two ways of reading. Missing or
// differently typed fields add nothing.
std::set<std::string> previousMediaIds(const DocumentData& stored) {
  std::set<std::string> ids;
  const auto addList = [&](const DocumentValue* list) {
    if (list == nullptr || list->arrayValue() == nullptr) return;
    for (const auto& element : *list->arrayValue())
      if (std::string id = referenceID(element); !id.empty()) ids.insert(std::move(id));
  };
  addList(field(stored, "afbeelding"));
  if (const auto* files = field(stored, "videoFiles"); files && files->mapValue())
    for (const auto& [language, list] : *files->mapValue()) addList(&list);
  if (const auto* attachments = field(stored, "bestanden"); attachments && attachments->arrayValue())
    for (const auto& entry : *attachments->arrayValue())
      if (const auto* map = entry.mapValue())
        if (const auto id = map->find("id"); id != map->end() && id->second.stringValue())
          ids.insert(*id->second.stringValue());
  return ids;
}

CourseFiles protectCourseFiles(NativeAdminModel& model, const std::string& videoID, const JSONValue& values,
                               bool deleting, std::stop_token stop) {
  CourseFiles out{objectOr(values.member("videoFiles")), arrayOr(values.member("bestanden")), {}};
  // Wrong types count as empty.
  for (const auto& [language, list] : *out.videoFiles.objectValue())
    if (!list.isArray()) return {JSONValue::object(), out.bestanden, {}};
  // Only a video of the central tenant with visibility "e-learning" gets protected copies. In the
  // other cases, and on deletion, the lists go back with their ids unchanged and protectedIds
  // empty.
  if (deleting || model.tenantKey() != NativeAdminModel::kCentralTenant || !values.isObject() ||
      values.objectValue()->empty() || values.string("visibility") != "e-learning")
    return out;
  // The vector keeps the order and the set drops repeats, so a file used in two languages is
  // requested and counted once.
  std::vector<std::string> ids;
  std::set<std::string> seen;
  const auto add = [&](const std::string& id) {
    if (seen.insert(id).second) ids.push_back(id);
  };
  for (const auto& [language, list] : *out.videoFiles.objectValue())
    for (const auto& id : *list.arrayValue())
      if (const auto* text = id.stringValue()) add(*text);
  for (const auto& entry : *out.bestanden.arrayValue())
    if (const auto id = entry.isObject() ? entry.string("id") : std::nullopt) add(*id);
  if (ids.empty()) return out;
  if (ids.size() > kMaxVideoMedia) throw tooLarge("too many course files");
  JSONValue::Array fileIDs;
  for (const auto& id : ids) {
    if (!isDocumentID(id)) throw tooLarge("a course file id is malformed");
    fileIDs.emplace_back(id);
  }
  const JSONValue answer = model.services().call("authorizeContentMedia",
                                                 JSONValue::object({{"tenant", NativeAdminModel::kCentralTenant},
                                                                    {"sourceId", videoID},
                                                                    {"kind", "video"},
                                                                    {"fileIds", JSONValue(std::move(fileIDs))},
                                                                    {"protectCourseFiles", true}}),
                                                 std::nullopt, stop);
  // Access is checked after the call returns and before its answer is used, as it may have changed
  // while the call ran.
  model.ensureAccess();
  if (!answer.isObject() || answer.flag("success") != true) throw unavailable("the course files were not protected");
  std::map<std::string, std::string> copies;
  if (const auto* files = answer.member("protectedFiles"); files && files->isObject())
    for (const auto& [requested, copy] : *files->objectValue())
      if (const auto id = copy.isObject() ? copy.string("id") : std::nullopt) copies[requested] = *id;
  // Each requested file needs a copy with a well-formed id, otherwise the whole save stops. With
  // f1 answered by p1, {"nl": ["f1"]} becomes {"nl": ["p1"]} and protectedIds holds p1, not f1.
  // This check is also why copies.at() below finds each id.
  for (const auto& id : ids) {
    const auto found = copies.find(id);
    if (found == copies.end() || !isDocumentID(found->second)) throw unavailable("a course file has no protected copy");
    out.protectedIds.insert(found->second);
  }
  JSONValue files = JSONValue::object();
  for (const auto& [language, list] : *out.videoFiles.objectValue()) {
    JSONValue::Array replaced;
    for (const auto& id : *list.arrayValue())
      replaced.push_back(id.stringValue() ? JSONValue(copies.at(*id.stringValue())) : id);
    files[language] = JSONValue(std::move(replaced));
  }
  // Assigned only after the loop, which still iterates over the old object.
  out.videoFiles = std::move(files);
  JSONValue::Array attachments;
  // Each entry is a copy: its id is replaced while its other fields, such as a display name, stay
  // as they were.
  for (auto entry : *out.bestanden.arrayValue()) {
    if (const auto id = entry.isObject() ? entry.string("id") : std::nullopt) {
      const auto found = copies.find(*id);
      if (found != copies.end()) entry["id"] = found->second;
      else entry.mutableObject()->erase("id");
    }
    attachments.push_back(std::move(entry));
  }
  out.bestanden = JSONValue(std::move(attachments));
  return out;
}

// Reads the records one by one and throws at the first that fails. The time is taken once, so all
// files are judged against the same moment.
AcceptedMedia checkVideoMedia(NativeAdminModel& model, const VideoMediaKinds& kinds, const std::set<std::string>& previous,
                              const std::set<std::string>& protectedIds, std::stop_token stop) {
  AcceptedMedia accepted;
  const std::int64_t now = nowUnixSeconds();
  const std::string tenant = model.tenantKey();
  for (const auto& [id, kind] : kinds) {
    const auto stored = model.global().get(DocumentPath("bestanden/" + id), backend::Source::server, stop);
    if (!stored.exists()) throw unavailable("a media file of the video is missing");
    const DocumentData& record = *stored.data;
    // The storage place is checked before the ways of being usable, so neither a protected copy
    // nor a file the video already had gets past it.
    if (!isAllowedMediaFile(backend::documentDataToJSON(record), tenant))
      throw unavailable("a media file of the video is stored in a refused place");
    const auto* type = field(record, "type");
    const auto* locale = metaText(record, "locale");
    const auto* open = field(record, "isOpenbaar");
    // For tenant "t1" a file with locale "t1" counts, and one of the central tenant counts only
    // when isOpenbaar is true. A file of "t2" or without a locale does not.
    const bool ownOrPublic = (locale && *locale == tenant) ||
                             (open && open->boolValue() == true && locale && *locale == NativeAdminModel::kCentralTenant);
    // Three ways in: a protected copy made for this save, a record that passes the ordinary rules,
    // or a file the video already named. The last still requires the matching type and an own or
    // public file, so an earlier use alone is not enough.
    const bool usable = protectedIds.contains(id) || isUsableMediaRecord(model, record, kind, now) ||
                        (previous.contains(id) && type && type->stringValue() && *type->stringValue() == kind && ownOrPublic);
    if (!usable) throw unavailable("a media file of the video may not be used");
    // The fields are kept exactly as read, because keepOwnMedia() compares them with the record
    // inside its transaction.
    accepted.emplace(id, record);
  }
  return accepted;
}

// Checks the accepted files again inside a transaction and updates those the current user created;
// files of others are compared but left untouched. With nothing accepted no transaction is
// started.
void keepOwnMedia(NativeAdminModel& model, const AcceptedMedia& accepted, std::stop_token stop) {
  if (accepted.empty()) return;
  const std::string uid = model.uid();
  model.global().runTransaction(
      [&](backend::Transaction& transaction) {
        model.ensureAccess();
        std::vector<std::string> own;
        for (const auto& [id, fields] : accepted) {
          const auto stored = transaction.get(DocumentPath("bestanden/" + id));
          if (!stored.exists()) throw unavailable("a media file of the video is gone");
          // Compares all fields with those checkVideoMedia() judged, so a change between that
          // check and this write stops the save instead of slipping through.
          if (*stored.data != fields) throw unavailable("a media file of the video was changed meanwhile");
          if (const auto* creator = metaText(*stored.data, "createdBy"); creator && *creator == uid) own.push_back(id);
        }
        // The updates come in a second loop, so none is queued before the last file has passed its
        // check.
        for (const auto& id : own) transaction.update(DocumentPath("bestanden/" + id), {{FieldPath("vervaltOp"), DocumentValue()}});
      },
      {}, stop);
}

// Builds the stored form of one file from the accepted record; the entry itself supplies only the
// id and the display name, and its other fields are ignored. An entry without an id, or with one
// that was not accepted, gives no value.
std::optional<DocumentValue> videoFileEntry(const JSONValue& entry, const AcceptedMedia& accepted) {
  const auto id = entry.isObject() ? entry.string("id") : std::nullopt;
  if (!id) return std::nullopt;
  const auto found = accepted.find(*id);
  if (found == accepted.end()) return std::nullopt;
  DocumentValue::Map stored(found->second.begin(), found->second.end());
  stored["id"] = DocumentValue(*id);
  if (const auto name = entry.string("displayName")) {
    // Trimming comes before the cut, so outer spaces do not use up the 300 characters: a trimmed
    // name of 310 keeps its first 300. A name of spaces only leaves the record's own displayName,
    // if it has one.
    const QString trimmed = QString::fromStdString(*name).trimmed();
    if (!trimmed.isEmpty()) stored["displayName"] = DocumentValue(trimmed.left(300).toStdString());
  }
  return DocumentValue(std::move(stored));
}

}  // namespace corvane::app::admin
