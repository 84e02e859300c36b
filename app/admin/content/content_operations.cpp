/*
 * Reads, checks and writes the video, subject and media records of one administration tenant, and
 * calls the backend functions that authorise media, start workflows and translate text. Lists are
 * fetched page by page and then filtered again in memory, because the queries do not express every
 * access rule. A video save has a fixed order: protect course files, check the media, compare the
 * stored record, authorise the media, create the news item, then write the video and its knowledge
 * item in one transaction. The model holds the shared state (tenant, selected school, user, busy),
 * which may change while a call waits, so it is asked again after slow steps. Operations refuse by
 * throwing, while the predicates return false.
 */
#include "admin/content/content_operations.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <system_error>

#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QString>

#include "admin/content/video_media.h"
#include "admin/content/video_save_scope.h"
#include "admin/model/admin_media_folders.h"
#include "admin/model/admin_operation_frame.h"
#include "admin/model/admin_records.h"
#include "admin/model/admin_tables.h"
#include "admin/model/native_admin_model.h"
#include "admin/model/news_record.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/file_names.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

// fetchAllDocuments takes a page shorter than this as the last one, so the same constant must
// serve as the query's limit and as the test for the end.
constexpr std::int64_t kPageSize = 200;
// Seven days (7 * 86,400 seconds). An upload's "vervaltOp" is the current time plus this, and
// isUsableMediaRecord refuses the file from that second on.
constexpr std::int64_t kUploadExpirySeconds = 604'800;

// Null stands for a missing key and for a value that is no text, so callers need one test for
// both. The pointer leads into `data` and must not outlive it.
const std::string* textOf(const DocumentData& data, std::string_view key) {
  const auto found = data.find(std::string(key));
  return found == data.end() ? nullptr : found->second.stringValue();
}

// Follows the rule of textOf: a field of another type looks the same to the caller as a field that
// is absent.
const DocumentValue::Map* mapOf(const DocumentData& data, std::string_view key) {
  const auto found = data.find(std::string(key));
  return found == data.end() ? nullptr : found->second.mapValue();
}

// Looks inside a map that mapOf has already returned, so callers test that map for null first.
const std::string* metaText(const DocumentValue::Map& meta, std::string_view key) {
  const auto found = meta.find(std::string(key));
  return found == meta.end() ? nullptr : found->second.stringValue();
}

// A missing flag and a flag that is no boolean both count as false, so a record is open or hidden
// only when it says so with a real true.
bool flagOf(const DocumentData& data, std::string_view key) {
  const auto found = data.find(std::string(key));
  if (found == data.end()) return false;
  return found->second.boolValue().value_or(false);
}

// Uses the system clock rather than a steady one because the result is stored in records and
// compared with stored timestamps.
std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The guard of the content operations that change media or records: the
// central tenant is for platform administrators only.
void ensureContentRights(const NativeAdminModel& model) {
  // Runs first, so that the tenant and role tests below are made for a session that still has
  // access.
  model.ensureAccess();
  if (!model.canOpen()) throw unavailable("the administration may not be opened");
  if (model.tenantKey() == NativeAdminModel::kCentralTenant && !model.isPlatformSuper())
    throw unavailable("the central library is for platform administrators");
}

// Keeps order and repeats, and drops elements that are no text without an error: ["a", 3, "a"]
// gives "a", "a". Null or a value that is no array gives an empty list.
std::vector<std::string> idList(const JSONValue* value) {
  std::vector<std::string> ids;
  if (value == nullptr || !value->isArray()) return ids;
  for (const auto& element : *value->arrayValue())
    if (const auto* text = element.stringValue()) ids.push_back(*text);
  return ids;
}

// The references name the global database even when the record holding them is stored in the
// tenant's, because the media records live there. The ids are used as they come; checking them is
// the caller's part.
DocumentValue mediaReferenceList(const NativeAdminModel& model, const std::vector<std::string>& ids) {
  DocumentValue::Array refs;
  for (const auto& id : ids) refs.emplace_back(DocumentReference{model.global().name(), "bestanden/" + id});
  return DocumentValue(std::move(refs));
}

// The stored fields of the editor's values: media ids become references
// into "bestanden", the subject a reference into "vakken", the school the
// selected one's. `removed` gets the fields the record loses: "vak"
// without a subject, "categorie" with one.
DocumentData videoFields(const NativeAdminModel& model, const JSONValue& values, const std::string& school,
                         std::vector<std::string>& removed) {
  // `values` must be an object, as the loop reads it without a test; saveVideo refuses other
  // values before it gets here.
  DocumentData fields;
  for (const auto& [key, value] : *values.objectValue()) {
    // Neither key is copied as a field. saveVideo reads the status itself, and the school is taken
    // from the selection below, so the editor's values cannot move a video to another school.
    if (key == "_nativeStatus" || key == "school") continue;
    if (key == "afbeelding") {
      fields[key] = mediaReferenceList(model, idList(&value));
    } else if (key == "videoFiles" && value.isObject()) {
      // Each language keeps its own list: {"nl": ["a"]} becomes a map in which "nl" holds one
      // reference to "bestanden/a".
      DocumentValue::Map languages;
      for (const auto& [language, list] : *value.objectValue())
        languages[language] = mediaReferenceList(model, idList(&list));
      fields[key] = DocumentValue(std::move(languages));
    } else if (key == "vak") {
      // The id becomes a segment of a document path, so a malformed one is refused. An empty or
      // non-text subject is no error but a request to clear the field.
      const auto* id = value.stringValue();
      if (id != nullptr && !id->empty()) {
        if (!isDocumentID(*id)) throw unavailable("a subject id is malformed");
        fields[key] = DocumentValue(DocumentReference{model.db().name(), "vakken/" + *id});
      } else {
        removed.push_back(key);
      }
    } else {
      // Other values are stored as they are. "bestanden" passes here too, but saveVideo replaces
      // it afterwards with checked entries when it is an array.
      fields[key] = DocumentValue::fromJSON(value);
    }
  }
  // Without a selected school the key is left out of the fields, so changing a stored video then
  // keeps the school it already has.
  if (!school.empty() && model.tenantKey() != NativeAdminModel::kCentralTenant)
    fields["school"] = DocumentValue(DocumentReference{model.db().name(), "scholen/" + school});
  // A video of a subject is sorted by it, not by a category.
  if (const auto subject = fields.find("vak"); subject != fields.end() && subject->second.referenceValue()) {
    // Both steps are needed: the erase keeps a new category from being written, and the entry in
    // `removed` takes away one that is already stored.
    fields.erase("categorie");
    removed.push_back("categorie");
  }
  return fields;
}

