#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "admin/model/admin_types.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/query.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class NativeAdminModel;

// The values the lessons table reads from one "lessen" record. A value of
// another type counts as missing.
std::string lessonText(const backend::DocumentData& data, std::string_view key);
// "_fl_meta_.createdDate" as a timestamp, an RFC 3339 text or milliseconds
// since the epoch; none for anything else.
std::optional<backend::Timestamp> lessonCreatedDate(const backend::DocumentData& data);
// "_fl_meta_.status" when it is a text.
std::optional<std::string> lessonStatus(const backend::DocumentData& data);
// Exactly "publish".
bool lessonIsPublished(const backend::DocumentData& data);

// A value as it is sent to a callable: a reference becomes {"__ref": path},
// a timestamp its UTC time "YYYY-MM-DDTHH:MM:SSZ" (no fraction), lists and
// maps element by element, anything else as its JSON form.
core::JSONValue callableValue(const backend::DocumentValue& value);
core::JSONValue callableValue(const backend::DocumentData& data);
std::string iso8601Seconds(const backend::Timestamp& timestamp);

// The payload of "saveLesson": the record without "_fl_meta_" and
// "vervaltOp", the tenant key, "production" and the status.
core::JSONValue saveLessonPayload(const backend::DocumentData& record, std::string_view tenantKey,
                                  std::string_view status);
// Writes the lesson through "saveLesson". No access check and no busy flag
// of its own: callers run it inside the operation frame. The callable's
// error passes unchanged; an answer without a Boolean "success" of true
// throws AdminFailure with `refusedMessage` (the screen's text of
// "ASSISTANTS.OWNERSHIP.ERROR").
void saveLesson(NativeAdminModel& model, const backend::DocumentData& record, std::string_view status,
                const std::string& refusedMessage, std::stop_token stop = {});

// The tenant's lessons ("lessen" in its own database, the "production"
// records of the tenant and schema), of the school when one is given.
backend::Query lessonsQuery(std::string_view tenantKey, const std::string& databaseName, const std::string& schoolID);
// Read from the server, in the order the backend returns them. The central
// tenant has no lessons: nothing is read.
std::vector<AdminManagedRecord> loadLessons(NativeAdminModel& model, std::stop_token stop = {});

// The copy of a lesson: the loaded document under a new id.
backend::DocumentData lessonCopy(const backend::DocumentData& data, const std::string& newID);
// A random UUID in its lower-case text form (36 characters).
std::string newLessonID();

// The record a share writes: "id", the chosen group paths sorted as
// references of `databaseName`, and the lesson's own employee shares when it
// has an array of references there, else the administrator's own employee
// record (`ownEmployeeID` when not empty), else none.
backend::DocumentData lessonShareRecord(const AdminManagedRecord& lesson, const std::vector<std::string>& chosenPaths,
                                        const std::string& databaseName, const std::string& ownEmployeeID);
// The paths ("groepen/<id>", "lesgroepen/<id>") of the lesson's stored
// group shares; empty unless "gedeeldMetGroepen" is an array of references.
std::vector<std::string> lessonSharedPaths(const backend::DocumentData& data);

}  // namespace corvane::app::admin
