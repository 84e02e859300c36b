#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/backend/document_value.h"
#include "knowledge/model/content_item.h"
#include "knowledge/model/knowledge_catalogue.h"

namespace corvane::backend {
class Backend;
}

namespace corvane::knowledge {

// The rules under which the signed-in user reads published content again
// from the server before it is shown or judged: the record must be
// published for its database and schema, of the user's school where it
// names one, and an e-learning video is reached only through a course that
// holds it. Every read is followed by the session check, so an answer never
// reaches a user who signed in after the read began. All of it blocks and
// throws ContentUnavailable for any refusal; errors of the database pass
// unchanged.
struct ContentAccess {
  backend::Backend* backend = nullptr;
  // Whether the user and sign-in tenant the content was opened for are
  // still the signed-in ones; unset: nobody is.
  std::function<bool()> ownerSignedIn;
  KnowledgeUser user;  // tenant key, roles, school and content language

  void requireSameSession() const;
};

// "_fl_meta_" says production, published, `locale` and `schema`.
bool isPublishedRecord(const backend::DocumentData& data, std::string_view locale, std::string_view schema);
// The school a record names ("school" as a reference or a map with "id").
std::optional<std::string> recordSchool(const backend::DocumentData& data);

// The e-learning course `sourceID` of `database` ("default" or the user's
// tenant), for the user's audience and school.
NativeContentItem reloadPublishedCourse(const ContentAccess& access, const std::string& sourceID,
                                        const std::string& database, std::stop_token stop);
// A fresh copy of a video item: of the user's school where it names one;
// a video of visibility "e-learning" only with the "_nativeCourseId" of a
// course that holds it, which the copy keeps.
NativeContentItem reloadPublishedVideo(const ContentAccess& access, const NativeContentItem& item, std::stop_token stop);
// The published video of node `skillID` of `course`, marked with the
// course's id ("_nativeCourseId").
NativeContentItem courseSkillVideo(const ContentAccess& access, const NativeContentItem& course,
                                   const std::string& skillID, std::stop_token stop);
// The whole course a preview course of the default database stands for.
NativeContentItem fullCourseOf(const ContentAccess& access, const NativeContentItem& preview, std::stop_token stop);

}  // namespace corvane::knowledge