// `school` only with a save: the confirmation sends the four keys alone.
void authorizeMedia(NativeAdminModel& model, const std::string& sourceID, const char* kind,
                    const std::vector<std::string>& ids, const std::optional<std::string>& school, std::stop_token stop) {
  // With no media there is nothing to authorise, and no call is made.
  if (ids.empty()) return;
  JSONValue::Array fileIDs;
  for (const auto& id : ids) fileIDs.emplace_back(id);
  JSONValue payload = JSONValue::object({{"tenant", model.tenantKey()},
                                         {"sourceId", sourceID},
                                         {"kind", kind},
                                         {"fileIds", JSONValue(std::move(fileIDs))}});
  // A save passes its school even when none is selected, so the key is then present with an empty
  // text; only the absent optional leaves it out.
  if (school) payload["schoolId"] = *school;
  model.services().call("authorizeContentMedia", payload, std::nullopt, stop);
  model.ensureAccess();
}

}  // namespace

// The same three names appear in mediaKindLimit. A kind added here alone would get a limit of 0,
// and every upload of it would be refused.
bool isMediaKind(std::string_view kind) noexcept { return kind == "videos" || kind == "images" || kind == "files"; }

// The limits are 512 MiB for videos, 10 MiB for images and 64 MiB for files. An unknown kind gets
// 0, which no file with content can meet.
std::int64_t mediaKindLimit(std::string_view kind) noexcept {
  if (kind == "videos") return 536'870'912;
  if (kind == "images") return 10'485'760;
  if (kind == "files") return 67'108'864;
  return 0;
}

// Decides first whether the record is a production video of this tenant, then whether it is in the
// administrator's scope. It judges freshly read records as well as the one the editor holds, so a
// change here affects listing, saving, publishing and authorising alike.
bool canAccessVideoRecord(const NativeAdminModel& model, const DocumentData& data, const std::string& school) {
  const auto* meta = mapOf(data, "_fl_meta_");
  if (meta == nullptr) return false;
  const auto* locale = metaText(*meta, "locale");
  const auto* env = metaText(*meta, "env");
  const auto* schema = metaText(*meta, "schema");
  if (!locale || *locale != model.tenantKey() || !env || *env != "production" || !schema || *schema != "videos")
    return false;
  if (model.tenantKey() == NativeAdminModel::kCentralTenant) return model.isPlatformSuper();
  // No selected school means the whole tenant, which is left to central super users. For them a
  // video without a school reference passes too.
  if (school.empty()) return model.isCentralSuper();
  const auto found = data.find("school");
  if (found == data.end()) return false;
  const auto* reference = found->second.referenceValue();
  // Only the path is compared, not the database it names: with school "s1" the reference must be
  // exactly "scholen/s1". A school stored as plain text does not match.
  return reference != nullptr && reference->path == "scholen/" + school;
}

// Collects the whole result of a query in its order by asking for one page after another, each
// starting behind the last document of the page before.
std::vector<backend::DocumentSnapshot> fetchAllDocuments(NativeAdminModel& model, backend::DocumentDatabase& database,
                                                         const backend::Query& query, std::stop_token stop) {
  std::vector<backend::DocumentSnapshot> all;
  std::optional<backend::DocumentSnapshot> last;
  for (;;) {
    // Checked before every page, so a long list ends as soon as access is lost or the caller
    // cancels. The documents gathered so far are then dropped with the exception.
    model.ensureAccess();
    if (stop.stop_requested()) throw backend::BackendError(backend::BackendErrorCode::cancelled, "the list was cancelled");
    // Each page is built from the original query, so there is one limit and one starting point
    // instead of a growing chain of them.
    backend::Query page = query.limit(kPageSize);
    if (last) page = page.startAfter(*last);
    auto snapshot = database.query(page, backend::Source::server, stop);
    const std::size_t count = snapshot.documents.size();
    for (auto& document : snapshot.documents) all.push_back(std::move(document));
    // The size of this page decides, not the total. 450 documents take three queries (200, 200,
    // 50); exactly 400 also take three, the last of them empty.
    if (count < static_cast<std::size_t>(kPageSize)) return all;
    // `all` cannot be empty here, since a full page was just added. The snapshot is copied, so it
    // stays valid when the vector grows.
    last = all.back();
  }
}

std::vector<AdminManagedRecord> loadVideos(NativeAdminModel& model, std::stop_token stop) {
  model.ensureAccess();
  if (!model.canOpen()) throw unavailable("the administration may not be opened");
  const bool central = model.tenantKey() == NativeAdminModel::kCentralTenant;
  // Read once and used for the query, the check and the filter. Reading the selection again in
  // between could mix the records of two schools.
  const std::string school = model.schoolID();
  // The central tenant asks for a platform administrator. Elsewhere a selected school is enough,
  // and without one the user must be a central super user.
  if (central ? !model.isPlatformSuper() : (school.empty() && !model.isCentralSuper()))
    throw unavailable("the videos of this tenant are not in this administrator's scope");
  backend::Query query = backend::Query(backend::CollectionPath("videos"))
                             .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(model.tenantKey()))
                             .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
                             .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue("videos"));
  // Left out for a central super user without a selected school, who gets the videos of all
  // schools of the tenant.
  if (!central && !school.empty())
    query = query.whereEqualTo(FieldPath("school"), DocumentValue(DocumentReference{model.db().name(), "scholen/" + school}));
  query = query.orderBy(FieldPath("order"));
  const auto documents = fetchAllDocuments(model, model.db(), query, stop);
  // The selection may have changed while the pages were loading. The check throws before records
  // of the former school can reach the caller.
  model.ensureStillCurrent(school);
  std::vector<AdminManagedRecord> records;
  // The record test repeats the query's conditions and adds the role rules. What fails it is left
  // out without an error.
  for (const auto& document : documents)
    if (document.exists() && canAccessVideoRecord(model, *document.data, school))
      records.push_back({document.id(), *document.data});
  return records;
}

std::vector<AdminManagedRecord> loadSubjects(NativeAdminModel& model, std::stop_token stop) {
  model.ensureAccess();
  // The central tenant has no subjects to choose from, which is an ordinary empty answer and not a
  // refusal.
  if (model.tenantKey() == NativeAdminModel::kCentralTenant) return {};
  const std::string school = model.schoolID();
  if (school.empty() && !model.isCentralSuper()) throw unavailable("the subjects need a selected school");
  const auto documents = fetchAllDocuments(model, model.db(), model.publishedQuery("vakken"), stop);
  model.ensureStillCurrent(school);
  std::vector<AdminManagedRecord> records;
  for (const auto& document : documents) {
    if (!document.exists()) continue;
    const auto found = document.data->find("schoolRef");
    const auto* reference = found == document.data->end() ? nullptr : found->second.referenceValue();
    // A subject without a usable school reference is shared and stays in the list for each school.
    // With school "s1" selected, only subjects that refer to another school drop out.
    if (reference == nullptr || school.empty() || reference->path == "scholen/" + school)
      records.push_back({document.id(), *document.data});
  }
  return records;
}

