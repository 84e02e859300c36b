/*
 * Loads, saves and extends the template list kept in a school's or the tenant's record, and
 * handles the files and calls around it. documentTemplateScope reads the list into a scope, which
 * a later save takes as its baseline: the transaction compares the record with scope.stored and
 * refuses when it differs. An upload stores the object, then its media record, has it analysed and
 * ends in the same save. Since these calls block, access is checked again after the reads and
 * calls whose results are used. The remaining functions fetch a template's file, list a school's
 * people, call the authoring function and manage sample files.
 */
#include "admin/templates/template_operations.h"

#include <algorithm>
#include <regex>
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include "admin/branding/private_temp_file.h"
#include "admin/model/admin_media_folders.h"
#include "admin/model/native_admin_model.h"
#include "admin/values/template_records.h"
#include "admin/values/template_survey.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "chatmodel/native_file_service.h"
#include "corvane/core/base64.h"
#include "corvane/core/uuid.h"

namespace corvane::app::admin {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;
using backend::Source;
using core::JSONValue;

namespace {

constexpr double kAdoptTimeout = 540;
constexpr double kAuthoringTimeout = 600;
// This many Base64 characters decode to at most 9,437,184 bytes, which is more than
// kMaxTemplateFileBytes (8,388,608), so writeTemplateSample also checks the size of the decoded
// file.
constexpr std::size_t kMaxSampleCharacters = 12'582'912;

const DocumentValue* field(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  return it == data.end() ? nullptr : &it->second;
}

// A missing field and one that is not text both read as empty, so callers can compare the result
// without checking for null.
std::string textOf(const DocumentValue* value) {
  return value && value->stringValue() ? *value->stringValue() : std::string();
}

// The stored list of a record: "branding.documentTemplates" when it is a
// list of maps, else empty.
DocumentValue::Array storedTemplates(const DocumentData* data) {
  if (data == nullptr) return {};
  const DocumentValue* branding = field(*data, "branding");
  const DocumentValue* list = branding ? branding->member("documentTemplates") : nullptr;
  const auto* items = list ? list->arrayValue() : nullptr;
  if (items == nullptr) return {};
  // One entry that is not a map empties the whole result. Loading and the check inside the save's
  // transaction both read through here, so they compare like with like.
  for (const auto& item : *items)
    if (item.mapValue() == nullptr) return {};
  return *items;
}

JSONValue jsonList(const DocumentValue::Array& list) {
  JSONValue out = JSONValue::array();
  for (const auto& item : list) out.push_back(item.toJSON());
  return out;
}

// A time the screens hold as milliseconds or as RFC 3339 text, back as a
// timestamp of the database.
void restoreTime(DocumentValue::Map& entry, std::string_view key) {
  const auto it = entry.find(key);
  if (it == entry.end()) return;
  // A number is cut to whole milliseconds, so 1500 becomes the timestamp one and a half seconds
  // after the epoch. Text that does not parse stays text, and a value of another type is left
  // alone.
  if (const auto number = it->second.numberValue())
    it->second = DocumentValue(backend::Timestamp::fromUnixMillis(static_cast<std::int64_t>(*number)));
  else if (const auto* text = it->second.stringValue())
    if (const auto time = backend::Timestamp::parseRfc3339(*text)) it->second = DocumentValue(*time);
}

// The list to store: an entry unchanged since loading keeps its stored
// value exactly; others are converted, with their times as timestamps.
DocumentValue::Array storedForm(const JSONValue& templates, const NativeTemplateScope& scope) {
  DocumentValue::Array out;
  for (const auto& entry : *templates.arrayValue()) {
    // Compares in JSON form because that is how the screens received the entries. Matching goes by
    // content, not position, so entries that were only reordered also keep their stored values.
    const auto same = std::find_if(scope.stored.begin(), scope.stored.end(),
                                   [&](const DocumentValue& stored) { return stored.toJSON() == entry; });
    if (same != scope.stored.end()) {
      out.push_back(*same);
      continue;
    }
    DocumentValue value = DocumentValue::fromJSON(entry);
    if (auto* map = value.mutableMap()) {
      restoreTime(*map, "createdAt");
      restoreTime(*map, "updatedAt");
    }
    out.push_back(std::move(value));
  }
  return out;
}

// Letters, digits, "_" and "-" only, 1 to 128 of them. A slash is refused, so "a/b" cannot add a
// segment to the "scholen/" path built from the id.
bool isPlainID(std::string_view id) {
  static const std::regex plain("^[A-Za-z0-9_-]{1,128}$");
  return std::regex_match(id.begin(), id.end(), plain);
}

// The metadata must match on all four points: tenant, production environment, schema and published
// status. A record without the metadata map counts as unpublished.
bool publishedHere(const DocumentData& data, const std::string& tenant, std::string_view schema) {
  const DocumentValue* meta = field(data, "_fl_meta_");
  if (meta == nullptr || meta->mapValue() == nullptr) return false;
  return textOf(meta->member("locale")) == tenant && textOf(meta->member("env")) == "production" &&
         textOf(meta->member("schema")) == schema && textOf(meta->member("status")) == "publish";
}

std::string lowerCase(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // bytes of UTF-8 text can be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string personName(const DocumentData& data) {
  return textOf(field(data, "naam")) + " (" + textOf(field(data, "email")) + ")";
}

}  // namespace

// The two branches differ in database, in who may read and in how canEdit is found. The tenant's
// list is refused outright to other roles, while a school's list loads for whoever passes
// ensureAccess, with canEdit false unless the role allows changes.
NativeTemplateScope documentTemplateScope(NativeAdminModel& model, const std::string& school, std::stop_token stop) {
  model.ensureAccess();
  NativeTemplateScope scope;
  if (!school.empty()) {
    if (!isPlainID(school)) throw unavailable("not a school id");
    const DocumentPath path("scholen/" + school);
    const auto document = model.db().get(path, Source::server, stop);
    // The read blocks, and the right to see its result may have ended meanwhile, so access is
    // checked again before the document is used.
    model.ensureAccess();
    if (!document.exists() || !publishedHere(*document.data, model.tenantKey(), "scholen"))
      throw unavailable("the school is missing or unpublished");
    scope.reference = path;
    scope.school = school;
    scope.canEdit = model.hasRole("super") || model.hasRole("admin");
    scope.stored = storedTemplates(&*document.data);
    if (const DocumentValue* departments = field(*document.data, "afdelingen"); departments && departments->arrayValue())
      for (const auto& item : *departments->arrayValue())
        if (item.stringValue()) scope.departments.push_back(*item.stringValue());
  } else {
    if (!model.hasRole("badmin") && !model.hasRole("super")) throw unavailable("the tenant's templates are for boards");
    const NativeAiPolicyTarget tenant = model.canWriteModels(stop);
    scope.reference = DocumentPath("tenants/" + tenant.sourceID);
    const JSONValue* writable = tenant.data.member("_nativeCanWriteModels");
    // Only a boolean true gives the right to edit; a missing flag or a value of another type
    // leaves the list read-only.
    scope.canEdit = writable && writable->boolValue() == true;
    const auto document = model.global().get(scope.reference, Source::server, stop);
    model.ensureAccess();
    // Without a record the list loads as empty, but a save is still refused later, since its
    // transaction requires the record to exist.
    if (document.exists()) scope.stored = storedTemplates(&*document.data);
  }
  // Built from scope.stored through toJSON, the same conversion storedForm uses to recognise an
  // entry that was not touched.
  scope.templates = jsonList(scope.stored);
  return scope;
}

JSONValue templateFilesPayload(const NativeAdminModel& model, const std::string& school) {
  JSONValue payload = JSONValue::object({{"tenant", model.tenantKey()}, {"env", "production"}});
  if (!school.empty()) payload["schoolId"] = school;
  return payload;
}

// Whatever the call throws ends here, so a save that has already been written is not reported as
// failed because of its cleanup.
void releaseTemplateFiles(NativeAdminModel& model, const std::string& school, std::stop_token stop) {
  try {
    (void)model.services().call("releaseDocumentTemplateFiles", templateFilesPayload(model, school), std::nullopt, stop);
  } catch (...) {
    // The backend releases unused files on its own later as well.
  }
}

// The order matters: adopt the files, write the list, then release. A failed adoption or a refused
// transaction leaves the stored list as it was, and the release runs only once the new list is in
// the record.
void saveDocumentTemplates(NativeAdminModel& model, const JSONValue& templates, const NativeTemplateScope& scope,
                           std::stop_token stop) {
  model.ensureAccess();
  if (!scope.canEdit || !templates.isArray() || templates.arrayValue()->size() > kMaxDocumentTemplates)
    throw unavailable("the template list may not be saved");
  for (const auto& entry : *templates.arrayValue())
    if (!entry.isObject()) throw unavailable("a template is not a map");
  // Remembered before the blocking calls, to notice after the write that another school was
  // selected meanwhile.
  const std::string selected = model.schoolID();
  // An empty list, as after deleting the last template, names no files, so there is nothing to
  // adopt.
  if (!templates.arrayValue()->empty()) {
    JSONValue payload = templateFilesPayload(model, scope.school);
    payload["fileIds"] = JSONValue(templateFileIDs(templates));
    const JSONValue answer = model.services().call("adoptDocumentTemplateFiles", payload, kAdoptTimeout, stop);
    if (!answer.isObject() || answer.flag("success") != true) throw AdminFailure(model.adminText("BRANDING.SAVE_ERROR"));
    model.ensureAccess();
  }
  const DocumentValue::Array list = storedForm(templates, scope);
  // Must be the same choice of database as in documentTemplateScope, because scope.reference is
  // only a path and does not say which database it belongs to.
  backend::DocumentDatabase& database = scope.school.empty() ? model.global() : model.db();
  const std::string uid = model.uid();
  const std::string changed = model.adminText("NATIVE.CHANGED_ELSEWHERE");
  database.runTransaction(
      [&](backend::Transaction& transaction) {
        const auto document = transaction.get(scope.reference);
        // Two editors load [A] and the first saves [A, B]. The second one's transaction then reads
        // [A, B], finds it unlike its baseline [A] and throws before updating, so B is not lost.
        if (!document.exists() || storedTemplates(&*document.data) != scope.stored) throw AdminFailure(changed);
        transaction.update(scope.reference, {{FieldPath::fromSegments({"branding", "documentTemplates"}), DocumentValue(list)},
                                             {FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp()},
                                             {FieldPath("_fl_meta_.lastModifiedBy"), DocumentValue(uid)}});
      },
      {}, stop);
  model.ensureAccess();
  // The list is already stored here and this throw does not undo it; it tells the caller that the
  // selection moved on, and the release is skipped.
  if (model.schoolID() != selected) throw unavailable("the selected school changed while saving");
  releaseTemplateFiles(model, scope.school, stop);
}

JSONValue uploadedTemplateEntry(const std::string& id, const std::string& fileName, const std::string& storagePath,
                                const JSONValue& fields, std::chrono::system_clock::time_point now) {
  static const std::regex docx("\\.docx$", std::regex::icase);
  // Removes the ending in any letter case, so "Plan.DOCX" is named "Plan", while the entry's
  // fileName keeps the ending.
  std::string name = std::regex_replace(fileName, docx, "");
  // At most 120 characters (whole UTF-8 sequences).
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(name);
  // Counts code points, while truncate takes UTF-16 units, so moveIndex32 translates between them.
  // A name of 121 emoji of two units each is cut at unit 240, which is 120 whole characters and no
  // split pair.
  if (wide.countChar32() > 120) {
    wide.truncate(wide.moveIndex32(0, 120));
    // toUTF8String appends to its target, so the long name has to be emptied first.
    name.clear();
    wide.toUTF8String(name);
  }
  // A file called just ".docx" passes the upload's check and has nothing left once the ending is
  // removed.
  if (name.empty()) name = "Word";
  const JSONValue list = fields.isArray() ? fields : JSONValue::array();
  return JSONValue::object({{"id", id},
                            {"name", name},
                            {"description", ""},
                            {"visualType", "overig"},
                            {"enabled", true},
                            {"fileName", fileName},
                            {"fileUrl", ""},
                            {"storagePath", storagePath},
                            {"fields", list},
                            {"surveyJson", makeTemplateSurvey(name, list)},
                            {"createdAt", JSONValue(now)},
                            {"updatedAt", JSONValue(now)}});
}

std::string uploadDocumentTemplate(NativeAdminModel& model, backend::ObjectStorage& storage, const core::Bytes& bytes,
                                   const std::string& fileName, const NativeTemplateScope& scope, std::stop_token stop) {
  model.ensureAccess();
  const std::size_t count = scope.templates.isArray() ? scope.templates.arrayValue()->size() : 0;
  const std::string lower = lowerCase(fileName);
  // Refuses before anything is stored. A list of 99 templates can take one more; at 100 the save
  // at the end would refuse, after the file had already been uploaded.
  if (!scope.canEdit || bytes.empty() || static_cast<std::int64_t>(bytes.size()) > kMaxTemplateFileBytes ||
      lower.size() < 5 || lower.compare(lower.size() - 5, 5, ".docx") != 0 || count >= kMaxDocumentTemplates)
    throw AdminFailure(model.adminText("BRANDING.TEMPLATE_UPLOAD_ERROR"));
  // Control characters and the characters reserved in file names become "_", so "a:b?.docx" is
  // stored as "a_b_.docx". Other bytes, those of UTF-8 letters included, stay as they are.
  std::string cleaned = fileName;
  for (char& c : cleaned)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
  // One id ties the parts together: it starts the object's file name, is the media record's
  // document id, goes to the analysis as fileId and becomes the id of the list entry.
  const std::string id = lowerCase(core::randomUuid());
  const std::string tenant = model.tenantKey();
  const auto location = templateFileLocation(tenant, id, id + "-" + cleaned);
  if (!location) throw unavailable("no storage path for the template");

  ensureAdminMediaFolders(model, stop);
  backend::UploadOptions options;
  options.contentType = std::string(kDocxContentType);
  // The object goes up before its record, so a failed upload leaves no record that points to
  // nothing.
  storage.putBytes(location->storagePath, core::ByteView(bytes), options, stop);
  model.ensureAccess();
  const std::string uid = model.uid();
  // Here "storagePath" holds the folder and "file" the name, whereas the list entry's
  // "storagePath" holds the full path that downloadDocumentTemplate reads.
  const DocumentData record{
      {"id", DocumentValue(id)},
      {"contentType", DocumentValue(std::string(kDocxContentType))},
      {"isGegenereerd", DocumentValue(false)},
      {"file", DocumentValue(location->fileName)},
      {"storagePath", DocumentValue(location->folder)},
      {"tenant", DocumentValue(tenant)},
      {"visibility", DocumentValue("admin")},
      {"type", DocumentValue("files")},
      {"status", DocumentValue("afgerond")},
      {"vervaltOp", DocumentValue(nullptr)},
      {"folderId", DocumentValue(DocumentReference{model.global().name(), "folders/" + uid})},
      {"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(uid)},
                                                     {"createdDate", DocumentValue::serverTimestamp()},
                                                     {"docId", DocumentValue(id)},
                                                     {"locale", DocumentValue(tenant)}})}};
  try {
    model.global().commit(backend::WriteBatch().set(DocumentPath("bestanden/" + id), record), stop);
  } catch (...) {
    try {
      // Called without the stop token, so a stop that ended the commit does not also keep the
      // object from being removed.
      storage.remove(location->storagePath);
    } catch (...) {
      // Already gone.
    }
    // The inner handler has ended by now, so this passes on the commit's failure, not one from the
    // removal.
    throw;
  }
  model.ensureAccess();
  const JSONValue analysis =
      model.services().call("analyseerWordTemplate", JSONValue::object({{"fileId", id}, {"tenant", tenant}}), std::nullopt, stop);
  model.ensureAccess();
  // Fields are taken over only if every item is a map; a single other item leaves the list empty.
  // The upload goes on either way, and the template is then saved without fields.
  JSONValue fields = JSONValue::array();
  if (const JSONValue* found = analysis.isObject() ? analysis.member("fields") : nullptr; found && found->isArray()) {
    const auto& items = *found->arrayValue();
    if (std::all_of(items.begin(), items.end(), [](const JSONValue& item) { return item.isObject(); })) fields = *found;
  }
  JSONValue list = scope.templates.isArray() ? scope.templates : JSONValue::array();
  list.push_back(uploadedTemplateEntry(id, cleaned, location->storagePath, fields, std::chrono::system_clock::now()));
  // The scope is still the baseline, so the older entries keep their stored values, and a list
  // changed elsewhere during the upload is refused here too.
  saveDocumentTemplates(model, list, scope, stop);
  return id;
}

