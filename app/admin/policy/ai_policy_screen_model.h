#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "admin/policy/policy_level_screen.h"
#include "admin/shell/admin_jobs.h"
#include "admin/values/ai_policy.h"

namespace corvane::app::admin {

class PolicyAccessControls;

// The AI policy screen: the levels the administrator works on (tenant,
// selected school, its groups and students), searchable, and the editor of
// one level's policy over a working copy. Each field inherits, allows or
// blocks (a tool: its mode; a number or text: its value); a field a higher
// level blocks is shown locked. Save stores the copy through the guarded
// write, which refuses a policy someone else changed since the list was
// loaded; the list is read again when the editor closes.
class AiPolicyScreenModel final : public PolicyLevelScreenModel {
  Q_OBJECT
  // Remade when the editor opens and after a choice, not while typing.
  Q_PROPERTY(QVariantList fields READ fields NOTIFY fieldsChanged)
  Q_PROPERTY(QStringList invalidKeys READ invalidKeys NOTIFY editorChanged)
  // The alert themes of the working copy: id, name, keywords (one
  // comma-separated text), recipients (likewise), action, severity,
  // enabled. Remade when a theme is added or removed or a choice changes,
  // not while typing.
  Q_PROPERTY(QVariantList themes READ themes NOTIFY themesChanged)
  // id, name, enabled (no theme has its name yet): the ready-made themes.
  Q_PROPERTY(QVariantList presets READ presets NOTIFY themesChanged)
  // Fewer than 50 themes: another may be added.
  Q_PROPERTY(bool canAddTheme READ canAddTheme NOTIFY themesChanged)
  // The weekly hours, temporary access and planned windows of the level.
  Q_PROPERTY(QObject* access READ access CONSTANT)

 public:
  // `model` and `texts` outlive this object (the workspace owns both).
  AiPolicyScreenModel(NativeAdminModel& model, const AdminTexts& texts, QObject* parent = nullptr);
  ~AiPolicyScreenModel() override;

  // The level's caption before its title.
  QString editorTitle() const override;
  // Per field: key, label, kind, value ("inherit", "true", "false", a tool
  // mode, or the text), locked, invalid.
  QVariantList fields() const;
  // The number fields whose text is no whole number.
  QStringList invalidKeys() const;
  bool canSave() const override;

  QVariantList themes() const;
  QVariantList presets() const;
  bool canAddTheme() const;
  QObject* access() const;
  PolicyAccessControls& accessControls() const { return *access_; }
  Q_INVOKABLE void addTheme();
  Q_INVOKABLE void addPreset(const QString& presetID);
  Q_INVOKABLE void removeTheme(const QString& id);
  // "name", "keywords" or "recipients" as typed.
  Q_INVOKABLE void setThemeText(const QString& id, const QString& field, const QString& text);
  // "action", "severity" or "enabled" ("true"/"false").
  Q_INVOKABLE void setThemeChoice(const QString& id, const QString& field, const QString& value);

  Q_INVOKABLE void open(const QString& id);
  // A boolean or tool field: "inherit" removes the key.
  Q_INVOKABLE void setChoice(const QString& key, const QString& value);
  // A number or text field; an empty text inherits.
  Q_INVOKABLE void setText(const QString& key, const QString& text);
  Q_INVOKABLE void save();

  // For tests: the working copy of the open editor.
  const AiPolicy& working() const { return working_; }
  const std::vector<NativeAiPolicyField>& fieldList() const { return fields_; }

  // For the access part: a change of the working copy (marks it unsaved),
  // and one backend access action, which closes the editor when accepted.
  void changeWorking(AiPolicy policy);
  void runAccessAction(const std::string& action, core::JSONValue payload);

 Q_SIGNALS:
  void fieldsChanged();
  void themesChanged();

 protected:
  bool lists(const NativeAiPolicyTarget& target) const override;
  void clearEditor() override;
  AdminJobs& jobs() override { return jobs_; }

 private:
  core::JSONValue themeList() const;
  void storeThemes(core::JSONValue themes, bool remake);
  std::string text(const char* key) const;

  std::vector<NativeAiPolicyField> fields_;
  std::vector<NativeAiAlertPreset> presets_;

  std::vector<AiPolicy> ancestors_;
  AiPolicy working_ = core::JSONValue::object();
  std::map<std::string, QString> numberTexts_;
  std::set<std::string> invalid_;
  PolicyAccessControls* access_ = nullptr;  // a child

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
