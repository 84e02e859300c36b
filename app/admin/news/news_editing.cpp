/*
 * Saves central news items, lists, uploads and reads their media, and requests translations of
 * their texts. Each entry point first refuses anyone who is not a platform super administrator,
 * and access is checked again after waits on the backend. saveNews prepares references and a list
 * position outside its transaction, then verifies the stored documents inside it before writing.
 * Uploading and translating run inside runHeld, so they occupy the model while they last.
 */
#include "admin/news/news_editing.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/native_admin_model.h"
#include "admin/news/news_operations.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

namespace {

// Also the end test of loadNewsMedia: a page with fewer documents than this is the last one.
constexpr std::int64_t kMediaPage = 200;

void ensureNewsAccess(NativeAdminModel& model) {
  model.ensureAccess();
  if (!model.isPlatformSuper()) throw unavailable("central news belongs to the central platform administration");
}

// A missing field, a value of another type and an empty text all look the same to the caller.
std::string stringFieldAt(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string();
}


// These four conditions match the video query in loadNewsMedia. Keep them in step, or the picker
// offers videos that saveNews refuses.
bool isPublishedCentralVideo(const DocumentData& data) {
  const auto meta = data.find("_fl_meta_");
  const auto* map = meta == data.end() ? nullptr : meta->second.mapValue();
  return map && stringFieldAt(*map, "locale") == "default" && stringFieldAt(*map, "env") == "production" &&
         stringFieldAt(*map, "schema") == "videos" && stringFieldAt(*map, "status") == "publish";
}

// The fields written for the values (creation: the whole record).
DocumentData newsPayload(const NewsValues& values, const DocumentReference& image,
                         const std::optional<DocumentReference>& video) {
  // Starts from a copy of all values and then replaces those that are stored in another form.
  // "_nativeStatus" only carries the status to statusOf() and is not a field of the record.
  DocumentData payload = values;
  payload.erase("_nativeStatus");
  // The values hold the image as a plain id, while the record holds an array with one reference.
  payload["beeld"] = DocumentValue(DocumentValue::Array{DocumentValue(image)});
  const auto date = values.find("datum");
  const auto when = date != values.end() ? date->second.timestampValue() : std::nullopt;
  // A missing date, or one that is not a timestamp, becomes the current time.
  payload["datum"] =
      DocumentValue(newsDateText(when.value_or(backend::Timestamp::fromTimePoint(std::chrono::system_clock::now()))));
  payload["externeLink"] = DocumentValue(stringFieldAt(values, "linkType") == "external");
  // The plain video id is always removed and comes back only as a reference. An id left over from
  // an earlier link type is therefore not written.
  payload.erase("videoReference");
  if (video) payload["videoReference"] = DocumentValue(*video);
  return payload;
}

// Without a text in "_nativeStatus" the item is published.
std::string statusOf(const NewsValues& values) {
  const auto it = values.find("_nativeStatus");
  return it != values.end() && it->second.stringValue() ? *it->second.stringValue() : std::string("publish");
}

// "naam" for the pickers: the image's file name or the video's title, else
// its object name, else the id.
AdminManagedRecord mediaEntry(const backend::DocumentSnapshot& document, bool images) {
  // The document must exist, which loadNewsMedia checks before the call. "naam" is added to a copy
  // and is not stored.
  DocumentData data = *document.data;
  const auto* title = data.contains(images ? "originalFileName" : "titel")
                          ? data.find(images ? "originalFileName" : "titel")->second.stringValue()
                          : nullptr;
  const auto* file = data.contains("file") ? data.find("file")->second.stringValue() : nullptr;
  // Only a missing or non-text title falls through to the object name and then to the id; an empty
  // text is used as it is.
  const std::string name = title ? *title : file ? *file : document.id();
  data["naam"] = DocumentValue(name);
  return {document.id(), std::move(data)};
}

}  // namespace

