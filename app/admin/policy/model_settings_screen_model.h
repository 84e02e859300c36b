#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/shell/admin_jobs.h"
#include "admin/shell/unsaved_changes.h"
#include "admin/values/ai_policy.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::app::admin {

class NativeAdminModel;
class AdminTexts;

// The model defaults screen: which AI providers the tenant's chats use, in
// which order and at which quality tier (for everybody, and in the school
// edition for students apart), and which provider runs the background
// tasks. It edits a working copy of the tenant's "aiModelConfig" and saves
// it whole after a confirmation; a configuration someone else saved since
// the screen loaded is refused.
class ModelSettingsScreenModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  Q_PROPERTY(bool saveAsked READ saveAsked NOTIFY changed)
  Q_PROPERTY(bool leaveAsked READ leaveAsked NOTIFY changed)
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

  bool loading() const { return loading_; }
  QString loadError() const { return loadError_; }
  bool loaded() const { return target_.has_value(); }
  bool canEdit() const;
  bool busy() const;
  bool dirty() const { return unsaved_.dirty(); }
  bool canSave() const;
  bool saveAsked() const { return saveAsked_; }
  bool leaveAsked() const { return unsaved_.leaveAsked(); }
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

  Q_INVOKABLE void load();
  // `section`: "" for everybody, "students" for the students' map.
  Q_INVOKABLE void setQuality(const QString& section, const QString& provider, const QString& quality);
  Q_INVOKABLE void setIncludeTopModel(const QString& section, const QString& provider, bool include);
  Q_INVOKABLE void move(const QString& section, const QString& provider, int offset);
  Q_INVOKABLE void askSave();
  Q_INVOKABLE void cancelSave();
  Q_INVOKABLE void save();
  // Goes back at once without changes, else asks first (leaveAsked).
  Q_INVOKABLE void close();
  Q_INVOKABLE void confirmLeave();
  Q_INVOKABLE void stay();

  const core::JSONValue& config() const { return config_; }
  // The resource's defaults and model pairs (for tests).
  const core::JSONValue& defaults() const { return defaults_; }

 Q_SIGNALS:
  void changed();
  // The screen asks the administration to go back (after a confirmed close).
  void leave();

 private:
  core::JSONValue sectionMap(const QString& section) const;
  void storeSection(const QString& section, core::JSONValue map);
  QVariantList rowsOf(const core::JSONValue& map) const;
  std::string text(const std::string& key) const;

  NativeAdminModel& model_;
  const AdminTexts& texts_;
  foundation::DesktopBrand edition_;
  std::optional<NativeAiPolicyTarget> target_;
  core::JSONValue config_ = core::JSONValue::object();
  core::JSONValue defaults_ = core::JSONValue::object();
  bool loading_ = false;
  QString loadError_;
  UnsavedChanges unsaved_;
  bool saveAsked_ = false;
  bool saving_ = false;

  AdminJobs jobs_;  // last: joined before the rest goes
};

// The JSON of the defaults resource as the screen reads it: an object, or
// an empty object for a missing file, unreadable JSON or another top level.
core::JSONValue parsedModelDefaults(const QByteArray& bytes);

}  // namespace corvane::app::admin