// A series of tests, each of which can refuse the record. `now` is passed in so that one listing
// judges all its files by the same moment.
bool isUsableMediaRecord(const NativeAdminModel& model, const DocumentData& record, std::string_view kind,
                         std::int64_t now) {
  const auto* meta = mapOf(record, "_fl_meta_");
  if (meta == nullptr) return false;
  // A record without "env" is accepted, but one that has it must say "production".
  if (const auto env = meta->find("env"); env != meta->end() && (!env->second.stringValue() || *env->second.stringValue() != "production"))
    return false;
  // An open file is accepted from the user's own tenant and from the central library. An open file
  // of some other tenant is refused, which matters because loadMedia asks for open files without
  // naming a tenant.
  const bool open = flagOf(record, "isOpenbaar");
  const auto* locale = metaText(*meta, "locale");
  if (!(locale && *locale == model.tenantKey()) && !(open && locale && *locale == NativeAdminModel::kCentralTenant))
    return false;
  const auto* type = textOf(record, "type");
  if (type == nullptr || *type != kind) return false;
  const auto status = record.find("status");
  // A missing status is tolerated for open files only. Once the field is there it must be the text
  // "afgerond", for open files too.
  if (status == record.end()) {
    if (!open) return false;
  } else if (!status->second.stringValue() || *status->second.stringValue() != "afgerond") {
    return false;
  }
  if (flagOf(record, "hiddenInFileManager")) return false;
  // Either mark of ownership is enough for a file that is not open: the owner named in the record
  // or the creator named in its metadata.
  const auto* owner = textOf(record, "ownerUid");
  const auto* creator = metaText(*meta, "createdBy");
  if (!open && !(owner && *owner == model.uid()) && !(creator && *creator == model.uid())) return false;
  // The expiry second itself counts as expired: a file with `at->seconds` 1,000 is refused when
  // `now` is 1,000. A record without the field, or with a value that is no timestamp, does not
  // expire.
  if (const auto expiry = record.find("vervaltOp"); expiry != record.end())
    if (const auto at = expiry->second.timestampValue(); at && at->seconds <= now) return false;
  // The shared rule for allowed files works on JSON, so the stored record is converted for it.
  const JSONValue asJSON = backend::documentDataToJSON(record);
  if (!isAllowedMediaFile(asJSON, model.tenantKey())) return false;
  const auto* file = textOf(record, "file");
  const std::string name = file ? *file : std::string();
  // The value must be a bare file name, not a path. The view needs its explicit length of 3
  // because it contains a zero character, which would otherwise end it after the backslash. The
  // limit of 1024 counts bytes, not letters.
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos ||
      name.size() > 1024)
    return false;
  return true;
}

// Runs two queries, since being the user's own and being open are alternatives that one list of
// equal-to conditions cannot express, and merges the results with the user's own files first.
std::vector<AdminManagedRecord> loadMedia(NativeAdminModel& model, const std::string& kind, std::stop_token stop) {
  model.ensureAccess();
  if (!model.canOpen()) throw unavailable("the administration may not be opened");
  if (model.tenantKey() == NativeAdminModel::kCentralTenant && !model.isPlatformSuper())
    throw unavailable("the central library is for platform administrators");
  if (!isMediaKind(kind)) throw unavailable("unknown media kind");
  const backend::Query own = backend::Query(backend::CollectionPath("bestanden"))
                                 .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(model.tenantKey()))
                                 .whereEqualTo(FieldPath("_fl_meta_.createdBy"), DocumentValue(model.uid()))
                                 .whereEqualTo(FieldPath("type"), DocumentValue(kind));
  // Spans all tenants. isUsableMediaRecord then keeps the open files of this tenant and of the
  // central library.
  const backend::Query open = backend::Query(backend::CollectionPath("bestanden"))
                                  .whereEqualTo(FieldPath("isOpenbaar"), DocumentValue(true))
                                  .whereEqualTo(FieldPath("type"), DocumentValue(kind));
  auto documents = fetchAllDocuments(model, model.global(), own, stop);
  // A file the user made and opened is found by both queries; the set of ids keeps it from being
  // listed twice.
  std::set<std::string> seen;
  for (const auto& document : documents) seen.insert(document.id());
  for (auto& document : fetchAllDocuments(model, model.global(), open, stop))
    if (!seen.contains(document.id())) documents.push_back(std::move(document));
  // Taken after both queries, so a file that expired while they ran is already left out.
  const std::int64_t now = nowSeconds();
  std::vector<AdminManagedRecord> records;
  for (const auto& document : documents) {
    if (!document.exists() || !isUsableMediaRecord(model, *document.data, kind, now)) continue;
    AdminManagedRecord record{document.id(), *document.data};
    const auto* original = textOf(record.data, "originalFileName");
    const auto* file = textOf(record.data, "file");
    // "naam" is the name for display, added to the returned copy and not written to the database.
    // A caller that compares this data with the stored record must allow for the extra field.
    record.data["naam"] = DocumentValue(original ? *original : (file ? *file : document.id()));
    records.push_back(std::move(record));
  }
  return records;
}

