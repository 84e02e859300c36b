#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/policy/policy_settings_screen.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/unsaved_changes.h"
#include "admin/values/ai_policy.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::app::admin {


// The model defaults screen: which AI providers the tenant's chats use, in
// which order and at which quality tier (for everybody, and in the school
// edition for students apart), and which provider runs the background
// tasks. It edits a working copy of the tenant's "aiModelConfig" and saves
// it whole after a confirmation; a configuration someone else saved since
// the screen loaded is refused.
class ModelSettingsScreenModel final : public PolicySettingsScreenModel {
  Q_OBJECT
  Q_PROPERTY(bool offersStudents READ offersStudents CONSTANT)
  Q_PROPERTY(bool studentsSeparate READ studentsSeparate WRITE setStudentsSeparate NOTIFY changed)
  // Per provider row: provider, index, title, description, quality,
  // models (the line of model ids), topModelLabel (empty: no switch),
  // includeTopModel.
  Q_PROPERTY(QVariantList generalRows READ generalRows NOTIFY changed)
  Q_PROPERTY(QVariantList studentRows READ studentRows NOTIFY changed)
  // value, label
  Q_PROPERTY(QVariantList qualities READ qualities CONSTANT)
  Q_PROPERTY(QVariantList backgroundProviders READ backgroundProviders CONSTANT)
  Q_PROPERTY(QString backgroundProvider READ backgroundProvider WRITE setBackgroundProvider NOTIFY changed)
  // key, label, model
  Q_PROPERTY(QVariantList taskRows READ taskRows NOTIFY changed)

 public:
  ModelSettingsScreenModel(NativeAdminModel& model, const AdminTexts& texts, foundation::DesktopBrand edition,
                           QObject* parent = nullptr);
  ~ModelSettingsScreenModel() override;

  bool canEdit() const override;
  bool canSave() const override;
  bool offersStudents() const { return edition_ == foundation::DesktopBrand::school; }
  bool studentsSeparate() const;
  void setStudentsSeparate(bool separate);
  QVariantList generalRows() const;
  QVariantList studentRows() const;
  QVariantList qualities() const;
  QVariantList backgroundProviders() const;
  QString backgroundProvider() const;
  void setBackgroundProvider(const QString& provider);
  QVariantList taskRows() const;

  void load() override;
  // `section`: "" for everybody, "students" for the students' map.
  Q_INVOKABLE void setQuality(const QString& section, const QString& provider, const QString& quality);
  Q_INVOKABLE void setIncludeTopModel(const QString& section, const QString& provider, bool include);
  Q_INVOKABLE void move(const QString& section, const QString& provider, int offset);

  const core::JSONValue& config() const { return config_; }
  // The resource's defaults and model pairs (for tests).
  const core::JSONValue& defaults() const { return defaults_; }

 private:
  std::function<void(NativeAdminModel&, std::stop_token)> saving() const override;
  AdminJobs& jobs() override { return jobs_; }
  core::JSONValue sectionMap(const QString& section) const;
  void storeSection(const QString& section, core::JSONValue map);
  // The section with `field` of the provider's selection set to `value`
  // (the order and the selections written out in full).
  void storeSelection(const QString& section, const QString& provider, const char* field, core::JSONValue value);
  QVariantList rowsOf(const core::JSONValue& map) const;
  std::string text(const std::string& key) const;

  foundation::DesktopBrand edition_;
  core::JSONValue config_ = core::JSONValue::object();
  core::JSONValue defaults_ = core::JSONValue::object();

  AdminJobs jobs_;  // last: joined before the rest goes
};

// The JSON of the defaults resource as the screen reads it: an object, or
// an empty object for a missing file, unreadable JSON or another top level.
core::JSONValue parsedModelDefaults(const QByteArray& bytes);

}  // namespace corvane::app::admin
