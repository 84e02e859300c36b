#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/admin_types.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/document_snapshot.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/query.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class NativeAdminModel;

// The content operations of the administration: the tenant's video
// records, the media files an administrator uploads for them, the subjects
// a video can belong to, the save and deletion of a video record and the
// backend's video-platform metadata and translations. Each blocks on the
// backend (run it on a job thread), passes the model's access guard before
// and after every wait and compares the selected school it started with;
// refusals throw FileFailure(unavailable) or (limits) FileFailure(tooLarge).

// "videos", "images", "files".
bool isMediaKind(std::string_view kind) noexcept;
// Largest upload of the kind in bytes (0 for another kind).
std::int64_t mediaKindLimit(std::string_view kind) noexcept;

// Whether the record is a video of this tenant's library that this
// administrator may manage in `school` (empty: no school selected).
bool canAccessVideoRecord(const NativeAdminModel& model, const backend::DocumentData& data, const std::string& school);

// Every document of the query from the server, in pages of 200 after the
// last document of the page before; the guard before every page.
std::vector<backend::DocumentSnapshot> fetchAllDocuments(NativeAdminModel& model, backend::DocumentDatabase& database,
                                                         const backend::Query& query, std::stop_token stop = {});

// The manageable video records of the tenant (of the selected school), by
// "order".
std::vector<AdminManagedRecord> loadVideos(NativeAdminModel& model, std::stop_token stop = {});
// The published subjects usable in the selected school; none for the
// central tenant.
std::vector<AdminManagedRecord> loadSubjects(NativeAdminModel& model, std::stop_token stop = {});
// The usable media records of the kind: the administrator's own, then the
// public ones not among them; each with "naam" for display.
std::vector<AdminManagedRecord> loadMedia(NativeAdminModel& model, const std::string& kind, std::stop_token stop = {});

// Whether a media record may be used as media of `kind` by the model's
// administrator (`nowSeconds`: the present, for the record's expiry).
bool isUsableMediaRecord(const NativeAdminModel& model, const backend::DocumentData& record, std::string_view kind,
                         std::int64_t nowSeconds);

// The upload's progress as a fraction, on the uploading thread.
using UploadProgress = std::function<void(double fraction)>;

// Stores the local file in the administrator's storage folder under a new
// id and writes its media record ("bestanden" of the default database).
// Claims the model's busy flag and publishes videoUploadID and
// videoUploadProgress while it runs; clears all three however it ends. A
// failure after the transfer began removes the stored object again, so no
// record ever names a missing file. A stop request cancels the transfer.
// Returns the record with "naam" (the local file name) added.
AdminManagedRecord uploadContentMedia(NativeAdminModel& model, backend::ObjectStorage& storage,
                                      const std::filesystem::path& file, const std::string& kind,
                                      const UploadProgress& progress = {}, std::stop_token stop = {});

// What the editor hands to the save of a video record.
struct VideoSave {
  std::string id;
  bool remove = false;
  // The editor's values: media as ids ("afbeelding": [id], "videoFiles":
  // {language: [id]}, "vak": id, "bestanden": [{"id", "displayName"}]),
  // the CMS status under "_nativeStatus".
  core::JSONValue values;
  std::optional<AdminManagedRecord> original;  // none for a new video
  // A new video's: the listed video its order was taken from, which the
  // write finds unchanged (none: an empty library).
  std::optional<AdminManagedRecord> firstListed;
  bool makeNews = false;
  bool makeKnowledge = false;
  std::string newsCategory = "Update";
};

// Whether the exercise of the values counts as changed against the stored
// record (always for a new video).
bool processingChanged(const core::JSONValue& values, const std::optional<AdminManagedRecord>& original);

// Writes (or deletes) the video record in the tenant's database: an
// existing one through the administration's guarded write (it must still be
// stored exactly as the library listed it, and be manageable), a new one
// only where none exists. Before anything is written: a central e-learning
// video's course files are replaced by protected copies, every media record
// the values name must exist and be usable (or be one the stored video used
// already), the administrator's own media stop expiring, and the backend
// authorises the media ("authorizeContentMedia") for the video and for the
// knowledge and news items about to be made. The linked items
// ("native-video-" + id) are made once, only where none is linked yet.
void saveVideo(NativeAdminModel& model, const VideoSave& save, std::stop_token stop = {});

// Asks the backend to authorise access to the media the stored video names
// (images, video files, attachments), and to the video's images for each
// knowledge and news item that points to it.
void authorizeVideoMedia(NativeAdminModel& model, const std::string& videoID, std::stop_token stop = {});

// "videoCreate" (from a folder of the media server) and
// "videoYoutubePublish" (an existing record, still stored as `expected`):
// platform administrators only, holding busy while the workflow starts.
// Returns the chat or run the backend started, if it names one.
std::optional<std::string> triggerVideoWorkflow(NativeAdminModel& model, const std::string& workflow,
                                                const std::optional<AdminManagedRecord>& record,
                                                const std::string& folder, std::stop_token stop = {});

struct MediaServerFolder {
  std::string name;
  std::string path;
  friend bool operator==(const MediaServerFolder&, const MediaServerFolder&) = default;
};
struct MediaServerListing {
  std::string currentPath;
  std::optional<std::string> parentPath;
  std::vector<MediaServerFolder> folders;
};
// The sub-folders of a folder of the media server; one malformed entry of
// the answer refuses the whole listing.
MediaServerListing listMediaServerFolders(NativeAdminModel& model, const std::string& path, std::stop_token stop = {});

// The video platform's metadata of a link ("id", "title", "description",
// "thumbnailUrl", "duration", "publishedAt").
core::JSONValue fetchYouTubeMetadata(NativeAdminModel& model, const std::string& link, std::stop_token stop = {});
// The translations of the video's title and description, by content
// language.
core::JSONValue translateVideoContent(NativeAdminModel& model, const std::string& id, const core::JSONValue& values,
                                      std::stop_token stop = {});
// The translations of a record merged with an answer of the translation:
// per language, the answered fields replace the stored ones; languages and
// fields the answer lacks stay. A stored value that is no map counts as
// none.
core::JSONValue mergeVideoTranslations(const core::JSONValue* stored, const core::JSONValue& answered);
// The quiz with its texts translated into every content language.
core::JSONValue translateQuizDocument(NativeAdminModel& model, const core::JSONValue& quiz, std::stop_token stop = {});

// The video library's filter: the category exactly (when one is chosen),
// then the trimmed search inside the title or description, ignoring case.
bool videoMatches(const backend::DocumentData& data, std::string_view search, std::string_view category);

}  // namespace corvane::app::admin