// Stores the object first and its record second, so a record cannot name an object that is not
// there. When a step in between fails, the object is removed again.
AdminManagedRecord uploadContentMedia(NativeAdminModel& model, backend::ObjectStorage& storage,
                                      const std::filesystem::path& file, const std::string& kind,
                                      const UploadProgress& progress, std::stop_token stop) {
  model.ensureAccess();
  if (model.tenantKey() == NativeAdminModel::kCentralTenant && !model.isPlatformSuper())
    throw unavailable("the central library is for platform administrators");
  // Refuses at once instead of waiting. The operation itself is marked as running later, by
  // runHeld, once the local checks have passed.
  if (model.busy()) throw unavailable("another administration operation is running");
  if (!isMediaKind(kind)) throw unavailable("unknown media kind");
  std::error_code failed;
  // The error code form reports an unreadable file through `failed` instead of throwing. `failed`
  // must be tested first, because the size has no meaning after an error. A file of exactly the
  // limit is accepted.
  const auto size = std::filesystem::file_size(file, failed);
  if (failed || size == 0 || static_cast<std::int64_t>(size) > mediaKindLimit(kind))
    throw foundation::FileFailure(foundation::FileFailureCode::tooLarge, "the file is empty, unreadable or too large");
  const QString localName = QString::fromStdString(file.filename().string());
  // Judged by the file's extension alone; the contents are not opened.
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(QFileInfo(QString::fromStdString(file.string())),
                                                         QMimeDatabase::MatchExtension);
  // The database's default type means that nothing matched. It is turned into an empty name, which
  // fails the tests for videos and images, while the kind "files" goes on with a generic type.
  const QString mimeName = mime.isValid() && !mime.isDefault() ? mime.name() : QString();
  const QString suffix = QFileInfo(localName).suffix().toLower();
  if (kind == "videos" && !mimeName.startsWith("video/")) throw unavailable("the file is no movie");
  // SVG files are images by their type as well, so they need the separate test on the lower-case
  // suffix.
  if (kind == "images" && (!mimeName.startsWith("image/") || suffix == "svg")) throw unavailable("the file is no image");

  // The upper-case form is used for the record id and the storage folder, the lower-case form
  // below for the object's name. All come from one UUID, so a record and its object can be
  // matched.
  const std::string uploadID = [] {
    std::string id = core::randomUuid();
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id;
  }();
  const std::string original = localName.toStdString();
  std::string lowerID = uploadID;
  std::transform(lowerID.begin(), lowerID.end(), lowerID.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string storedName = foundation::storedObjectName(lowerID, original);
  // The cleaned name goes into the stored record; the name as the user knows it is returned for
  // display only.
  const std::string sanitized = foundation::sanitizedFileName(original);
  const std::string folder = foundation::userFileStorageFolder(model.tenantKey(), model.uid(), uploadID);
  const std::string objectPath = folder + storedName;
  const std::string contentType = mimeName.isEmpty() ? "application/octet-stream" : mimeName.toStdString();

  // Busy is given back after the progress is cleared.
  return runHeld(model, [&] {
    // The id is set before the progress, because the progress callback compares it to tell whether
    // the model is still showing this upload.
    model.setVideoUploadID(uploadID);
    model.setVideoUploadProgress(0.0);
    // A destructor does the clearing, so it happens on a normal return and on each exception
    // alike.
    struct Finish {
      NativeAdminModel& model;
      ~Finish() {
        model.setVideoUploadProgress(std::nullopt);
        model.setVideoUploadID(std::nullopt);
      }
    } finish{model};

    // Tells the handler below whether there may be an object without a record that has to be
    // removed.
    bool stored = false;
    try {
      // The administrator's media folders, where missing.
      ensureAdminMediaFolders(model, stop);
      // Copied before the transfer, so that the record names the user and tenant the upload began
      // with.
      const std::string uid = model.uid();
      const std::string tenant = model.tenantKey();
      backend::UploadOptions options;
      options.contentType = contentType;
      // Set before the upload starts rather than after it, so a transfer that fails or is
      // cancelled halfway is cleaned up too.
      stored = true;
      const auto metadata = storage.putFile(
          objectPath, file, options,
          [&](std::int64_t done, std::optional<std::int64_t> total) {
            // 30 of 120 bytes gives 0.25. An unknown or zero total gives 0.0, which also avoids a
            // division by zero.
            const double fraction = total && *total > 0 ? static_cast<double>(done) / static_cast<double>(*total) : 0.0;
            if (model.videoUploadID() == uploadID) model.setVideoUploadProgress(std::clamp(fraction, 0.0, 1.0));
            if (progress) progress(fraction);
          },
          stop);
      // A transfer can take long enough for access to end. Throwing here still leads to the
      // removal, because `stored` is true.
      model.ensureAccess();
      // The size measured before the transfer must be the size that arrived. A file that changed
      // meanwhile, or came through incomplete, gets no record.
      if (metadata.size != static_cast<std::int64_t>(size))
        throw foundation::FileFailure(foundation::FileFailureCode::tooLarge, "the stored object's size differs");
      // These fields are what isUsableMediaRecord asks for: finished, of the right kind, in this
      // tenant, owned by the uploader and not yet expired. Changing one here without the other
      // would make new uploads disappear from the list.
      DocumentData record{
          {"id", DocumentValue(uploadID)},
          {"file", DocumentValue(storedName)},
          {"originalFileName", DocumentValue(sanitized)},
          {"contentType", DocumentValue(metadata.contentType.empty() ? "application/octet-stream" : metadata.contentType)},
          {"storagePath", DocumentValue(folder)},
          {"type", DocumentValue(kind)},
          {"status", DocumentValue("afgerond")},
          {"isGegenereerd", DocumentValue(false)},
          {"isOpenbaar", DocumentValue(false)},
          {"ownerUid", DocumentValue(uid)},
          {"visibility", DocumentValue("owner")},
          {"tenant", DocumentValue(tenant)},
          {"folderId", DocumentValue(DocumentReference{model.global().name(), "folders/" + uid})},
          {"vervaltOp", DocumentValue(backend::Timestamp{nowSeconds() + kUploadExpirySeconds, 0})},
          {"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(uid)},
                                                         {"createdDate", DocumentValue::serverTimestamp()},
                                                         {"docId", DocumentValue(uploadID)},
                                                         {"locale", DocumentValue(tenant)},
                                                         {"env", DocumentValue("production")}})}};
      model.global().commit(backend::WriteBatch().set(DocumentPath("bestanden/" + uploadID), record), stop);
      stored = false;  // the record names the object now: it stays
      model.ensureAccess();
      // Added after the commit, so the display name is in the returned record but not in the
      // stored one.
      record["naam"] = DocumentValue(original);
      return AdminManagedRecord{uploadID, std::move(record)};
    } catch (...) {
      if (stored) {
        // The inner handler swallows a failed removal, so that the rethrow below reports the
        // original error. The stop token is not passed on, because the removal is also wanted
        // after a cancelled upload.
        try {
          storage.remove(objectPath);
        } catch (...) {
          // Never stored, or already gone.
        }
      }
      throw;
    }
  });
}

// Compares the edited quiz and its switch with the stored ones; saveVideo hands the answer to the
// validation of the values. A new video counts as changed.
bool processingChanged(const JSONValue& values, const std::optional<AdminManagedRecord>& original) {
  if (!original) return true;
  bool stored = false;
  if (const auto found = original->data.find("heeftVerwerking"); found != original->data.end())
    stored = found->second.boolValue().value_or(false);
  const auto edited = values.flag("heeftVerwerking");
  // A switch missing from the values counts as off: with true stored and nothing edited this is a
  // change, with false stored it is not.
  if (edited ? *edited != stored : stored) return true;
  // On both sides a missing quiz, or one of another type, is treated as an empty object, so going
  // from no quiz to {} is not a change.
  JSONValue storedQuiz = JSONValue::object();
  if (const auto found = original->data.find("verwerking"); found != original->data.end() && found->second.mapValue())
    storedQuiz = found->second.toJSON();
  const JSONValue* editedQuiz = values.member("verwerking");
  const JSONValue empty = JSONValue::object();
  return !jsonValuesEqual(&storedQuiz, editedQuiz && editedQuiz->isObject() ? editedQuiz : &empty);
}