// Checks that need no backend come first, then the position of a new item is found, and the
// transaction does the rest. An update skips the search for a position.
void saveNews(NativeAdminModel& model, const std::string& id, const NewsValues& values,
              const std::optional<AdminManagedRecord>& original, std::stop_token stop) {
  if (!model.isPlatformSuper()) throw unavailable("central news belongs to the central platform administration");
  if (!isDocumentID(id)) throw unavailable("not a news id");
  if (!isValidNewsValues(values)) throw unavailable("the news values are incomplete");
  // newsPayload copies the values into the record, so a key outside the known fields would end up
  // in the database.
  for (const auto& [key, value] : values)
    if (!newsKnownFields().contains(key)) throw unavailable("an unknown news field: " + key);

  std::optional<AdminManagedRecord> minimum;
  std::int64_t order = 0;
  if (!original) {
    const auto records = loadNews(model, stop);
    // The strict comparison keeps the first of several records with the same smallest order. With
    // no records `minimum` stays empty and the new item gets order 0.
    for (const auto& record : records)
      if (!minimum || newsRecordOrder(record.data) < newsRecordOrder(minimum->data)) minimum = record;
    if (minimum) {
      const std::int64_t smallest = newsRecordOrder(minimum->data);
      // The new order is one below the smallest, so 5 gives 4. The lowest smallest value accepted
      // is -kNewsOrderLimit + 1, which gives exactly -kNewsOrderLimit.
      if (smallest < -kNewsOrderLimit + 1 || smallest > kNewsOrderLimit)
        throw foundation::FileFailure(foundation::FileFailureCode::tooLarge, "no lower news order is left");
      order = smallest - 1;
    }
  }
  const DocumentPath newsPath("nieuws/" + id);
  const std::string imageID = stringFieldAt(values, "beeld");
  if (!isDocumentID(imageID)) throw unavailable("not an image id");
  const std::string database = model.global().name();
  const DocumentReference image{database, "bestanden/" + imageID};
  std::optional<DocumentReference> video;
  // For any other link type `video` stays empty, which makes an update delete the stored
  // reference.
  if (stringFieldAt(values, "linkType") == "video") {
    const std::string videoID = stringFieldAt(values, "videoReference");
    if (!isDocumentID(videoID)) throw unavailable("not a video id");
    video = DocumentReference{database, "videos/" + videoID};
  }
  const std::string status = statusOf(values);
  NativeAdminModel* guarded = &model;
  model.global().runTransaction(
      [&, guarded](backend::Transaction& transaction) {
        // Access is checked inside the transaction because loading the news list may have taken a
        // while.
        guarded->ensureAccess();
        // All reads and checks come before the first write, so a refusal throws while nothing has
        // been queued.
        const auto stored = transaction.get(newsPath);
        if (original) {
          // The whole record is compared, so a difference in any field refuses the update, not
          // just one in the edited fields. exists() is tested before the data is dereferenced.
          if (original->id != id || !stored.exists() || !isNewsRecord(*stored.data) || *stored.data != original->data ||
              newsMailPending(*stored.data))
            throw unavailable("the news item changed since it was opened, or its mail run is pending");
        } else if (stored.exists()) {
          throw unavailable("a news item with this id exists");
        }
        // The image and video are read again here, since either may have changed after it was
        // picked.
        const auto file = transaction.get(DocumentPath(image.path));
        if (!file.exists() || !isNewsImageFile(*file.data)) throw unavailable("not a news image");
        if (video) {
          const auto clip = transaction.get(DocumentPath(video->path));
          if (!clip.exists() || !isPublishedCentralVideo(*clip.data)) throw unavailable("not a published video");
        }
        // `order` was calculated from this record, so the creation is refused if the record has
        // been changed or removed. It is set for creations only.
        if (minimum) {
          const auto lowest = transaction.get(DocumentPath("nieuws/" + minimum->id));
          if (!lowest.exists() || !isNewsRecord(*lowest.data) || *lowest.data != minimum->data)
            throw unavailable("the first news item changed meanwhile");
        }
        DocumentData payload = newsPayload(values, image, video);
        if (original) {
          std::vector<std::pair<FieldPath, DocumentValue>> fields;
          // fromSegments takes the key as one whole name, while the metadata paths below are
          // written with a dot to reach inside "_fl_meta_". Only those three metadata fields are
          // named, so the creation details are not part of the update.
          for (auto& [key, value] : payload) fields.emplace_back(FieldPath::fromSegments({key}), value);
          fields.emplace_back(FieldPath("_fl_meta_.status"), DocumentValue(status));
          fields.emplace_back(FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp());
          fields.emplace_back(FieldPath("_fl_meta_.lastModifiedBy"), DocumentValue(guarded->uid()));
          std::vector<backend::FieldTransform> transforms;
          // An update touches only the fields it names, and newsPayload merely leaves the
          // reference out. Without this transform the old video would stay on the item.
          if (!video) transforms.push_back(backend::FieldTransform::deleteField(FieldPath("videoReference")));
          transaction.update(newsPath, std::move(fields), std::move(transforms));
        } else {
          payload["order"] = DocumentValue(order);
          addNewsCreationFields(payload, id, guarded->uid(), status);
          transaction.create(newsPath, std::move(payload));
        }
        // Clearing the expiry in the same transaction ties it to the save: the image is kept only
        // when the news item is really written.
        transaction.update(DocumentPath(image.path), {{FieldPath("vervaltOp"), DocumentValue(nullptr)}});
      },
      {}, stop);
}

