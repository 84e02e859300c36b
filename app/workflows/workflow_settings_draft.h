#pragma once

#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "workflows/graph/workflow_settings.h"
#include "workflows/workflow_editor_model.h"

namespace corvane::workflows {

class WorkflowEditorModel;

// The settings sheet's working copy while the sheet is open: made from the
// editor model when the sheet shows (`Workflow editor.settingsDraft()`),
// edited by the sheet's controls, written into the model by `save()`;
// dropping it is Cancel. Asks the backend once for the ownership scopes
// the user may choose; until they arrive (or when the backend refuses)
// the only scope is personal.
class WorkflowSettingsDraft final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY changed)
  Q_PROPERTY(QString model READ model WRITE setModel NOTIFY changed)
  Q_PROPERTY(QString imageModel READ imageModel WRITE setImageModel NOTIFY changed)
  Q_PROPERTY(bool canViewFiles READ canViewFiles WRITE setCanViewFiles NOTIFY changed)
  Q_PROPERTY(bool canViewImages READ canViewImages WRITE setCanViewImages NOTIFY changed)
  Q_PROPERTY(bool canAddFiles READ canAddFiles WRITE setCanAddFiles NOTIFY changed)
  Q_PROPERTY(bool canAddImages READ canAddImages WRITE setCanAddImages NOTIFY changed)
  Q_PROPERTY(QString sourceText READ sourceText WRITE setSourceText NOTIFY changed)
  Q_PROPERTY(QString ownership READ ownership WRITE setOwnership NOTIFY changed)
  Q_PROPERTY(QString visibility READ visibility WRITE setVisibility NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  // [{value, label}]: the chat models (plus the current value when no
  // model has it), the image models after the default row.
  Q_PROPERTY(QVariantList modelRows READ modelRows NOTIFY changed)
  Q_PROPERTY(QVariantList imageModelRows READ imageModelRows NOTIFY changed)
  // [{id, label, icon, explanation, on}], following the chosen model.
  Q_PROPERTY(QVariantList toolRows READ toolRows NOTIFY changed)
  // [{name, address}]
  Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)
  // [{name, display}]
  Q_PROPERTY(QVariantList files READ files NOTIFY changed)
  Q_PROPERTY(QVariantList images READ images NOTIFY changed)
  Q_PROPERTY(QStringList fileNames READ fileNames NOTIFY changed)
  Q_PROPERTY(QStringList imageNames READ imageNames NOTIFY changed)
  Q_PROPERTY(bool showsOwnershipSection READ showsOwnershipSection NOTIFY changed)
  Q_PROPERTY(bool showsOwnershipPicker READ showsOwnershipPicker NOTIFY changed)
  Q_PROPERTY(bool showsVisibility READ showsVisibility NOTIFY changed)
  // [{value, label}]
  Q_PROPERTY(QVariantList ownershipRows READ ownershipRows NOTIFY changed)
  // The caption under the owner choice, in the edition's words.
  Q_PROPERTY(QString ownershipHint READ ownershipHint NOTIFY changed)
  Q_PROPERTY(bool scopesLoaded READ scopesLoaded NOTIFY changed)

 public:
  explicit WorkflowSettingsDraft(WorkflowEditorModel& editor, QObject* parent = nullptr);

  const WorkflowSettings& settings() const noexcept { return settings_; }
  const std::vector<core::JSONObject>& scopes() const noexcept { return scopes_; }
  void setScopes(std::vector<core::JSONObject> scopes);

  bool isNew() const noexcept { return isNew_; }
  QString name() const;
  void setName(const QString& value);
  QString summary() const;
  void setSummary(const QString& value);
  QString model() const;
  void setModel(const QString& value);
  QString imageModel() const;
  void setImageModel(const QString& value);
  bool canViewFiles() const { return settings_.canViewFiles; }
  void setCanViewFiles(bool value);
  bool canViewImages() const { return settings_.canViewImages; }
  void setCanViewImages(bool value);
  bool canAddFiles() const { return settings_.canAddFiles; }
  void setCanAddFiles(bool value);
  bool canAddImages() const { return settings_.canAddImages; }
  void setCanAddImages(bool value);
  QString sourceText() const;
  void setSourceText(const QString& value);
  QString ownership() const;
  void setOwnership(const QString& value);
  QString visibility() const;
  void setVisibility(const QString& value);
  bool canSave() const;
  bool scopesLoaded() const noexcept { return scopesLoaded_; }

  QVariantList modelRows() const;
  QVariantList imageModelRows() const;
  QVariantList toolRows() const;
  QVariantList servers() const;
  QVariantList files() const;
  QVariantList images() const;
  QStringList fileNames() const;
  QStringList imageNames() const;
  bool showsOwnershipSection() const;
  bool showsOwnershipPicker() const;
  bool showsVisibility() const;
  QVariantList ownershipRows() const;
  QString ownershipHint() const;

  Q_INVOKABLE void setToolOn(const QString& id, bool on);
  Q_INVOKABLE void removeServer(int index);
  // "files" or "images": the list after the library sheet's Save, and the
  // removal of every entry equal to one name.
  Q_INVOKABLE void setChosen(const QString& kind, const QStringList& names);
  Q_INVOKABLE void removeChosen(const QString& kind, const QString& name);
  // Writes the copy into the editor model (the name trimmed), then clears
  // the expiry of the chosen library files. False when the name is empty.
  Q_INVOKABLE bool save();

 Q_SIGNALS:
  void changed();

 private:
  void edited();

  QString text(const std::string& key) const;
  bool schoolEdition() const { return services_.brand == foundation::DesktopBrand::school; }

  QPointer<WorkflowEditorModel> editor_;
  WorkflowEditorModel::Services services_;  // what the rows are made of
  WorkflowSettings settings_;
  std::vector<core::JSONObject> scopes_;
  bool isNew_ = true;
  bool scopesLoaded_ = false;
};

}  // namespace corvane::workflows
