/*
 * Keeps a working map of onboarding values between loading and saving. A load fetches the policy
 * target and the videos in a job, fills the map from the target's data and the edition's default
 * texts, and then hands the target to the base class. The setters write one field at a time into
 * the map, and saving passes a copy of it to storeOnboardingSettings. What the screen shows is
 * derived from the map and the videos on each call to sections. The map holds both audiences in
 * every edition, although sections lists just the edition's own.
 */
#include "admin/policy/onboarding_settings_screen_model.h"

#include <QVariantMap>

#include <algorithm>

#include "admin/model/native_admin_model.h"
#include "admin/policy/onboarding_operations.h"
#include "admin/policy/onboarding_popup.h"
#include "admin/shell/admin_texts.h"
#include "admin/values/admin_text.h"
#include "corvane/foundation/edition_text_key.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

using core::JSONValue;
using knowledge::NativeContentItem;

namespace {

// Carries both results of one load to the completion step, so the screen takes over the target and
// the videos together.
struct LoadedOnboarding {
  NativeAiPolicyTarget target;
  std::vector<NativeContentItem> videos;
};

}  // namespace

OnboardingSettingsScreenModel::OnboardingSettingsScreenModel(NativeAdminModel& model, const AdminTexts& texts,
                                                             foundation::DesktopBrand edition, QObject* parent)
    : PolicySettingsScreenModel(model, texts, parent), edition_(edition) {
  // The class is final, so this virtual call reaches the load below, and all members, jobs_
  // included, are constructed by now.
  load();
}

OnboardingSettingsScreenModel::~OnboardingSettingsScreenModel() = default;

std::string OnboardingSettingsScreenModel::text(const std::string& key, const foundation::TextParams& params) const {
  return texts_.text(key, params);
}

// Only the staff key passes through editionTextKey. For "leerling" the prefix
// "DEFAULT_POPUP_TEXTS." simply gives "DEFAULT_POPUP_TEXTS.LEERLING".
std::string OnboardingSettingsScreenModel::audienceTextKey(std::string_view audience, std::string_view prefix) const {
  const std::string key = std::string(prefix) + upperCased(audience);
  return audience == "medewerker" ? foundation::editionTextKey(key, edition_ == foundation::DesktopBrand::school) : key;
}

std::vector<std::string> OnboardingSettingsScreenModel::shownAudiences() const {
  if (edition_ == foundation::DesktopBrand::school) return {"medewerker", "leerling"};
  return {"medewerker"};
}

// Needs a role, a loaded target and an explicit true in the target's flag: an absent flag counts
// as no permission. The setters ask this too, so input that arrives during a load or a save is
// dropped.
bool OnboardingSettingsScreenModel::canEdit() const {
  return (model_.hasRole("badmin") || model_.hasRole("super")) && target_ &&
         target_->data.flag("_nativeCanWriteModels") == std::optional<bool>(true) && !busy() && !loading_;
}

// The rules are checked for both audiences, also for one that the edition does not show.
bool OnboardingSettingsScreenModel::canSave() const {
  return canEdit() && unsaved_.dirty() && isValidOnboardingPopupValues(values_);
}

void OnboardingSettingsScreenModel::load() {
  if (!startLoad()) return;
  // Read before the job starts and captured by value, so the job itself does not use texts_.
  const std::string language = texts_.language();
  jobs_.run(
      this,
      [this, language](std::stop_token stop) {
        LoadedOnboarding loaded{model_.canWriteModels(stop), {}};
        loaded.videos = loadOnboardingVideos(model_, language, stop);
        return loaded;
      },
      [this](LoadedOnboarding loaded) {
        // Both audiences' defaults, whatever the edition shows.
        std::map<std::string, std::string, std::less<>> defaults;
        const std::string product(foundation::appTitle(edition_));
        // Outside the school edition an employee's colleagues are not pupils.
        for (const auto audience : kPopupAudiences)
          defaults[std::string(audience)] =
              text(audienceTextKey(audience, "DEFAULT_POPUP_TEXTS."), {{"appTitle", product}});
        // Defaults land in the working map without unsaved_.change(), so filling them in does not
        // count as an edit. This has to come before loadEnded, because the target whose data is
        // read here is moved away there.
        values_ = onboardingPopupValues(loaded.target.data, defaults);
        videos_ = std::move(loaded.videos);
        loadEnded(std::move(loaded.target));
        Q_EMIT sectionsChanged();
      },
      [this](std::exception_ptr error) {
        // The working map and the videos keep what they held.
        loadFailed(error);
        Q_EMIT sectionsChanged();
      });
}

QVariantList OnboardingSettingsScreenModel::frequencies() const {
  return {QVariantMap{{"value", "eenmalig"}, {"label", toQString(text("ADMIN.WAARSCHUWINGEN.FREQUENTIE.EENMALIG"))}},
          QVariantMap{{"value", "periodiek"}, {"label", toQString(text("ADMIN.WAARSCHUWINGEN.FREQUENTIE.PERIODIEK"))}}};
}

