/*
 * Reads the onboarding videos and stores the tenant's pop-up settings. saveOnboardingSettings()
 * answers false for a refused call and otherwise runs storeOnboardingSettings() in the claimed
 * frame. That function throws on refusal and leaves the work to writeOnboardingSettings(), which
 * checks the write right, the chosen videos and the stored fields, in this order, before its
 * single guarded write. A failed check throws, so no field is written.
 */
#include "admin/policy/onboarding_operations.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <set>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/admin_types.h"
#include "admin/policy/ai_policy_operations.h"
#include "admin/policy/onboarding_popup.h"
#include "ui/name_order.h"

namespace corvane::app::admin {

using backend::CollectionPath;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using backend::Query;
using backend::Source;
using core::JSONValue;
using knowledge::NativeContentItem;

namespace {

// A missing field or one that is no boolean counts as not flagged.
bool flagged(const backend::DocumentData& data, std::string_view field) {
  const auto found = data.find(field);
  return found != data.end() && found->second.boolValue() == std::optional<bool>(true);
}

Query publishedVideos(const std::string& locale) {
  return Query(CollectionPath("videos"))
      .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(locale))
      .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
      .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue("videos"))
      .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue("publish"));
}

// Needs no server read, so both entry points can ask it first: one turns the answer into false,
// the other into an exception.
bool savingRefused(NativeAdminModel& model, const NativeAiPolicyTarget& target, const JSONValue& values) {
  return target.scope != "tenant" || (!model.hasRole("badmin") && !model.hasRole("super")) ||
         !isValidOnboardingPopupValues(values);
}

void writeOnboardingSettings(NativeAdminModel& model, const NativeAiPolicyTarget& target, const JSONValue& values,
                             std::stop_token stop) {
  // Checked before the id becomes part of the document path below.
  if (!isDocumentID(target.sourceID)) throw unavailable("not a tenant record");
  if (!model.canUpdateTenantRecord(tenantRecordFields(target), stop))
    throw unavailable("the administrator may not change the tenant's onboarding settings");
  // The language has no effect on the checks here, which use only the id and the audience flags.
  const auto videos = loadOnboardingVideos(model, "nl", stop);
  for (const auto audience : kPopupAudiences) {
    const auto chosen = values.string(popupKey(audience, "VerplichteEersteInlogVideoId")).value_or("");
    // No chosen video is a valid setting and needs no lookup.
    if (chosen.empty()) continue;
    // The flag must be the one for this audience: a video flagged for "leerling" alone is refused
    // as the choice for "medewerker".
    const bool suitable = std::any_of(videos.begin(), videos.end(), [&](const NativeContentItem& video) {
      return video.sourceID == chosen && flagged(video.data, onboardingVideoFlag(audience));
    });
    if (!suitable) throw unavailable("the chosen video is no onboarding video for its audience");
  }

  GuardedWrite write{DocumentPath("tenants/" + target.sourceID)};
  write.schema = "tenant";
  write.identity = {{FieldPath("_fl_meta_.env"), DocumentValue("production")},
                    {FieldPath("_fl_meta_.status"), DocumentValue("publish")}};
  write.stampAuthor = true;
  // Read from the server, so that the comparison below uses the record's present state.
  const auto record = model.global().get(write.path, Source::server, stop);
  if (!record.exists()) throw unavailable("the tenant record no longer exists");
  for (const auto& key : onboardingPopupKeys()) {
    const auto* stored = backend::storedField(*record.data, FieldPath(key));
    const auto* loaded = target.data.member(key);
    // A missing field counts as a default value on both sides: absent then and now is unchanged,
    // but a field loaded as absent and now holding false refuses the save.
    const DocumentValue current = stored ? *stored : DocumentValue();
    if (!(current.toJSON() == (loaded ? *loaded : JSONValue())))
      throw unavailable("the onboarding settings were changed since the screen loaded them");
    // The value just compared also goes along as the expected one for the guarded write. The loop
    // ends before anything is written, so a mismatch in the last key still leaves the first
    // untouched.
    write.expected.push_back({FieldPath(key), current});
    write.changes.emplace_back(FieldPath(key), DocumentValue::fromJSON(*values.member(key)));
  }
  model.guardedWrite(model.global(), write, stop);
}

}  // namespace

std::vector<NativeContentItem> loadOnboardingVideos(NativeAdminModel& model, const std::string& language,
                                                    std::stop_token stop) {
  model.ensureAccess();
  std::vector<std::string> locales{model.tenantKey()};
  // When the tenant is the central one itself, its videos are queried once only.
  if (model.tenantKey() != NativeAdminModel::kCentralTenant) locales.emplace_back(NativeAdminModel::kCentralTenant);
  std::vector<NativeContentItem> videos;
  std::set<std::string> seen;
  for (const auto& locale : locales) {
    auto& database = locale == NativeAdminModel::kCentralTenant ? model.global() : model.db();
    const auto answer = database.query(publishedVideos(locale), Source::server, stop);
    // Asked again after each blocking query, before its answer is used, because access may have
    // ended meanwhile.
    model.ensureAccess();
    for (const auto& document : answer.documents) {
      if (!document.exists()) continue;
      const auto& data = *document.data;
      // Must come before the id is recorded in `seen`: a tenant video without either flag is
      // dropped here and does not hide a suitable central video of the same id.
      if (!flagged(data, onboardingVideoFlag("medewerker")) && !flagged(data, onboardingVideoFlag("leerling"))) continue;
      if (!seen.insert(document.id()).second) continue;  // the tenant's own first
      videos.push_back({document.id(), locale, NativeContentItem::Kind::video, data, language});
    }
  }
  // Sorted only after both sources are merged, so tenant and central videos are mixed by title.
  NameOrder(language).sort(videos, [](const NativeContentItem& item) { return item.localizedValue("titel"); });
  return videos;
}

bool saveOnboardingSettings(NativeAdminModel& model, const NativeAiPolicyTarget& target, const JSONValue& values,
                            std::stop_token stop) {
  // Tested outside the frame, so a refusal returns before the model is claimed.
  if (savingRefused(model, target, values)) return false;
  return runClaimedFrame(model, [&] { storeOnboardingSettings(model, target, values, stop); });
}

void storeOnboardingSettings(NativeAdminModel& model, const NativeAiPolicyTarget& target, const JSONValue& values,
                             std::stop_token stop) {
  // Repeated because this function can also be called directly, without saveOnboardingSettings().
  if (savingRefused(model, target, values)) throw unavailable("the warning settings cannot be stored");
  writeOnboardingSettings(model, target, values, stop);
  // Reached only when the write did not throw, so the notice never announces a failed save.
  model.setNotice(model.adminText("ADMIN.WAARSCHUWINGEN.SAVED"));
}

}  // namespace corvane::app::admin
