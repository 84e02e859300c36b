/*
 * Reads course and video records again from the server and hands them back as content items, or
 * refuses with ContentUnavailable. The four readers share readPublished, which checks the id, the
 * database, the session and the publication mark; each then applies its own rules on kind,
 * audience or school. A course is the way in to an e-learning video: reloadPublishedVideo looks
 * the video up among the skills of a freshly read course, while courseSkillVideo starts from the
 * course and a skill. Both mark such a video with the course id, which a later reload of the copy
 * needs.
 */
#include "knowledge/content_access.h"

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "knowledge/model/content_media.h"
#include "knowledge/model/course_skills.h"
#include "knowledge/model/knowledge_records.h"

namespace corvane::knowledge {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

// With the tenant "a", the names "default" and "a" pass, while "b" throws before any request is
// made.
backend::DocumentDatabase& databaseNamed(const ContentAccess& access, const std::string& database) {
  if (database != "default" && database != access.user.tenant) throw ContentUnavailable();
  return database == "default" ? access.backend->database() : access.backend->database(database);
}

DocumentData readPublished(const ContentAccess& access, const std::string& database, const std::string& collection,
                           const std::string& id, std::stop_token stop) {
  // The id becomes part of the document path below, so it has to pass before that path is built.
  if (!isContentIdentifier(id)) throw ContentUnavailable();
  backend::DocumentDatabase& db = databaseNamed(access, database);
  const auto snapshot = db.get(backend::DocumentPath(collection + "/" + id), backend::Source::server, stop);
  access.requireSameSession();
  // The database name doubles as the locale the record must carry: one read from "default" must
  // say locale "default". Existence is tested first because the data is dereferenced next.
  if (!snapshot.exists() || !isPublishedRecord(*snapshot.data, database, collection)) throw ContentUnavailable();
  return *snapshot.data;
}

bool isELearning(const DocumentData& data) {
  const std::string* linkType = textField(data, "linkType");
  return linkType != nullptr && *linkType == "e-learning";
}

}  // namespace

void ContentAccess::requireSameSession() const {
  // The callback is tested before it is called: an empty std::function would throw
  // std::bad_function_call instead of the refusal callers expect.
  if (backend == nullptr || !ownerSignedIn || !ownerSignedIn()) throw ContentUnavailable();
}

bool isPublishedRecord(const DocumentData& data, std::string_view locale, std::string_view schema) {
  const auto meta = data.find("_fl_meta_");
  if (meta == data.end() || meta->second.mapValue() == nullptr) return false;
  const auto& map = *meta->second.mapValue();
  // A key that is missing or holds no text counts as a mismatch, so an incomplete mark refuses the
  // record.
  auto is = [&](std::string_view key, std::string_view value) {
    const std::string* text = textField(map, key);
    return text != nullptr && *text == value;
  };
  return is("env", "production") && is("locale", locale) && is("schema", schema) && is("status", "publish");
}

std::optional<std::string> recordSchool(const DocumentData& data) {
  const auto found = data.find("school");
  if (found == data.end()) return std::nullopt;
  // Keeps what follows the last slash: "schools/abc" gives "abc". Without a slash, rfind returns
  // npos, adding 1 wraps to 0 and the whole path is the id.
  if (const auto* ref = found->second.referenceValue()) return ref->path.substr(ref->path.rfind('/') + 1);
  if (const DocumentValue* id = found->second.member("id"); id != nullptr && id->stringValue() != nullptr)
    return *id->stringValue();
  return std::nullopt;
}

NativeContentItem reloadPublishedCourse(const ContentAccess& access, const std::string& sourceID,
                                        const std::string& database, std::stop_token stop) {
  access.requireSameSession();
  const DocumentData data = readPublished(access, database, "documentatie", sourceID, stop);
  if (!isELearning(data)) throw ContentUnavailable();
  const auto audience = data.find(knowledgeAudienceKey(access.user.roles));
  // The flag must be present and exactly true; an absent value or one that is not a boolean
  // refuses the course.
  if (audience == data.end() || audience->second.boolValue() != true) throw ContentUnavailable();
  if (!knowledgeSchoolVisible(recordSchool(data), access.user.schoolID, access.user.roles)) throw ContentUnavailable();
  return NativeContentItem{sourceID, database, NativeContentItem::Kind::knowledge, data, access.user.language};
}

// The item passed in supplies only its ids and the course mark; the data of the returned copy
// comes from the fresh read.
NativeContentItem reloadPublishedVideo(const ContentAccess& access, const NativeContentItem& item, std::stop_token stop) {
  access.requireSameSession();
  if (item.kind != NativeContentItem::Kind::video) throw ContentUnavailable();
  DocumentData data = readPublished(access, item.database, "videos", item.sourceID, stop);
  if (const auto school = recordSchool(data); school && access.user.schoolID != school) throw ContentUnavailable();
  if (const std::string* visibility = textField(data, "visibility"); visibility != nullptr && *visibility == "e-learning") {
    const std::string* courseID = textField(item.data, "_nativeCourseId");
    if (courseID == nullptr || !isContentIdentifier(*courseID)) throw ContentUnavailable();
    const NativeContentItem course = reloadPublishedCourse(access, *courseID, item.database, stop);
    bool holds = false;
    for (const NativeCourseSkill& skill : courseSkills(course.data))
      if (const std::string* video = textField(skill.data, "videoId"); video != nullptr && *video == item.sourceID) holds = true;
    if (!holds) throw ContentUnavailable();
    // The fresh record has replaced the item's data, so the mark is set again; without it the next
    // reload of this copy could fail the course id check above.
    data["_nativeCourseId"] = DocumentValue(*courseID);
  }
  return NativeContentItem{item.sourceID, item.database, NativeContentItem::Kind::video, std::move(data),
                           access.user.language};
}

// The skill is looked up in the reloaded course, not in the one passed in, so a node removed
// meanwhile is refused. The video is read from "default" even when the course comes from the
// tenant's database.
NativeContentItem courseSkillVideo(const ContentAccess& access, const NativeContentItem& course,
                                   const std::string& skillID, std::stop_token stop) {
  const NativeContentItem fresh = reloadPublishedCourse(access, course.sourceID, course.database, stop);
  for (const NativeCourseSkill& skill : courseSkills(fresh.data)) {
    if (skill.id != skillID) continue;
    const std::string* video = textField(skill.data, "videoId");
    // Leaves the loop for the throw below, so a node without a video ends like an unknown node.
    if (video == nullptr) break;
    DocumentData data = readPublished(access, "default", "videos", *video, stop);
    data["_nativeCourseId"] = DocumentValue(fresh.sourceID);
    return NativeContentItem{*video, "default", NativeContentItem::Kind::video, std::move(data), access.user.language};
  }
  throw ContentUnavailable();
}

NativeContentItem fullCourseOf(const ContentAccess& access, const NativeContentItem& preview, std::stop_token stop) {
  const NativeContentItem course = reloadPublishedCourse(access, preview.sourceID, preview.database, stop);
  if (course.database != "default") throw ContentUnavailable();
  // The preview's own data names the full course; without a usable id there is nothing to open and
  // the call throws.
  const auto full = coursePreviewOf(course.data);
  if (!full || !isContentIdentifier(*full)) throw ContentUnavailable();
  const DocumentData data = readPublished(access, "default", "documentatie", *full, stop);
  if (!isELearning(data)) throw ContentUnavailable();
  return NativeContentItem{*full, "default", NativeContentItem::Kind::knowledge, data, access.user.language};
}

}  // namespace corvane::knowledge