// Builds one entry per shown audience, and nothing until a target is loaded. The rows of the video
// choice start with "no video", followed by the videos flagged for that audience; videoIndex must
// point at the row of the stored id.
QVariantList OnboardingSettingsScreenModel::sections() const {
  QVariantList out;
  if (!target_) return out;
  for (const auto& audience : shownAudiences()) {
    const std::string upper = upperCased(audience);
    const std::string label = text(audienceTextKey(audience, "BEWERK_OMGEVING.TENANT.DYNAMIC_LABELS.SCHOOL."));
    const auto value = [&](const char* suffix) -> const JSONValue* { return values_.member(popupKey(audience, suffix)); };
    const auto textOf = [&](const char* suffix) {
      const auto* v = value(suffix);
      return v && v->isString() ? *v->stringValue() : std::string();
    };
    const auto* interval = value("PopupIntervalMaanden");
    QString intervalText;
    // A whole number is shown without decimals, so 3.0 reads "3", while a stored 2.5 stays visible
    // as "2.5". A stored Bool leaves the text empty.
    if (interval && interval->isNumber()) {
      const auto whole = interval->intValue();
      intervalText = whole && static_cast<double>(*whole) == *interval->numberValue() ? QString::number(*whole)
                                                                                      : QString::number(*interval->numberValue());
    }
    const std::string video = textOf("VerplichteEersteInlogVideoId");
    QVariantList rows{QVariantMap{{"value", ""}, {"label", toQString(text("ADMIN.WAARSCHUWINGEN.REQUIRED_VIDEO_NONE"))}}};
    // Row 0 is the "no video" row added above; -1 means that the stored id has not been found yet.
    int videoIndex = video.empty() ? 0 : -1;
    QString link;
    const auto flag = onboardingVideoFlag(audience);
    for (const auto& item : videos_) {
      const auto found = item.data.find(flag);
      if (found == item.data.end() || found->second.boolValue() != std::optional<bool>(true)) continue;
      // The index is taken before the row is added, so it equals the place the row is about to
      // get: the first suitable video becomes row 1. Testing for a negative index keeps the first
      // match if an id occurs twice. Only a matched video can supply a link.
      if (item.sourceID == video && videoIndex < 0) {
        videoIndex = static_cast<int>(rows.size());
        if (const auto youtube = item.youtubeID()) link = toQString("https://www.youtube.com/watch?v=" + *youtube);
      }
      rows.push_back(QVariantMap{{"value", toQString(item.sourceID)}, {"label", toQString(item.localizedValue("titel"))}});
    }
    if (videoIndex < 0) {
      // A stored id that is no suitable video: shown bare, so it can be replaced.
      videoIndex = static_cast<int>(rows.size());
      rows.push_back(QVariantMap{{"value", toQString(video)}, {"label", toQString(video)}});
    }
    out.push_back(QVariantMap{
        {"audience", toQString(audience)},
        {"title", toQString(text("ADMIN.WAARSCHUWINGEN." + upper + "_TITLE", {{"label", label}}))},
        {"description", toQString(text("ADMIN.WAARSCHUWINGEN." + upper + "_DESCRIPTION", {{"label", label}}))},
        {"textLabel", toQString(text("ADMIN.WAARSCHUWINGEN.POPUP_TEKST", {{"label", label}}))},
        {"text", toQString(textOf("PopupTekst"))},
        {"frequency", toQString(textOf("PopupFrequentie"))},
        {"periodic", textOf("PopupFrequentie") == "periodiek"},
        {"interval", intervalText},
        {"video", toQString(video)},
        {"videoRows", rows},
        {"videoIndex", videoIndex},
        {"videoLink", link}});
  }
  return out;
}

bool OnboardingSettingsScreenModel::editable(const QString& audience) const {
  const std::string key = audience.toStdString();
  // An unknown audience has to stop here, since store would add a ninth key to the map and the
  // check before saving would then refuse it.
  return canEdit() && std::find(kPopupAudiences.begin(), kPopupAudiences.end(), key) != kPopupAudiences.end();
}

// Every accepted edit marks the map as unsaved. Callers pass remake as true for a choice, which
// alters derived entries such as periodic, videoIndex and videoLink, and as false for typed text,
// so that the sections are not rebuilt at each keystroke.
void OnboardingSettingsScreenModel::store(const QString& audience, const char* suffix, JSONValue value, bool remake) {
  values_[popupKey(audience.toStdString(), suffix)] = std::move(value);
  unsaved_.change();
  Q_EMIT changed();
  if (remake) Q_EMIT sectionsChanged();
}

void OnboardingSettingsScreenModel::setText(const QString& audience, const QString& text) {
  if (editable(audience)) store(audience, "PopupTekst", JSONValue(text.toStdString()), false);
}

void OnboardingSettingsScreenModel::setFrequency(const QString& audience, const QString& frequency) {
  // An unknown frequency is dropped and the old one stays. Text, interval and video id are stored
  // as they come and judged by isValidOnboardingPopupValues.
  if (!editable(audience) || (frequency != "eenmalig" && frequency != "periodiek")) return;
  store(audience, "PopupFrequentie", JSONValue(frequency.toStdString()), true);
}

void OnboardingSettingsScreenModel::setInterval(const QString& audience, const QString& text) {
  if (!editable(audience)) return;
  long long months = 0;
  // Whatever a failed parse left behind is replaced by 0. Typing "abc" thus turns canSave off
  // instead of leaving the previous number to be saved unnoticed.
  if (!parseDecimalInteger(text.toStdString(), months)) months = 0;
  store(audience, "PopupIntervalMaanden", JSONValue(static_cast<std::int64_t>(months)), false);
}

void OnboardingSettingsScreenModel::setVideo(const QString& audience, const QString& videoID) {
  if (editable(audience)) store(audience, "VerplichteEersteInlogVideoId", JSONValue(videoID.toStdString()), true);
}

std::function<void(NativeAdminModel&, std::stop_token)> OnboardingSettingsScreenModel::saving() const {
  // Captures copies, so the operation works on the map as it was at this moment. A target must be
  // loaded, as it is dereferenced here; canSave guarantees that through canEdit.
  return [target = *target_, values = values_](NativeAdminModel& model, std::stop_token stop) {
    storeOnboardingSettings(model, target, values, stop);
  };
}

}  // namespace corvane::app::admin