// Covers three cases: without `original` a video is created, with it the listed record is changed,
// and with `remove` it is deleted. The deletion ends early and touches neither media nor linked
// items.
void saveVideo(NativeAdminModel& model, const VideoSave& save, std::stop_token stop) {
  ensureContentRights(model);
  // The id becomes part of the video's path and of the id of its linked items, so it is checked
  // before either is built.
  if (!isDocumentID(save.id)) throw unavailable("the video id is malformed");
  // A deletion needs no valid values. For the others the object test must come first, because the
  // validation and the later steps read members.
  if (!save.remove &&
      (!save.values.isObject() || !isValidVideoRecord(save.values, processingChanged(save.values, save.original))))
    throw unavailable("the video's values are not valid");
  const bool central = model.tenantKey() == NativeAdminModel::kCentralTenant;
  // News items are the central library's, for platform administrators.
  if (save.makeNews && (!model.isPlatformSuper() || !central))
    throw unavailable("news items are for platform administrators");
  // This one reading is what all later checks compare the model's selection with, so a switch of
  // school during the save is noticed.
  const std::string school = model.schoolID();
  // Without a selected school only a central super user changes a stored
  // video of a school tenant.
  if (!central && school.empty() && (!model.isCentralSuper() || !save.original))
    throw unavailable("a school's video needs a selected school");
  const DocumentPath path("videos/" + save.id);
  // Existing records go through the guarded write: the stored record must
  // still be the one the library listed, as a whole.
  const auto guarded = [&](bool removal) {
    // Reads `save.original` without a test, so it may be called only where that record is known to
    // exist; both callers make sure of it.
    GuardedWrite write(path);
    write.schema = "videos";
    write.identity = {{FieldPath("_fl_meta_.env"), DocumentValue("production")}};
    write.wholeRecord = save.original->data;
    write.remove = removal;
    return write;
  };
  // The ids must agree, because the path comes from `save.id` while the comparison uses the data
  // of `save.original`.
  if (save.original && (save.original->id != save.id || !canAccessVideoRecord(model, save.original->data, school)))
    throw unavailable("the video is not in this administrator's scope");
  if (save.remove) {
    if (!save.original) throw unavailable("a deletion needs a listed record");
    // The school is read again inside the deletion's transaction.
    GuardedWrite removal = guarded(true);
    // The scope check gets its documents through a callback, which here reads by way of the
    // transaction. What it judged is then part of the same transaction as the deletion. A missing
    // document is passed on as an empty optional.
    removal.alsoRead = [&](backend::Transaction& transaction) {
      checkVideoSaveScope(model, save, [&](const DocumentPath& at) -> std::optional<DocumentData> {
        const auto snapshot = transaction.get(at);
        return snapshot.exists() ? std::optional<DocumentData>(*snapshot.data) : std::nullopt;
      });
    };
    model.guardedWrite(model.db(), removal, stop);
    return;
  }

  // A central e-learning video's course files are used through protected
  // copies; the values name the copies from here on.
  const CourseFiles course = protectCourseFiles(model, save.id, save.values, false, stop);
  JSONValue values = save.values;
  // Each key is replaced only if the values had it or protected copies were made, so a video
  // without files does not gain empty fields.
  if (values.member("videoFiles") || !course.protectedIds.empty()) values["videoFiles"] = course.videoFiles;
  if (values.member("bestanden") || !course.protectedIds.empty()) values["bestanden"] = course.bestanden;

  // Every medium the record names must exist and be usable before anything
  // is written: a record never points at a missing or foreign file.
  const VideoMediaKinds kinds = videoMediaKinds(values);
  // The check is also told which files the stored record already names and which copies were just
  // made, so it can tell those from newly chosen media.
  const AcceptedMedia accepted = checkVideoMedia(
      model, kinds, save.original ? previousMediaIds(save.original->data) : std::set<std::string>{}, course.protectedIds,
      stop);
  // The record must still be as the editor found it before anything is
  // written or authorised; the write checks it once more.
  {
    // Read from the server, since a cached copy could still show the state before someone else's
    // edit.
    const auto current = model.db().get(path, backend::Source::server, stop);
    // A change needs the identical stored record; a creation needs the path to be free.
    if (save.original ? (!current.exists() || *current.data != save.original->data) : current.exists())
      throw unavailable("the video was changed or created meanwhile");
  }
  model.ensureStillCurrent(school);
  // On a school tenant the administrator's own media stop expiring first.
  if (!central) keepOwnMedia(model, accepted, stop);

  const DocumentValue videoReference(DocumentReference{model.db().name(), path.string()});
  // Derived from the video's id, so "abc" always leads to "native-video-abc". Repeating a save
  // therefore meets the same item instead of making a second one.
  const std::string linkedID = "native-video-" + save.id;
  // Looks in two ways: by reference, which finds an item under any id, and by the fixed id, which
  // finds one whose reference was changed. One hit is enough, hence the limit of 1.
  const auto linked = [&](backend::DocumentDatabase& database, const char* collection) {
    const auto found = database.query(
        backend::Query(backend::CollectionPath(collection)).whereEqualTo(FieldPath("videoReference"), videoReference).limit(1),
        backend::Source::server, stop);
    return !found.documents.empty() || database.get(DocumentPath(std::string(collection) + "/" + linkedID),
                                                    backend::Source::server, stop).exists();
  };
  // The lookup runs only when an item is asked for, so an ordinary save makes no extra queries.
  const bool knowledgeExists = save.makeKnowledge && linked(model.db(), "documentatie");
  const bool newsExists = save.makeNews && linked(model.global(), "nieuws");
  // Taken from `values`, not from `save.values`, and used for both linked items and their
  // authorisation so that these agree.
  const std::vector<std::string> images = idList(values.member("afbeelding"));
  if (!kinds.empty()) {
    std::vector<std::string> ids;
    for (const auto& [id, kind] : kinds) ids.push_back(id);
    authorizeMedia(model, save.id, "video", ids, school, stop);
    // A linked item shows the images under its own id, so it needs its own authorisation, and only
    // when this save is going to create it.
    if (save.makeKnowledge && !knowledgeExists) authorizeMedia(model, linkedID, "knowledge", images, school, stop);
    if (save.makeNews && !newsExists) authorizeMedia(model, linkedID, "news", images, school, stop);
  }
  model.ensureStillCurrent(school);

  std::vector<std::string> removed;
  DocumentData fields = videoFields(model, values, school, removed);
  // Replaces the plain copy made by videoFields. An entry for which videoFileEntry returns nothing
  // is left out of the stored list.
  if (const auto* attachments = values.member("bestanden"); attachments && attachments->isArray()) {
    DocumentValue::Array entries;
    for (const auto& entry : *attachments->arrayValue())
      if (auto stored = videoFileEntry(entry, accepted)) entries.push_back(std::move(*stored));
    fields["bestanden"] = DocumentValue(std::move(entries));
  }
  const std::string status = save.values.string("_nativeStatus").value_or("publish");

  // The linked knowledge and news items, once per video: an item that is
  // linked already, or stored under the video's item id, is left alone.
  const std::int64_t now = nowSeconds();
  const std::string title = values.string("titel").value_or("");
  const std::string description = values.string("beschrijving").value_or("");
  // A flag missing from the values counts as true, so the item is shown to that group unless the
  // editor turned it off.
  const auto orTrue = [&](const char* key) { return DocumentValue(values.flag(key).value_or(true)); };
  const auto meta = [&](const char* locale, const char* schema, const std::string& itemStatus) {
    return DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                            {"locale", DocumentValue(locale)},
                                            {"schema", DocumentValue(schema)},
                                            {"schemaType", DocumentValue("collection")},
                                            {"status", DocumentValue(itemStatus)},
                                            {"docId", DocumentValue(linkedID)},
                                            {"fl_id", DocumentValue(linkedID)},
                                            {"createdBy", DocumentValue(model.uid())},
                                            {"createdDate", DocumentValue::serverTimestamp()}});
  };
  const DocumentValue translations =
      values.member("translations") && values.member("translations")->isObject()
          ? DocumentValue::fromJSON(*values.member("translations"))
          : DocumentValue(DocumentValue::Map{});
  // Negative milliseconds make a newer item sort first in ascending order: second 1,000 gives
  // -1,000,000 and second 1,001 gives -1,001,000, which is smaller.
  const DocumentValue itemOrder(-now * 1000);
  const DocumentPath knowledgePath("documentatie/" + linkedID);
  std::optional<DocumentData> knowledgeItem;
  if (save.makeKnowledge && !knowledgeExists) {
    // On a school tenant the item is published at once; in the central library it starts as a
    // draft. The one description fills both the short and the long text.
    DocumentData item{{"id", DocumentValue(linkedID)},
                      {"titel", DocumentValue(title)},
                      {"korteBeschrijving", DocumentValue(description)},
                      {"beschrijving", DocumentValue(description)},
                      {"categorie", DocumentValue(values.string("categorie").value_or("ontdekken"))},
                      {"order", itemOrder},
                      {"linkType", DocumentValue("video")},
                      {"videoReference", videoReference},
                      {"afbeelding", mediaReferenceList(model, images)},
                      {"medewerker", orTrue("medewerker")},
                      {"leerling", orTrue("leerling")},
                      {"admin", orTrue("admin")},
                      {"translations", translations},
                      {"_fl_meta_", meta(model.tenantKey().c_str(), "documentatie", central ? "draft" : "publish")}};
    // School and subject are copied from the prepared fields, so item and video refer to the same
    // ones. This must happen before `fields` is moved into a new record further down.
    if (const auto found = fields.find("school"); found != fields.end() && found->second.referenceValue())
      item["school"] = found->second;
    if (const auto found = fields.find("vak"); found != fields.end() && found->second.referenceValue())
      item["vak"] = found->second;
    knowledgeItem = std::move(item);
  }

  // What goes with the video in its own transaction: the school, the
  // subject and the top of the library read again, then the knowledge
  // item beside the video unless one was stored meanwhile.
  bool knowledgeStored = false;
  const auto alsoRead = [&](backend::Transaction& transaction) {
    checkVideoSaveScope(model, save, [&](const DocumentPath& at) -> std::optional<DocumentData> {
      const auto snapshot = transaction.get(at);
      return snapshot.exists() ? std::optional<DocumentData>(*snapshot.data) : std::nullopt;
    });
    // Assigned anew on each run, so a transaction that is run again does not act on the answer of
    // an earlier attempt.
    knowledgeStored = knowledgeItem && transaction.get(knowledgePath).exists();
  };
  // Must run after `alsoRead`, which sets `knowledgeStored`. An item stored in the meantime is
  // left untouched.
  const auto alsoWrite = [&](backend::Transaction& transaction) {
    if (knowledgeItem && !knowledgeStored) transaction.set(knowledgePath, *knowledgeItem);
  };

  // The news item lives in the default database, which no transaction of
  // the tenant's spans: it is created first and removed again when the
  // video's transaction fails, so a failed save leaves neither.
  const DocumentPath newsPath("nieuws/" + linkedID);
  bool newsCreated = false;
  if (save.makeNews && !newsExists) {
    // Unlike the knowledge item, a news item is marked for all three groups whatever the video's
    // own flags say.
    DocumentData item{{"order", itemOrder},
                      {"datum", DocumentValue(newsDateText(backend::Timestamp::fromUnixMillis(now * 1000)))},
                      {"titel", DocumentValue(title)},
                      {"subtitel", DocumentValue("")},
                      {"korteBeschrijving", DocumentValue(description)},
                      {"beschrijving", DocumentValue(description)},
                      {"categorie", DocumentValue(save.newsCategory)},
                      {"tags", DocumentValue(DocumentValue::Array{})},
                      {"linkType", DocumentValue("video")},
                      {"videoReference", videoReference},
                      {"beeld", mediaReferenceList(model, images)},
                      {"medewerker", DocumentValue(true)},
                      {"leerling", DocumentValue(true)},
                      {"admin", DocumentValue(true)},
                      {"afsluiting", DocumentValue("")},
                      {"translations", translations}};
    addNewsCreationFields(item, linkedID, model.uid(), "draft");
    // Stands before the try block, so a failure here ends the save with no video written and
    // nothing to take back.
    model.createIfAbsent(model.global(), newsPath, std::move(item), stop);
    // Set only once the creation has returned, because the handler below deletes the item on the
    // strength of it.
    newsCreated = true;
  }
  try {
    if (save.original) {
      GuardedWrite write = guarded(false);
      // Only fields that are new or differ are sent: if just the title was edited, the write holds
      // one changed field.
      for (auto& [key, value] : fields) {
        const auto stored = save.original->data.find(key);
        if (stored == save.original->data.end() || stored->second != value) write.changes.emplace_back(FieldPath(key), value);
      }
      // Only what the stored record holds is removed.
      for (const auto& key : removed)
        if (save.original->data.count(key) > 0) write.deletions.emplace_back(FieldPath(key));
      write.status = status;
      write.stampAuthor = true;
      write.alsoRead = alsoRead;
      write.alsoWrite = alsoWrite;
      model.guardedWrite(model.db(), write, stop);
    } else {
      // `fields` is empty after this move; the linked items were built earlier and hold their own
      // copies.
      DocumentData record = std::move(fields);
      record["id"] = DocumentValue(save.id);
      record["_fl_meta_"] = DocumentValue(DocumentValue::Map{{"env", DocumentValue("production")},
                                                             {"locale", DocumentValue(model.tenantKey())},
                                                             {"schema", DocumentValue("videos")},
                                                             {"schemaType", DocumentValue("collection")},
                                                             {"status", DocumentValue(status)},
                                                             {"docId", DocumentValue(save.id)},
                                                             {"fl_id", DocumentValue(save.id)},
                                                             {"createdBy", DocumentValue(model.uid())},
                                                             {"createdDate", DocumentValue::serverTimestamp()},
                                                             {"lastModifiedBy", DocumentValue(model.uid())},
                                                             {"lastModifiedDate", DocumentValue::serverTimestamp()}});
      // The path was found free before, but media checks and calls have run since. Testing again
      // inside the transaction closes that gap.
      model.db().runTransaction(
          [&](backend::Transaction& transaction) {
            model.ensureStillCurrent(school);
            if (transaction.get(path).exists()) throw unavailable("a record exists there already");
            // All reads come before the first write, which also gives `alsoWrite` the answer it
            // depends on.
            alsoRead(transaction);
            transaction.set(path, record);
            alsoWrite(transaction);
          },
          {}, stop);
    }
    model.ensureStillCurrent(school);
  } catch (...) {
    if (newsCreated) {
      try {
        model.global().runTransaction([&](backend::Transaction& transaction) { transaction.remove(newsPath); }, {}, stop);
      } catch (const std::exception&) {
        // The draft stays; the save's own failure is what the user hears.
      }
    }
    throw;
  }

  // The central library's videos keep their administrator's media too.
  if (central) keepOwnMedia(model, accepted, stop);
  model.ensureStillCurrent(school);
}