std::filesystem::path downloadDocumentTemplate(NativeAdminModel& model, backend::ObjectStorage& storage,
                                               const JSONValue& entry, std::stop_token stop) {
  model.ensureAccess();
  const auto path = entry.isObject() ? entry.string("storagePath") : std::nullopt;
  const std::string own = "tenantDocs/" + model.tenantKey() + "/adminDocs/files/";
  // rfind with position 0 is a starts-with test. The path must begin with one of the two folders
  // and contain no "..", which could lead out of them.
  if (!path || path->find("..") != std::string::npos ||
      (path->rfind(own, 0) != 0 && path->rfind("flamelink/media/", 0) != 0))
    throw unavailable("the template's file is not one of this tenant");
  const core::Bytes bytes = storage.getBytes(*path, kMaxTemplateFileBytes, stop);
  model.ensureAccess();
  if (bytes.empty()) throw unavailable("the template's file is empty");
  return writePrivateTempFile("template-", "docx", core::ByteView(bytes));
}

// Without a school the people stay empty and only the given departments are returned. With one,
// both collections are read, filtered and sorted together by name.
JSONValue documentTemplateAudience(NativeAdminModel& model, const std::string& school,
                                   const std::vector<std::string>& departments, std::stop_token stop) {
  model.ensureAccess();
  JSONValue people = JSONValue::array();
  if (!school.empty()) {
    const DocumentValue reference(DocumentReference{model.db().name(), "scholen/" + school});
    const backend::Timestamp now = backend::Timestamp::fromTimePoint(std::chrono::system_clock::now());
    struct Person {
      std::string path;
      std::string name;
    };
    std::vector<Person> found;
    for (const std::string collection : {"medewerkers", "leerlingen"}) {
      // An employee can belong to several schools, held as an array of references, while a student
      // holds one reference, so each collection needs its own filter.
      const auto query = collection == "medewerkers"
                             ? model.publishedQuery(collection).whereArrayContains("alleVestigingen", reference)
                             : model.publishedQuery(collection).whereEqualTo("school", reference);
      const auto result = model.db().query(query, Source::server, stop);
      model.ensureAccess();
      for (const auto& document : result.documents) {
        if (!document.exists()) continue;
        const DocumentData& data = *document.data;
        // Only an explicit false drops a person; a record without the field counts as active.
        if (const DocumentValue* active = field(data, "isActive"); active && active->boolValue() == false) continue;
        // An expiry equal to the present moment has already passed. A record with no expiry, or
        // one that is not a timestamp, stays in.
        if (const DocumentValue* expiry = field(data, "vervaltOp"))
          if (const auto until = expiry->timestampValue(); until && !(*until > now)) continue;
        found.push_back({collection + "/" + document.id(), personName(data)});
      }
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(model.services().language().c_str()), status));
    std::stable_sort(found.begin(), found.end(), [&](const Person& a, const Person& b) {
      // If no collator could be made for the language, names are compared by their bytes, so the
      // list is still sorted.
      if (U_FAILURE(status) || !collator) return a.name < b.name;
      // Each comparison gets its own status, because ICU functions do nothing when handed one that
      // already reports a failure.
      UErrorCode compare = U_ZERO_ERROR;
      return collator->compareUTF8(a.name, b.name, compare) == UCOL_LESS;
    });
    for (auto& person : found) people.push_back(JSONValue::object({{"path", person.path}, {"name", person.name}}));
  }
  return JSONValue::object({{"people", std::move(people)}, {"departments", JSONValue(departments)}});
}

