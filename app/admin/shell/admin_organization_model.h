#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_duo_import_model.h"
#include "admin/shell/admin_import_model.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/unsaved_changes.h"
#include "admin/values/tenant_forms.h"

namespace corvane::app::admin {

class NativeAdminModel;
class AdminTexts;

// The records screen of one organisation form (the schools of the tenant,
// the subjects of the selected school) and its editor sheet. Records are
// read and written on threads of their own through the administration
// model; every save is its guarded write, so a record someone else changed
// since the sheet opened is refused and nothing is written.
class AdminOrganizationModel final : public AdminListEditorState {
  Q_OBJECT
  Q_PROPERTY(QString formID READ formID CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY rowsChanged)
  Q_PROPERTY(bool canCreate READ canCreate CONSTANT)
  // Made when the sheet opens; typing does not remake the rows.
  Q_PROPERTY(QVariantList editorFields READ editorFields NOTIFY editorOpened)
  Q_PROPERTY(int revision READ revision NOTIFY editorChanged)
  Q_PROPERTY(bool canDelete READ canDelete CONSTANT)
  // The Entree sign-in link last copied to the clipboard.
  Q_PROPERTY(QString copiedLink READ copiedLink NOTIFY rowsChanged)
  // The name of the record whose deletion awaits confirmation; empty when none.
  Q_PROPERTY(QString removingName READ removingName NOTIFY removingChanged)
  // The spreadsheet upload: offered for subjects, and for schools to board
  // and platform administrators; the open import screen, else null.
  Q_PROPERTY(bool canUpload READ canUpload CONSTANT)
  Q_PROPERTY(QObject* importer READ importer NOTIFY importerChanged)
  // The school-registry import: schools, platform administrators, school
  // edition; the open screen, else null.
  Q_PROPERTY(bool canImportRegistry READ canImportRegistry CONSTANT)
  Q_PROPERTY(QObject* registryImporter READ registryImporter NOTIFY importerChanged)
  // The link of a school to Somtoday or eduV: platform administrators,
  // school edition, once an area registered its screen; the open screen's
  // model and view, else null.
  Q_PROPERTY(bool canLinkSchoolSystems READ canLinkSchoolSystems CONSTANT)
  Q_PROPERTY(QObject* schoolSystem READ schoolSystem NOTIFY importerChanged)
  Q_PROPERTY(QString schoolSystemSource READ schoolSystemSource CONSTANT)

 public:
  // The screen of a school's link to its administration system, which an
  // area provides: `make` builds its model for the school record (`eduV`
  // or Somtoday), which signals closeRequested() when it is done.
  struct SchoolSystemScreen {
    QString qml;
    std::function<QObject*(NativeAdminModel& model, const AdminTexts& texts, const AdminManagedRecord& school,
                           bool eduV, QObject* parent)>
        make;
  };
  // Call from the GUI thread before the first window is made.
  static void registerSchoolSystemScreen(SchoolSystemScreen screen);

  // `model`, `texts` and `jobs` outlive this object (the workspace owns all).
  AdminOrganizationModel(NativeAdminModel& model, const AdminTexts& texts, TenantFormSchema form,
                         QString pendingSearch, QObject* parent = nullptr);
  ~AdminOrganizationModel() override;

  QString formID() const { return QString::fromStdString(form_.id); }
  QString title() const;
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QVariantList rows() const override;
  bool loading() const override { return loading_; }
  QString loadError() const override { return loadError_; }
  bool showsEmpty() const override { return !loading_ && loadError_.isEmpty() && records_.empty(); }
  bool canCreate() const;
  bool busy() const override;

  bool editorOpen() const override { return editing_.has_value(); }
  QString editorTitle() const override;
  QVariantList editorFields() const;
  bool canSave() const override;
  int revision() const { return revision_; }
  Q_INVOKABLE bool fieldValid(const QString& key) const;
  bool leaveAsked() const override { return unsaved_.leaveAsked(); }
  // Whether the open editor holds typed values not saved yet.
  bool dirty() const override { return editorOpen() && unsaved_.dirty(); }
  QString editorError() const override { return editorError_; }

  Q_INVOKABLE void load();
  Q_INVOKABLE void openRecord(const QString& id);
  Q_INVOKABLE void openNew();
  Q_INVOKABLE void setFieldText(const QString& key, const QString& text);
  Q_INVOKABLE void save();
  // Closes at once without changes, else asks first (leaveAsked).
  Q_INVOKABLE void cancelEditor();
  Q_INVOKABLE void confirmLeave();
  Q_INVOKABLE void stayInEditor();

  // The web companion's origin ("https://host") that a school's Entree
  // sign-in link points to; none: no links.
  void setCompanionOrigin(std::string origin);
  QString copiedLink() const { return copiedLink_; }
  // Puts the school's Entree sign-in link on the clipboard.
  Q_INVOKABLE void copyEntreeLink(const QString& id);

  // Subjects always; schools for board and platform administrators.
  bool canDelete() const;
  QString removingName() const;
  Q_INVOKABLE void askDelete(const QString& id);
  Q_INVOKABLE void cancelDelete();
  // Deletes the record only while it is exactly the one listed, published
  // in this tenant and (a subject) of the selected school; a refusal goes
  // to the model's error and the record stays listed.
  Q_INVOKABLE void confirmDelete();

  bool canUpload() const { return canCreate(); }
  QObject* importer() const;
  AdminImportModel* importScreen() const { return importer_.data(); }
  Q_INVOKABLE void openImport();
  bool canImportRegistry() const;
  QObject* registryImporter() const;
  AdminDuoImportModel* registryScreen() const { return registry_.data(); }
  Q_INVOKABLE void openRegistryImport();
  Q_INVOKABLE void closeRegistryImport();
  // Closes the import screen and reads the list again.
  Q_INVOKABLE void closeImport();
  bool canLinkSchoolSystems() const;
  QObject* schoolSystem() const { return schoolSystem_.data(); }
  QString schoolSystemSource() const;
  Q_INVOKABLE void openSchoolSystem(const QString& id, bool eduV);

  // The model's busy flag changed (the workspace forwards it).
  void modelBusyChanged();
  // The model's import progress changed.
  void modelImportChanged();

 public Q_SLOTS:
  void closeSchoolSystem();

 Q_SIGNALS:
  void editorOpened();
  void removingChanged();
  void importerChanged();
  // A save went through: the workspace shows the model's notice.
  void saved();

 private:
  std::vector<AdminManagedRecord> fetch(std::stop_token stop) const;
  void write(const AdminManagedRecord& initial, const core::JSONValue& values, std::stop_token stop) const;
  void remove(const AdminManagedRecord& record, std::stop_token stop) const;
  void closeEditor();
  bool isSchools() const { return form_.id == "scholen"; }

  NativeAdminModel& model_;
  const AdminTexts& texts_;
  TenantFormSchema form_;
  QString query_;
  std::vector<AdminManagedRecord> records_;
  bool loading_ = true;
  QString loadError_;
  int loadGeneration_ = 0;

  std::optional<AdminManagedRecord> editing_;
  std::optional<AdminManagedRecord> removing_;
  QPointer<AdminImportModel> importer_;
  QPointer<AdminDuoImportModel> registry_;
  QPointer<QObject> schoolSystem_;
  std::string companionOrigin_;
  QString copiedLink_;
  std::map<std::string, std::string> values_;
  // The keys typed in since the sheet opened: an existing record saves only these.
  UnsavedChanges unsaved_;
  QString editorError_;
  int revision_ = 0;

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
