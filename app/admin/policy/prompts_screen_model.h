#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/policy/policy_level_screen.h"
#include "admin/shell/admin_jobs.h"
#include "admin/values/ai_policy.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::app::admin {

// The system prompts screen: the environment, the selected school and its
// groups, searchable, and the editor of one level's prompts for students
// and employees beside the default each falls back to when left empty.
// Saving asks first; the save proves the right again and refuses texts
// someone else changed since the list was loaded. The list is read again
// when the editor closes.
class PromptsScreenModel final : public PolicyLevelScreenModel {
  Q_OBJECT
  Q_PROPERTY(bool canWrite READ canWrite NOTIFY editorChanged)
  // Per prompt: key, title, value, defaultText. Remade when the editor
  // opens and after "use the default", not while typing.
  Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
  Q_PROPERTY(bool saveAsked READ saveAsked NOTIFY editorChanged)

 public:
  // `model` and `texts` outlive this object. `schoolOnly`: the school's
  // own page, without the environment.
  PromptsScreenModel(NativeAdminModel& model, const AdminTexts& texts, foundation::DesktopBrand edition,
                     bool schoolOnly, QObject* parent = nullptr);
  ~PromptsScreenModel() override;

  bool canWrite() const;
  QVariantList sections() const;
  bool canSave() const override;
  bool saveAsked() const { return saveAsked_; }

  Q_INVOKABLE void open(const QString& id);
  Q_INVOKABLE void setPrompt(const QString& key, const QString& text);
  // The empty text: the level falls back to the default.
  Q_INVOKABLE void useDefault(const QString& key);
  Q_INVOKABLE void askSave();
  Q_INVOKABLE void cancelSave();
  Q_INVOKABLE void save();

  // The prompt keys shown for a level of that scope in that edition.
  static std::vector<std::string> promptKeys(foundation::DesktopBrand edition, std::string_view scope);
  // The text each prompt of `target` falls back to when left empty.
  std::map<std::string, std::string> defaultPrompts(const NativeAiPolicyTarget& target) const;

 Q_SIGNALS:
  void sectionsChanged();

 protected:
  bool lists(const NativeAiPolicyTarget& target) const override;
  void clearEditor() override;
  AdminJobs& jobs() override { return jobs_; }

 private:
  foundation::DesktopBrand edition_;
  bool schoolOnly_;
  // The open editor's; its unsaved changes are the changed prompt keys.
  std::map<std::string, std::string> defaults_;
  std::map<std::string, std::string> values_;
  bool saveAsked_ = false;

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