std::vector<AdminManagedRecord> loadNewsMedia(NativeAdminModel& model, bool images, std::stop_token stop) {
  ensureNewsAccess(model);
  // The image filters correspond to fields that uploadNewsImage writes, so an uploaded image shows
  // up here. Changing one side means changing the other.
  auto query = images ? backend::Query(backend::CollectionPath("bestanden"))
                            .whereEqualTo("_fl_meta_.locale", DocumentValue("default"))
                            .whereEqualTo("type", DocumentValue("images"))
                            .whereEqualTo("isOpenbaar", DocumentValue(true))
                      : backend::Query(backend::CollectionPath("videos"))
                            .whereEqualTo("_fl_meta_.locale", DocumentValue("default"))
                            .whereEqualTo("_fl_meta_.env", DocumentValue("production"))
                            .whereEqualTo("_fl_meta_.schema", DocumentValue("videos"))
                            .whereEqualTo("_fl_meta_.status", DocumentValue("publish"));
  std::vector<AdminManagedRecord> out;
  std::optional<backend::DocumentSnapshot> last;
  while (true) {
    // Cancelling throws instead of returning the pages read so far, so a caller cannot take a
    // partial list for the full one.
    if (stop.stop_requested()) throw backend::BackendError(backend::BackendErrorCode::cancelled, "cancelled");
    auto page = query.limit(kMediaPage);
    if (last) page = page.startAfter(*last);
    const auto read = model.global().query(page, backend::Source::server, stop);
    model.ensureAccess();
    for (const auto& document : read.documents)
      if (document.exists() && (!images || isNewsImageFile(*document.data))) out.push_back(mediaEntry(document, images));
    // Counts the documents read, not those kept, because filtering may shorten a full page. With
    // 450 documents the pages hold 200, 200 and 50; with 400 a third, empty page ends the loop.
    if (static_cast<std::int64_t>(read.documents.size()) < kMediaPage) break;
    // The next page starts after the last document read, even if that one was filtered out.
    last = read.documents.back();
  }
  return out;
}

