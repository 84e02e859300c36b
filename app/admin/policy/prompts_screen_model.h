#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The system prompts screen: the environment, the selected school and its
// groups, searchable, and the editor of one level's prompts for students
// and employees beside the default each falls back to when left empty.
// Saving asks first; the save proves the right again and refuses texts
// someone else changed since the list was loaded. The list is read again
// when the editor closes.
class PromptsScreenModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY rowsChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)
  Q_PROPERTY(QString loadError READ loadError NOTIFY rowsChanged)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY rowsChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorChanged)
  Q_PROPERTY(QString editorTitle READ editorTitle NOTIFY editorChanged)
  Q_PROPERTY(bool canWrite READ canWrite NOTIFY editorChanged)
  // Per prompt: key, title, value, defaultText. Remade when the editor
  // opens and after "use the default", not while typing.
  Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
  Q_PROPERTY(bool dirty READ dirty NOTIFY editorChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY editorChanged)
  Q_PROPERTY(bool leaveAsked READ leaveAsked NOTIFY editorChanged)
  Q_PROPERTY(bool saveAsked READ saveAsked NOTIFY editorChanged)
  Q_PROPERTY(QString editorError READ editorError NOTIFY editorChanged)

 public:
  // `model` and `texts` outlive this object. `schoolOnly`: the school's
  // own page, without the environment.
  PromptsScreenModel(NativeAdminModel& model, const AdminTexts& texts, foundation::DesktopBrand edition,
                     bool schoolOnly, QObject* parent = nullptr);
  ~PromptsScreenModel() override;

  QVariantList rows() const;
  QString search() const { return search_; }
  void setSearch(const QString& text);
  bool loading() const { return loading_; }
  QString loadError() const { return loadError_; }
  bool showsEmpty() const { return !loading_ && loadError_.isEmpty() && targets_.empty(); }
  bool busy() const;

  bool editorOpen() const { return editing_.has_value(); }
  QString editorTitle() const;
  bool canWrite() const;
  QVariantList sections() const;
  bool dirty() const { return unsaved_.dirty(); }
  bool canSave() const;
  bool leaveAsked() const { return unsaved_.leaveAsked(); }
  bool saveAsked() const { return saveAsked_; }
  QString editorError() const { return editorError_; }

  Q_INVOKABLE void load();
  Q_INVOKABLE void open(const QString& id);
  Q_INVOKABLE void setPrompt(const QString& key, const QString& text);
  // The empty text: the level falls back to the default.
  Q_INVOKABLE void useDefault(const QString& key);
  Q_INVOKABLE void askSave();
  Q_INVOKABLE void cancelSave();
  Q_INVOKABLE void save();
  Q_INVOKABLE void close();
  Q_INVOKABLE void confirmLeave();
  Q_INVOKABLE void stay();

  // The prompt keys shown for a level of that scope in that edition.
  static std::vector<std::string> promptKeys(foundation::DesktopBrand edition, std::string_view scope);
  // The text each prompt of `target` falls back to when left empty.
  std::map<std::string, std::string> defaultPrompts(const NativeAiPolicyTarget& target) const;

 Q_SIGNALS:
  void rowsChanged();
  void busyChanged();
  void editorChanged();
  void sectionsChanged();

 private:
  void finishEditor();

  NativeAdminModel& model_;
  const AdminTexts& texts_;
  foundation::DesktopBrand edition_;
  bool schoolOnly_;
  std::vector<NativeAiPolicyTarget> targets_;
  QString search_;
  bool loading_ = false;
  QString loadError_;

  std::optional<NativeAiPolicyTarget> editing_;
  std::map<std::string, std::string> defaults_;
  std::map<std::string, std::string> values_;
  UnsavedChanges unsaved_;  // the changed prompt keys
  bool saveAsked_ = false;
  bool saving_ = false;
  QString editorError_;

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