// Authorises again on the basis of the saved record instead of the editor's values, so the files
// confirmed are those the stored video really names.
void authorizeVideoMedia(NativeAdminModel& model, const std::string& videoID, std::stop_token stop) {
  ensureContentRights(model);
  if (!isDocumentID(videoID)) throw unavailable("the video id is malformed");
  const std::string school = model.schoolID();
  const DocumentPath path("videos/" + videoID);
  const auto stored = model.db().get(path, backend::Source::server, stop);
  model.ensureStillCurrent(school);
  if (!stored.exists() || !canAccessVideoRecord(model, *stored.data, school))
    throw unavailable("the video is not in this administrator's scope");
  // Accepts both forms in which a list may hold its media: a plain id, or a reference such as
  // "bestanden/abc", which gives "abc". Other elements are skipped.
  const auto idsOf = [](const DocumentValue* value) {
    std::vector<std::string> ids;
    const auto* list = value ? value->arrayValue() : nullptr;
    if (list == nullptr) return ids;
    for (const auto& element : *list) {
      if (const auto* text = element.stringValue()) ids.push_back(*text);
      else if (const auto* reference = element.referenceValue()) ids.push_back(std::string(DocumentPath(reference->path).id()));
    }
    return ids;
  };
  const auto field = [](const DocumentData& data, const char* key) -> const DocumentValue* {
    const auto found = data.find(key);
    return found == data.end() ? nullptr : &found->second;
  };
  std::vector<std::string> ids;
  std::set<std::string> seen;
  // Gathers ids from all fields in the order they are met, without malformed ones or repeats. The
  // list is taken by value, so its texts can be moved without emptying the caller's.
  const auto add = [&](std::vector<std::string> more) {
    for (auto& id : more)
      if (isDocumentID(id) && seen.insert(id).second) ids.push_back(std::move(id));
  };
  const DocumentData& data = *stored.data;
  // The video's images, as listed (repeats kept), go to its linked items.
  std::vector<std::string> images;
  for (auto& id : idsOf(field(data, "afbeelding")))
    if (isDocumentID(id)) images.push_back(std::move(id));
  add(images);
  if (const auto* files = field(data, "videoFiles"); files && files->mapValue())
    for (const auto& [language, list] : *files->mapValue()) add(idsOf(&list));
  // Attachments are maps with an "id" text, not bare references, so idsOf does not fit them.
  // Entries without such an id are passed over.
  if (const auto* attachments = field(data, "bestanden"); attachments && attachments->arrayValue())
    for (const auto& entry : *attachments->arrayValue()) {
      if (const auto* map = entry.mapValue())
        if (const auto found = map->find("id"); found != map->end() && found->second.stringValue())
          add({*found->second.stringValue()});
    }
  authorizeMedia(model, videoID, "video", ids, std::nullopt, stop);
  if (!images.empty()) {
    const DocumentValue reference(DocumentReference{model.db().name(), path.string()});
    // Authorises the images for each item that refers to this video, under the item's own id. All
    // pages are read here, since a video may have more items than the one made by saveVideo.
    const auto related = [&](backend::DocumentDatabase& database, const char* collection, const char* kind) {
      const auto documents = fetchAllDocuments(
          model, database,
          backend::Query(backend::CollectionPath(collection)).whereEqualTo(FieldPath("videoReference"), reference), stop);
      for (const auto& document : documents)
        if (document.exists()) authorizeMedia(model, document.id(), kind, images, std::nullopt, stop);
    };
    related(model.db(), "documentatie", "knowledge");
    // News items are the central library's.
    if (model.isPlatformSuper()) related(model.global(), "nieuws", "news");
  }
  model.ensureStillCurrent(school);
}