AdminManagedRecord uploadNewsImage(NativeAdminModel& model, backend::ObjectStorage& storage, const core::Bytes& png,
                                   const std::string& title, std::stop_token stop) {
  ensureNewsAccess(model);
  // Size and signature are checked before the busy flag is taken and before anything is stored.
  if (png.size() > kMaxNewsImageUploadBytes || !hasPNGSignature(core::charView(png)))
    throw unavailable("a news image is a PNG of at most 5 MB");
  return runHeld(model, [&] {
    std::string id = core::randomUuid();
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF.
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string file = id + ".png";
    const std::string name = newsImageName(title);
    // The object is stored before its record, so a record is not written for an image that failed
    // to upload. If a later step fails, the object remains without a record.
    storage.putBytes(std::string(kNewsImageFolder) + file, png, backend::UploadOptions{"image/png", {}}, stop);
    model.ensureAccess();
    DocumentData record{{"id", DocumentValue(id)},
                        {"file", DocumentValue(file)},
                        {"originalFileName", DocumentValue(name)},
                        {"contentType", DocumentValue("image/png")},
                        {"storagePath", DocumentValue(std::string(kNewsImageFolder))},
                        {"type", DocumentValue("images")},
                        {"status", DocumentValue("afgerond")},
                        {"isGegenereerd", DocumentValue(false)},
                        {"isOpenbaar", DocumentValue(true)},
                        {"vervaltOp", DocumentValue(nullptr)},
                        {"folderId", DocumentValue(DocumentReference{model.global().name(), "folders/" + model.uid()})},
                        {"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(model.uid())},
                                                                       {"createdDate", DocumentValue::serverTimestamp()},
                                                                       {"docId", DocumentValue(id)},
                                                                       {"locale", DocumentValue("default")}})}};
    model.global().commit(backend::WriteBatch().set(DocumentPath("bestanden/" + id), record), stop);
    // Added after the commit, so it is returned but not stored, giving the same shape as
    // mediaEntry. "createdDate" in the returned record is still the server-time placeholder, not a
    // time that was read back.
    record["naam"] = DocumentValue(name);
    return AdminManagedRecord{id, std::move(record)};
  });
}

// The caller passes only an id; the object path comes from the stored record, after that record
// has been accepted as a news image.
core::Bytes loadNewsImage(NativeAdminModel& model, backend::ObjectStorage& storage, const std::string& fileID,
                          std::stop_token stop) {
  ensureNewsAccess(model);
  if (!isDocumentID(fileID)) throw unavailable("not an image id");
  const auto stored = model.global().get(DocumentPath("bestanden/" + fileID), backend::Source::server, stop);
  model.ensureAccess();
  if (!stored.exists() || !isNewsImageFile(*stored.data)) throw unavailable("not a news image");
  // The parts are joined without a separator, so "storagePath" must end in a slash, as
  // kNewsImageFolder does.
  const std::string path = stringFieldAt(*stored.data, "storagePath") + stringFieldAt(*stored.data, "file");
  core::Bytes bytes = storage.getBytes(path, kMaxNewsImageDownloadBytes, stop);
  // Access may have ended during the download, in which case the bytes are not handed out.
  model.ensureAccess();
  return bytes;
}

NewsTranslations translateNews(NativeAdminModel& model, const std::string& newsID, const NewsValues& values,
                               std::stop_token stop) {
  ensureNewsAccess(model);
  // A busy model refuses at once, before any text is collected.
  if (model.busy() || !isDocumentID(newsID)) throw unavailable("no translation now");
  JSONValue::Object document;
  bool anything = false;
  bool tooLong = false;
  for (const auto field : newsTranslatableFields()) {
    const std::string text = stringFieldAt(values, field);
    anything = anything || !text.empty();
    // The limit counts bytes, not characters: in UTF-8 an "é" counts as two. The result is only
    // noted here and thrown inside runHeld.
    tooLong = tooLong || text.size() > kNewsTextBytes;
    document.set(std::string(field), JSONValue(text));
  }
  // One filled text is enough; the other fields are sent as empty texts.
  if (!anything) throw unavailable("nothing to translate");
  const JSONValue answer = runHeld(model, [&] {
    if (tooLong) throw foundation::FileFailure(foundation::FileFailureCode::tooLarge, "a text is too long to translate");
    return model.services().call(
        "translateContent",
        JSONValue::object({{"collection", "nieuws"}, {"docId", newsID}, {"documentData", JSONValue(std::move(document))}}),
        kNewsTranslationTimeoutSeconds, stop);
  });
  // The answer is used only if it can be read as news translations. They are returned to the
  // caller, and this function does not write them to the item.
  auto translations = translationsOfAnswer(answer);
  if (!translations) throw unavailable("the translation answer is not one of news texts");
  return std::move(*translations);
}

}  // namespace corvane::app::admin
