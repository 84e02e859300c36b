#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/unsaved_changes.h"
#include "admin/templates/template_operations.h"
#include "corvane/core/json_value.h"

namespace corvane::backend {
class ObjectStorage;
}

namespace corvane::app::admin {

class AdminTexts;
class ConfigurationEditorModel;
class TemplateFormPreview;

// The editor of one document template of the tenant or a school (or, with
// no id, of a new one written with AI): its details and audience, its form
// as raw JSON with a preview of the form, the stored Word file shown as
// pages, and the AI section (a proposal, applied as an editable draft after
// a confirmation, a sample document and the save by the backend). Nothing
// is written but by a save; closing with unsaved changes asks first. Every
// backend step runs on a job thread, each save, download and authoring call
// in the administration's operation frame; temporary files go with the
// editor.
class TemplateEditorModel final : public AdminSplitScreenState {
  Q_OBJECT
  Q_PROPERTY(bool hasScope READ hasScope NOTIFY stateChanged)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY stateChanged)
  Q_PROPERTY(bool hasTemplate READ hasTemplate CONSTANT)
  Q_PROPERTY(bool isSchool READ isSchool CONSTANT)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY valueChanged)
  Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY valueChanged)
  Q_PROPERTY(QString visualType READ visualType WRITE setVisualType NOTIFY valueChanged)
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY valueChanged)
  // [{"key", "label"}] in their fixed order.
  Q_PROPERTY(QVariantList visualTypes READ visualTypes CONSTANT)
  Q_PROPERTY(int visualTypeIndex READ visualTypeIndex NOTIFY valueChanged)
  Q_PROPERTY(QString audienceMode READ audienceMode NOTIFY valueChanged)
  // [{"id", "name", "selected"}]
  Q_PROPERTY(QVariantList audienceItems READ audienceItems NOTIFY valueChanged)
  Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY valueChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY valueChanged)
  Q_PROPERTY(bool leaveAsked READ leaveAsked NOTIFY askingChanged)
  Q_PROPERTY(bool applyAsked READ applyAsked NOTIFY askingChanged)
  // The pages of the document shown (a PDF drawn from the Word file).
  Q_PROPERTY(QUrl pagesSource READ pagesSource NOTIFY pagesChanged)
  Q_PROPERTY(QObject* fieldsEditor READ fieldsEditor NOTIFY editorsChanged)
  Q_PROPERTY(QObject* surveyEditor READ surveyEditor NOTIFY editorsChanged)
  Q_PROPERTY(QObject* draftEditor READ draftEditor NOTIFY editorsChanged)
  Q_PROPERTY(QObject* formPreview READ formPreview NOTIFY formPreviewChanged)
  // The AI section.
  Q_PROPERTY(QString request READ request WRITE setRequest NOTIFY aiChanged)
  Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY aiChanged)
  Q_PROPERTY(bool hasProposal READ hasProposal NOTIFY aiChanged)
  Q_PROPERTY(QString proposalName READ proposalName NOTIFY aiChanged)
  Q_PROPERTY(QString proposalDescription READ proposalDescription NOTIFY aiChanged)
  Q_PROPERTY(QStringList proposalParagraphs READ proposalParagraphs NOTIFY aiChanged)
  Q_PROPERTY(bool savingAi READ savingAi NOTIFY aiChanged)

 public:
  struct Services {
    NativeAdminModel* admin = nullptr;
    backend::ObjectStorage* storage = nullptr;
    const AdminTexts* texts = nullptr;
  };
  // `id` none: a new template, written with AI.
  TemplateEditorModel(Services services, std::string school, std::optional<std::string> id, QObject* parent = nullptr);
  ~TemplateEditorModel() override;

  bool busy() const override;
  bool loading() const override { return loading_; }
  QString error() const override { return error_; }
  bool hasScope() const { return scope_.has_value(); }
  bool canEdit() const { return scope_ && scope_->canEdit; }
  bool hasTemplate() const { return id_.has_value(); }
  bool isSchool() const { return !school_.empty(); }
  QString name() const { return text("name"); }
  void setName(const QString& value) { setText("name", value); }
  QString description() const { return text("description"); }
  void setDescription(const QString& value) { setText("description", value); }
  QString visualType() const { return text("visualType"); }
  void setVisualType(const QString& value) { setText("visualType", value); }
  bool enabled() const;
  void setEnabled(bool on);
  QVariantList visualTypes() const;
  int visualTypeIndex() const;
  QString audienceMode() const;
  QVariantList audienceItems() const;
  bool hasChanges() const;
  bool canSave() const;
  bool leaveAsked() const { return unsaved_.leaveAsked(); }
  bool applyAsked() const { return applying_; }
  QUrl pagesSource() const { return pages_; }
  QObject* fieldsEditor() const;
  QObject* surveyEditor() const;
  QObject* draftEditor() const;
  QObject* formPreview() const;
  QString request() const { return QString::fromStdString(request_); }
  void setRequest(const QString& value);
  bool canGenerate() const;
  bool hasProposal() const { return proposal_.has_value(); }
  QString proposalName() const;
  QString proposalDescription() const;
  QStringList proposalParagraphs() const;
  bool savingAi() const { return savingAi_; }

  Q_INVOKABLE void load();
  Q_INVOKABLE void setAudienceMode(const QString& mode);
  Q_INVOKABLE void setAudienceSelected(const QString& id, bool on);
  Q_INVOKABLE void save();
  // The stored Word file as pages.
  Q_INVOKABLE void previewTemplate();
  Q_INVOKABLE void closePages();
  Q_INVOKABLE void openFormPreview();
  Q_INVOKABLE void closeFormPreview();
  // Closes, or asks first when something is unsaved.
  Q_INVOKABLE void close();
  Q_INVOKABLE void cancelLeave();
  Q_INVOKABLE void leave();
  Q_INVOKABLE void generate();
  Q_INVOKABLE void askApply();
  Q_INVOKABLE void cancelApply();
  Q_INVOKABLE void apply();
  Q_INVOKABLE void previewDraft();
  Q_INVOKABLE void saveDraft();

  // For tests.
  const core::JSONValue& value() const { return value_; }
  const core::JSONValue& draft() const { return draft_; }
  const std::vector<std::filesystem::path>& previewFiles() const { return previewFiles_; }

 Q_SIGNALS:
  void valueChanged();
  void askingChanged();
  void pagesChanged();
  void editorsChanged();
  void formPreviewChanged();
  void aiChanged();
  // Every load, save, preview or AI call that ended.
  void finished();
  // The editor is done: the list takes it away and loads again.
  void closed();

 private:
  QString text(const char* key) const;
  void setText(const char* key, const QString& value);
  void changed();
  // An operation of the editor in the operation frame (startFramedShown):
  // `operation(model, stop)` on a job, then `done(completed)` and
  // finished() on the GUI thread. False when it did not start.
  template <class Operation, class Done>
  bool run(Operation operation, Done done);
  // An authoring call ("authorDocumentTemplateWithAi" with `payload`) run
  // that way: `then(model, school, answer, stop)` takes the answer on the
  // job, `done(completed)` follows on the GUI thread.
  template <class Then, class Done>
  void author(core::JSONValue payload, Then then, Done done);
  void makeEditors();
  // Pages drawn from `docx` in `pdf`, shown; both files go with the editor.
  void showDocument(const std::filesystem::path& docx, const std::filesystem::path& pdf);
  std::string t(const std::string& key) const;

  Services services_;
  const std::string school_;
  const std::optional<std::string> id_;
  std::optional<NativeTemplateScope> scope_;
  core::JSONValue value_ = core::JSONValue::object();
  core::JSONValue original_ = core::JSONValue::object();
  core::JSONValue options_ = core::JSONValue::object();
  core::JSONValue draft_ = core::JSONValue::object();
  std::optional<core::JSONValue> proposal_;
  std::string request_;
  std::string revision_;
  QString error_;
  bool loading_ = false;
  // An operation of the editor in the operation frame.
  bool working_ = false;
  AdminLoads loads_;
  // The question before leaving. What is unsaved is not a flag here but the
  // comparison of hasChanges(), which the guard takes over at each close.
  UnsavedChanges unsaved_;
  bool applying_ = false;
  bool savingAi_ = false;
  QUrl pages_;
  std::vector<std::filesystem::path> previewFiles_;
  QPointer<ConfigurationEditorModel> fieldsEditor_;
  QPointer<ConfigurationEditorModel> surveyEditor_;
  QPointer<ConfigurationEditorModel> draftEditor_;
  QPointer<TemplateFormPreview> formPreview_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
