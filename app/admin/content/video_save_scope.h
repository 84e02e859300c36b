#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "admin/content/content_operations.h"
#include "admin/model/admin_types.h"

namespace corvane::app::admin {

class NativeAdminModel;

// What a video's save reads again right before it writes: the school the
// video belongs to and its subject must still be published records of this
// tenant (the subject of this school or of every school), and a new video
// takes its place at the top of the library: the smallest listed order
// minus one, while the video that held the top is still as it was listed.

inline constexpr std::int64_t kVideoOrderBound = 9'000'000'000'000'000;

// The order a record sorts by: a whole number, else 0.
std::int64_t listedOrder(const AdminManagedRecord& record) noexcept;

struct NewVideoPlace {
  std::int64_t order = 0;
  // The listed video with the smallest order (the earliest of equals);
  // none in an empty library.
  std::optional<AdminManagedRecord> firstListed;
};
// The place of a new video before the listed ones. An order outside
// -kVideoOrderBound <= order < kVideoOrderBound throws
// FileFailure(tooLarge).
NewVideoPlace newVideoPlace(const std::vector<AdminManagedRecord>& listed);

// The school a save writes under: the selected one, else the one the stored
// record names; empty when neither.
std::string videoSaveSchool(const NativeAdminModel& model, const std::optional<AdminManagedRecord>& original);

// Reads the school and the subject of the save from the server; a missing,
// foreign or unpublished one, or a subject of another school, throws
// unavailable().
void checkVideoSchoolAndSubject(NativeAdminModel& model, const VideoSave& save, std::stop_token stop = {});

// One document as the checks read it: its data, or none when it is missing.
using VideoSaveRead = std::function<std::optional<backend::DocumentData>(const backend::DocumentPath&)>;
// The checks above through `read` (the save's own transaction), and for a
// new video: the video that held the top of the library (save.firstListed)
// must still be stored as it was listed. Throws unavailable().
void checkVideoSaveScope(NativeAdminModel& model, const VideoSave& save, const VideoSaveRead& read);

// The save of the editor and the deletion of the library: the checks above,
// a new video's order, then saveVideo. Throws what they throw.
void saveVideoRecord(NativeAdminModel& model, VideoSave save, std::stop_token stop = {});

}  // namespace corvane::app::admin