JSONValue callTemplateFunction(NativeAdminModel& model, std::string_view name, const std::string& school,
                               JSONValue payload, std::stop_token stop) {
  if (!model.canOpen() || name != "authorDocumentTemplateWithAi") throw unavailable("not a template function");
  model.ensureAccess();
  const std::string selected = model.schoolID();
  if (!payload.isObject()) payload = JSONValue::object();
  // Set after the caller's payload is taken, so a tenant or environment it already contained is
  // overwritten.
  payload["tenant"] = model.tenantKey();
  payload["env"] = "production";
  if (!school.empty()) payload["schoolId"] = school;
  JSONValue answer = model.services().call(std::string(name), payload, kAuthoringTimeout, stop);
  model.ensureAccess();
  // The answer belongs to the school selected when the call began, so it is dropped if the
  // selection changed during the wait.
  if (model.schoolID() != selected) throw unavailable("the selected school changed during the call");
  if (!answer.isObject()) throw unavailable("the template function answered no map");
  return answer;
}

std::filesystem::path writeTemplateSample(const JSONValue* sampleBase64) {
  if (sampleBase64 == nullptr || !sampleBase64->isString() || sampleBase64->stringValue()->size() > kMaxSampleCharacters)
    throw unavailable("no sample document");
  const chatmodel::PreviewCopy copy = chatmodel::base64PreviewCopy(*sampleBase64->stringValue(), "sample.docx", {});
  // The overload with an error code does not throw, so an unreadable size takes the same path
  // below that removes the copy.
  std::error_code unreadable;
  const auto size = std::filesystem::file_size(copy.file, unreadable);
  if (unreadable || size == 0 || size > static_cast<std::uintmax_t>(kMaxTemplateFileBytes)) {
    // The caller gets no path when this throws, so the copy has to be removed here.
    chatmodel::removePreviewCopy(copy.file, {});
    throw unavailable("the sample document is unusable");
  }
  return copy.file;
}

void removeTemplatePreview(const std::filesystem::path& file) noexcept {
  // The editor shows files of two origins: a sample from writeTemplateSample sits in a preview
  // folder of its own, which goes with it, while a file from downloadDocumentTemplate is removed
  // by itself.
  if (chatmodel::isPreviewCopy(file, {})) {
    chatmodel::removePreviewCopy(file, {});
  } else {
    removeQuietly(file);
  }
}

}  // namespace corvane::app::admin