namespace {

// The answer of "triggerN8nWorkflow" for `workflow`, or a refusal.
const JSONValue& workflowAnswer(const JSONValue& answer, const std::string& workflow) {
  // An answer without a workflow name is refused as well, since an empty optional does not equal
  // the name.
  if (!answer.isObject() || answer.string("workflow") != workflow) throw unavailable("the workflow answer is for another workflow");
  const auto* status = answer.member("status");
  const auto number = status ? status->numberValue() : std::nullopt;
  // The status must be a whole number from 200 to 299: 204 passes, 200.5 and 300 do not. Booleans
  // are tested apart, so that true is not taken for a number.
  if (!number || status->boolValue() || *number != std::floor(*number) || *number < 200 || *number > 299)
    throw unavailable("the workflow did not start");
  return answer;
}

}  // namespace

// Returns the chat id if the answer has one, otherwise the run id. An empty result means that the
// workflow started but named neither; a failed start throws.
std::optional<std::string> triggerVideoWorkflow(NativeAdminModel& model, const std::string& workflow,
                                                const std::optional<AdminManagedRecord>& record,
                                                const std::string& folder, std::stop_token stop) {
  model.ensureAccess();
  if (!model.isPlatformSuper()) throw unavailable("the video workflows are for platform administrators");
  if (model.busy()) throw unavailable("another administration operation is running");
  if (workflow != "videoCreate" && workflow != "videoYoutubePublish") throw unavailable("unknown workflow");
  // Only the check of the stored video and the call run while the model is held; the answer is
  // judged after it is released.
  const JSONValue answer = runHeld(model, [&] {
    JSONValue payload;
    if (workflow == "videoCreate") {
      // Creation uses the folder and ignores `record`; publication below does the reverse.
      if (!isSafeFolderPath(folder)) throw unavailable("the folder path is not a media-server path");
      payload = JSONValue::object({{"nextcloudFolderPath", folder}});
    } else {
      if (!record || !isDocumentID(record->id)) throw unavailable("the publication needs a listed video");
      const auto stored = model.db().get(DocumentPath("videos/" + record->id), backend::Source::server, stop);
      // The workflow receives just the id, so the stored video must still equal the one the user
      // saw listed. Otherwise it would publish something the user has not seen.
      if (!stored.exists() || !canAccessVideoRecord(model, *stored.data, model.schoolID()) || *stored.data != record->data)
        throw unavailable("the video was changed meanwhile");
      payload = JSONValue::object({{"docId", record->id}});
    }
    return model.services().call("triggerN8nWorkflow", JSONValue::object({{"workflow", workflow}, {"payload", payload}}),
                                 600.0, stop);
  });
  workflowAnswer(answer, workflow);
  if (const auto chat = answer.string("chatId")) return chat;
  if (const auto run = answer.string("runId")) return run;
  return std::nullopt;
}

