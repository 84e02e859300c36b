/*
 * Checks and completes the save of a video before it is handed to saveVideo. saveVideoRecord goes
 * in order: refusals that need no reads, server reads of the school and the subject, the place of
 * a new video, then the write. The school and subject checks take their documents through a reader
 * function, so the same rules serve plain server reads and the reads of a transaction.
 * save.firstListed connects the two: it is set here with the new order and compared with the
 * stored record in checkVideoSaveScope.
 */
#include "admin/content/video_save_scope.h"

#include <cmath>

#include "admin/model/admin_tables.h"
#include "admin/model/native_admin_model.h"
#include "corvane/backend/document_database.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;

// The result points into data and is valid only as long as that record lives. A missing map, a
// missing key and a value that is not text all give null.
const std::string* savedMetaText(const DocumentData& data, const char* key) {
  const auto meta = data.find("_fl_meta_");
  if (meta == data.end() || meta->second.mapValue() == nullptr) return nullptr;
  const auto found = meta->second.mapValue()->find(key);
  return found == meta->second.mapValue()->end() ? nullptr : found->second.stringValue();
}

// A published record of this tenant's collection.
bool isPublishedRecord(const NativeAdminModel& model, const DocumentData& data, const char* schema) {
  const auto* locale = savedMetaText(data, "locale");
  const auto* env = savedMetaText(data, "env");
  const auto* kind = savedMetaText(data, "schema");
  const auto* status = savedMetaText(data, "status");
  return locale && *locale == model.tenantKey() && env && *env == "production" && kind && *kind == schema && status &&
         *status == "publish";
}

// "scholen/12" gives "12"; a path without a slash comes back whole.
std::string lastSegment(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

DocumentData readPublished(NativeAdminModel& model, const std::string& path, const char* schema,
                           const VideoSaveRead& read) {
  // A missing document and one that fails the check end in the same refusal; schema is both the
  // value to match and the choice of word in the message.
  const auto data = read(DocumentPath(path));
  if (!data || !isPublishedRecord(model, *data, schema))
    throw unavailable(std::string("the video's ") + (std::string(schema) == "scholen" ? "school" : "subject") +
                      " is no longer available");
  return *data;
}

void checkSchoolAndSubjectThrough(NativeAdminModel& model, const VideoSave& save, const VideoSaveRead& read) {
  const std::string school = videoSaveSchool(model, save.original);
  // The central tenant skips the school read, but its subject is still checked below.
  if (model.tenantKey() != NativeAdminModel::kCentralTenant && !school.empty()) {
    if (!isDocumentID(school)) throw unavailable("the video's school id is malformed");
    readPublished(model, "scholen/" + school, "scholen", read);
  }
  const auto* subject = save.values.isObject() ? save.values.member("vak") : nullptr;
  if (subject == nullptr || subject->stringValue() == nullptr || subject->stringValue()->empty()) return;
  if (!isDocumentID(*subject->stringValue())) throw unavailable("the subject id is malformed");
  const DocumentData data = readPublished(model, "vakken/" + *subject->stringValue(), "vakken", read);
  // A subject without a school serves every school.
  const auto owner = data.find("schoolRef");
  // The comparison also runs when school is empty, so a save without a school cannot use a subject
  // that names one.
  if (owner != data.end() && owner->second.referenceValue() != nullptr &&
      lastSegment(owner->second.referenceValue()->path) != school)
    throw unavailable("the subject belongs to another school");
  model.ensureAccess();
}

}  // namespace

std::int64_t listedOrder(const AdminManagedRecord& record) noexcept {
  const auto found = record.data.find("order");
  if (found == record.data.end()) return 0;
  if (const auto whole = found->second.integerValue()) return *whole;
  // A double counts only when finite and whole: 3.0 gives 3, 3.5 gives 0. The limit of 9.2e18 lies
  // below the largest 64-bit integer, so the cast cannot overflow.
  if (const auto number = found->second.numberValue();
      number && std::isfinite(*number) && std::trunc(*number) == *number && std::fabs(*number) < 9.2e18)
    return static_cast<std::int64_t>(*number);
  return 0;
}

NewVideoPlace newVideoPlace(const std::vector<AdminManagedRecord>& listed) {
  NewVideoPlace place;
  // The strict comparison keeps the earliest of equals: with the orders 5, 2, 2 the second record
  // is held and the new video gets 1.
  for (const auto& record : listed)
    if (!place.firstListed || listedOrder(record) < listedOrder(*place.firstListed)) place.firstListed = record;
  if (!place.firstListed) return place;
  const std::int64_t smallest = listedOrder(*place.firstListed);
  // Tested before the subtraction, so the new order never falls below -kVideoOrderBound.
  if (smallest <= -kVideoOrderBound || smallest > kVideoOrderBound)
    throw foundation::FileFailure(foundation::FileFailureCode::tooLarge, "the library's order has no room at the top");
  place.order = smallest - 1;
  return place;
}

std::string videoSaveSchool(const NativeAdminModel& model, const std::optional<AdminManagedRecord>& original) {
  if (std::string selected = model.schoolID(); !selected.empty()) return selected;
  if (!original) return {};
  const auto found = original->data.find("school");
  if (found == original->data.end() || found->second.referenceValue() == nullptr) return {};
  return lastSegment(found->second.referenceValue()->path);
}

void checkVideoSchoolAndSubject(NativeAdminModel& model, const VideoSave& save, std::stop_token stop) {
  checkSchoolAndSubjectThrough(model, save, [&](const DocumentPath& path) -> std::optional<DocumentData> {
    // Read from the server, since a cached copy could still show a record that was withdrawn.
    const auto snapshot = model.db().get(path, backend::Source::server, stop);
    return snapshot.exists() ? std::optional<DocumentData>(*snapshot.data) : std::nullopt;
  });
}

void checkVideoSaveScope(NativeAdminModel& model, const VideoSave& save, const VideoSaveRead& read) {
  checkSchoolAndSubjectThrough(model, save, read);
  // Only a new video in a library that is not empty has a top to compare; a deletion or an edit
  // ends here.
  if (save.remove || save.original || !save.firstListed) return;
  const auto current = read(DocumentPath("videos/" + save.firstListed->id));
  // The whole record is compared, so a change to another field than the order also refuses the
  // save.
  if (!current || *current != save.firstListed->data || !canAccessVideoRecord(model, *current, model.schoolID()))
    throw unavailable("the library changed while the video was saved");
}

void saveVideoRecord(NativeAdminModel& model, VideoSave save, std::stop_token stop) {
  model.ensureAccess();
  // The refusals that need no reads come first.
  if (!isDocumentID(save.id)) throw unavailable("the video id is malformed");
  // A deletion carries no values worth checking, so only other saves are validated.
  if (!save.remove &&
      (!save.values.isObject() || !isValidVideoRecord(save.values, processingChanged(save.values, save.original))))
    throw unavailable("the video's values are not valid");
  checkVideoSchoolAndSubject(model, save, stop);
  if (!save.remove && !save.original) {
    const NewVideoPlace place = newVideoPlace(loadVideos(model, stop));
    save.values["order"] = place.order;
    // The top of the library must still be where the order came from; the
    // save's transaction checks it again with the school and the subject.
    save.firstListed = place.firstListed;
  }
  saveVideo(model, save, stop);
}

}  // namespace corvane::app::admin
