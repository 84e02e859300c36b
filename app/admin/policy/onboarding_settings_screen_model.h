#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/shell/admin_jobs.h"
#include "admin/policy/policy_settings_screen.h"
#include "admin/shell/unsaved_changes.h"
#include "admin/values/ai_policy.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/translation_catalogs.h"
#include "knowledge/model/content_item.h"

namespace corvane::app::admin {


// The warning pop-up and first sign-in video screen: per audience of the
// edition (employees; in the school edition students too) the pop-up's
// text, whether it shows once or every so many months, and the video
// everybody must watch at the first sign-in, chosen from the published
// videos suitable for that audience. Edits a working map of the tenant
// record's eight fields and saves it after a confirmation; settings that
// someone else saved since the screen loaded them are refused.
class OnboardingSettingsScreenModel final : public PolicySettingsScreenModel {
  Q_OBJECT
  // Per shown audience: audience, title, description, textLabel, text,
  // frequency, periodic, interval (as typed), video, videoRows (value,
  // label), videoIndex, videoLink (an address, "" when none). Remade on
  // loading and on a choice, not while typing.
  Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
  // value, label: "eenmalig", "periodiek".
  Q_PROPERTY(QVariantList frequencies READ frequencies CONSTANT)

 public:
  OnboardingSettingsScreenModel(NativeAdminModel& model, const AdminTexts& texts, foundation::DesktopBrand edition,
                                QObject* parent = nullptr);
  ~OnboardingSettingsScreenModel() override;

  bool canEdit() const override;
  bool canSave() const override;
  QVariantList sections() const;
  QVariantList frequencies() const;

  void load() override;
  Q_INVOKABLE void setText(const QString& audience, const QString& text);
  Q_INVOKABLE void setFrequency(const QString& audience, const QString& frequency);
  // Whole decimal months ("+12" is 12); anything else is kept as 0, which
  // the rules refuse.
  Q_INVOKABLE void setInterval(const QString& audience, const QString& text);
  Q_INVOKABLE void setVideo(const QString& audience, const QString& videoID);

  const core::JSONValue& values() const { return values_; }
  std::vector<std::string> shownAudiences() const;
  // `prefix` and the audience in capitals, the staff's in the edition's words.
  std::string audienceTextKey(std::string_view audience, std::string_view prefix) const;

 Q_SIGNALS:
  void sectionsChanged();

 private:
  std::function<void(NativeAdminModel&, std::stop_token)> saving() const override;
  AdminJobs& jobs() override { return jobs_; }
  bool editable(const QString& audience) const;
  void store(const QString& audience, const char* suffix, core::JSONValue value, bool remake);
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;

  foundation::DesktopBrand edition_;
  std::vector<knowledge::NativeContentItem> videos_;
  core::JSONValue values_ = core::JSONValue::object();

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
