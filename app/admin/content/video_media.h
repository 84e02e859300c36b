#pragma once

#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "corvane/backend/document_snapshot.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class NativeAdminModel;

// The media of a video as its save checks them: which media ids the values
// name under which kind, the protected copies of a central e-learning
// video's course files, which stored media records the video may use, and
// keeping the administrator's own media from expiring.

// media id -> "images", "videos" or "files", in the order the values name
// them (images, video files, attachments). An id under two kinds, or an
// attachment without a text id, is refused (unavailable); a malformed id or
// more than kMaxVideoMedia ids too (tooLarge).
using VideoMediaKinds = std::vector<std::pair<std::string, std::string>>;
inline constexpr std::size_t kMaxVideoMedia = 100;
VideoMediaKinds videoMediaKinds(const core::JSONValue& values);

// The media ids a stored video record refers to (references and
// attachment ids).
std::set<std::string> previousMediaIds(const backend::DocumentData& stored);

// The video files and attachments with the ids of their protected copies,
// and those ids. Only a central "e-learning" video that is saved (not
// deleted) asks the backend ("authorizeContentMedia"); anything else comes
// back as it was, with no protected ids. Every requested id must come back
// with a well-formed copy, else nothing is used.
struct CourseFiles {
  core::JSONValue videoFiles;  // language -> [id]
  core::JSONValue bestanden;   // [{"id", ...}]
  std::set<std::string> protectedIds;
};
CourseFiles protectCourseFiles(NativeAdminModel& model, const std::string& videoID, const core::JSONValue& values,
                               bool deleting, std::stop_token stop = {});

// Each media record read from the server and accepted for its kind: a
// protected copy of this video, a usable record, or one the stored video
// already used (same kind, this tenant's or public). Anything else refuses
// the save.
using AcceptedMedia = std::map<std::string, backend::DocumentData>;
AcceptedMedia checkVideoMedia(NativeAdminModel& model, const VideoMediaKinds& kinds,
                              const std::set<std::string>& previous, const std::set<std::string>& protectedIds,
                              std::stop_token stop = {});

// One transaction on the default database: every accepted record must be
// stored unchanged, then those the administrator created lose their expiry.
void keepOwnMedia(NativeAdminModel& model, const AcceptedMedia& accepted, std::stop_token stop = {});

// An attachment entry as the video record keeps it: a copy of its accepted
// media record with its id and the trimmed display name (at most 300
// characters); none when the entry names no accepted record.
std::optional<backend::DocumentValue> videoFileEntry(const core::JSONValue& entry, const AcceptedMedia& accepted);

}  // namespace corvane::app::admin
