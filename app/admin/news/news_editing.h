#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "admin/model/admin_types.h"
#include "admin/news/news_values.h"
#include "corvane/core/bytes.h"

namespace corvane::backend {
class ObjectStorage;
}

namespace corvane::app::admin {

class NativeAdminModel;

// The writes and media of the news editor, for a central platform
// administrator only (anybody else: unavailable, before anything is read).
// Each passes the access guard again after every wait on the backend.

// The folder of the news images in object storage.
inline constexpr std::string_view kNewsImageFolder = "openbaar/native-news/";
inline constexpr std::size_t kMaxNewsImageUploadBytes = 5'242'880;
inline constexpr std::int64_t kMaxNewsImageDownloadBytes = 10'485'760;
inline constexpr double kNewsTranslationTimeoutSeconds = 300;

// Creates (`original` none) or updates the item `id` from the values, in
// one transaction of the default database: an update only while the stored
// record is still exactly `original` and no mail run is pending; a creation
// only where no document is, first in the list (one below the smallest
// order, which must not have changed meanwhile). The image must be a public
// news image (it stops expiring), a linked video a published central one.
// Any refusal is unavailable (tooLarge when no lower order is left) and
// writes nothing.
void saveNews(NativeAdminModel& model, const std::string& id, const NewsValues& values,
              const std::optional<AdminManagedRecord>& original, std::stop_token stop = {});

// The public news images (`images`) or the published central videos, each
// with "naam" added (its file name or title, else the id).
std::vector<AdminManagedRecord> loadNewsMedia(NativeAdminModel& model, bool images, std::stop_token stop = {});
// Stores PNG bytes (at most 5,242,880, the PNG signature first) as
// "openbaar/native-news/<UUID>.png" and writes its public file record;
// holds the model's busy flag while it runs (refused while it is held).
AdminManagedRecord uploadNewsImage(NativeAdminModel& model, backend::ObjectStorage& storage, const core::Bytes& png,
                                   const std::string& title, std::stop_token stop = {});
// The bytes of a news image (at most 10,485,760) for the editor's preview.
core::Bytes loadNewsImage(NativeAdminModel& model, backend::ObjectStorage& storage, const std::string& fileID,
                          std::stop_token stop = {});
// The item's eight translatable texts through "translateContent" (300 s),
// answered per language; holds the busy flag while it runs.
NewsTranslations translateNews(NativeAdminModel& model, const std::string& newsID, const NewsValues& values,
                               std::stop_token stop = {});

}  // namespace corvane::app::admin