// Refuses while another operation runs but does not mark the model as busy itself, as it only
// reads.
MediaServerListing listMediaServerFolders(NativeAdminModel& model, const std::string& path, std::stop_token stop) {
  model.ensureAccess();
  if (!model.isPlatformSuper()) throw unavailable("the media server is for platform administrators");
  if (model.busy()) throw unavailable("another administration operation is running");
  if (!isSafeFolderPath(path)) throw unavailable("the folder path is not a media-server path");
  const JSONValue answer = model.services().call(
      "triggerN8nWorkflow",
      JSONValue::object({{"workflow", "nextcloudListFolders"}, {"payload", JSONValue::object({{"path", path}})}}),
      std::nullopt, stop);
  model.ensureAccess();
  workflowAnswer(answer, "nextcloudListFolders");
  const JSONValue* result = answer.member("result");
  if (result == nullptr || !result->isObject()) throw unavailable("the listing has no result");
  MediaServerListing listing;
  // Paths in the answer meet the same test as the one passed in, so a folder from this listing can
  // be used for the next call.
  const auto current = result->string("currentPath");
  if (!current || !isSafeFolderPath(*current)) throw unavailable("the listing's folder is not a media-server path");
  listing.currentPath = *current;
  const JSONValue* folders = result->member("folders");
  if (folders == nullptr || !folders->isArray()) throw unavailable("the listing has no folders");
  // A missing parent, or one that is no text, leaves `parentPath` unset. A parent that is given
  // but malformed refuses the whole listing.
  if (const auto* parent = result->member("parentPath"); parent && parent->stringValue()) {
    if (!isSafeFolderPath(*parent->stringValue())) throw unavailable("the listing's parent is not a media-server path");
    listing.parentPath = *parent->stringValue();
  }
  for (const auto& entry : *folders->arrayValue()) {
    const auto name = entry.isObject() ? entry.string("name") : std::nullopt;
    const auto folder = entry.isObject() ? entry.string("path") : std::nullopt;
    // One malformed entry refuses the listing instead of being skipped. The limit of 300 counts
    // UTF-16 units, not bytes: 300 times "é" passes although it takes 600 bytes in UTF-8.
    if (!name || name->empty() || QString::fromStdString(*name).size() > 300 || !folder || !isSafeFolderPath(*folder))
      throw unavailable("a folder of the listing is malformed");
    listing.folders.push_back({*name, *folder});
  }
  return listing;
}

// Sends the id found in the link, not the link itself, and returns the answer without storing it.
JSONValue fetchYouTubeMetadata(NativeAdminModel& model, const std::string& link, std::stop_token stop) {
  ensureContentRights(model);
  const auto id = youTubeVideoID(link);
  if (!id) throw unavailable("the link names no video of the platform");
  JSONValue answer = model.services().call("getYouTubeMetadata", JSONValue::object({{"videoId", *id}}), std::nullopt, stop);
  model.ensureAccess();
  // The answer must repeat the id that was asked for, so the details of another video cannot end
  // up in the editor. A missing id fails this comparison too.
  if (!answer.isObject() || answer.objectValue()->empty() || answer.string("id") != *id)
    throw unavailable("the platform's answer names another video");
  return answer;
}

// Sends title and description only and gives back the translations per language. Nothing is stored
// here; mergeVideoTranslations can combine the result with existing translations.
JSONValue translateVideoContent(NativeAdminModel& model, const std::string& id, const JSONValue& values,
                                std::stop_token stop) {
  ensureContentRights(model);
  if (model.busy()) throw unavailable("another administration operation is running");
  if (!isDocumentID(id)) throw unavailable("the video id is malformed");
  const JSONValue answer = runHeld(model, [&] {
    return model.services().call(
        "translateContent",
        JSONValue::object({{"collection", "videos"},
                           {"docId", id},
                           {"documentData", JSONValue::object({{"titel", values.string("titel").value_or("")},
                                                               {"beschrijving", values.string("beschrijving").value_or("")}})}}),
        std::nullopt, stop);
  });
  const auto* translations = answer.member("translations");
  // "success" must be present and true; comparing the optional with true makes a missing flag a
  // failure.
  if (!answer.isObject() || answer.flag("success") != true || translations == nullptr || !translations->isObject())
    throw unavailable("the translation answer is unusable");
  const auto languages = contentLanguages();
  // One unknown language code, or one language whose value is no object, refuses the whole answer,
  // so no partial result is returned.
  for (const auto& [code, fields] : *translations->objectValue())
    if (std::find(languages.begin(), languages.end(), code) == languages.end() || !fields.isObject())
      throw unavailable("the translation answer names an unknown language");
  return *translations;
}

// Merges field by field within each language. With "titel" A and "beschrijving" B stored for "en"
// and an answer of just "titel" C, the result is C and B. Languages missing from the answer stay
// as they were.
JSONValue mergeVideoTranslations(const JSONValue* stored, const JSONValue& answered) {
  JSONValue merged = stored && stored->isObject() ? *stored : JSONValue::object();
  if (!answered.isObject()) return merged;
  for (const auto& [language, fields] : *answered.objectValue()) {
    if (!fields.isObject()) continue;
    const auto* current = merged.member(language);
    // A stored language that is no object is replaced by a new one, as there are no fields in it
    // to keep.
    JSONValue entry = current && current->isObject() ? *current : JSONValue::object();
    for (const auto& [key, value] : *fields.objectValue()) entry[key] = value;
    merged[language] = std::move(entry);
  }
  return merged;
}

// The quiz is validated before the call and again after merging, so the caller gets either a
// usable document or an exception.
JSONValue translateQuizDocument(NativeAdminModel& model, const JSONValue& quiz, std::stop_token stop) {
  ensureContentRights(model);
  if (model.busy()) throw unavailable("another administration operation is running");
  if (!isValidQuizDocument(quiz)) throw unavailable("the quiz is not valid");
  JSONValue::Array targets;
  for (const auto language : contentLanguages()) targets.emplace_back(std::string(language));
  const JSONValue answer = runHeld(model, [&] {
    // The language list is moved into the request, so this function must run no more than once per
    // call.
    return model.services().call("translateQuiz",
                                 JSONValue::object({{"quizJson", quiz}, {"targetLanguages", JSONValue(std::move(targets))}}),
                                 300.0, stop);
  });
  const auto* localized = answer.member("localizedQuiz");
  if (!answer.isObject() || answer.flag("success") != true || localized == nullptr || !localized->isObject())
    throw unavailable("the quiz translation answer is unusable");
  auto merged = mergeQuizTranslations(quiz, *localized);
  // The merge gives no result when the answer cannot be fitted to the quiz; that and a merged quiz
  // that is no longer valid are refused alike.
  if (!merged || !isValidQuizDocument(*merged)) throw unavailable("the translated quiz does not match the quiz");
  return *merged;
}

// Both filters must hold, and an empty one lets everything pass. The category must match exactly,
// while the search finds parts of words.
bool videoMatches(const DocumentData& data, std::string_view search, std::string_view category) {
  if (!category.empty()) {
    const auto* own = textOf(data, "categorie");
    if (own == nullptr || *own != category) return false;
  }
  // Built with an explicit length because a string view need not end in a zero. After trimming, a
  // search of spaces alone counts as no search.
  const QString needle = QString::fromUtf8(search.data(), static_cast<qsizetype>(search.size())).trimmed();
  if (needle.isEmpty()) return true;
  // A hit in either field is enough, whatever the case: " Les " finds a video titled
  // "Wiskundeles".
  for (const char* key : {"titel", "beschrijving"})
    if (const auto* text = textOf(data, key); text && QString::fromStdString(*text).contains(needle, Qt::CaseInsensitive))
      return true;
  return false;
}

}  // namespace corvane::app::admin
