#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/templates/template_editor_model.h"
#include "admin/templates/template_operations.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

// The Word document templates of the tenant (no school) or of one school:
// the list with its explanation, the upload of a .docx as a new template
// (opened in the editor once stored), a new template written with AI, the
// editor of a template and the deletion after a question. Loads, uploads
// and deletions run on job threads, the uploads and deletions in the
// administration's operation frame; the list loads again after each of
// them and whenever the editor closes, the latest load's answer alone shown.
class TemplatesListModel final : public AdminSplitScreenState {
  Q_OBJECT
  Q_PROPERTY(bool hasScope READ hasScope NOTIFY stateChanged)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY stateChanged)
  Q_PROPERTY(bool isSchool READ isSchool CONSTANT)
  // [{"name", "description", "disabled"}] in the stored order.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
  Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)
  Q_PROPERTY(bool deleteAsked READ deleteAsked NOTIFY deletingChanged)
  Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY deletingChanged)
  Q_PROPERTY(QString deleteMessage READ deleteMessage NOTIFY deletingChanged)

 public:
  using Services = TemplateEditorModel::Services;
  TemplatesListModel(Services services, std::string school, QObject* parent = nullptr);
  ~TemplatesListModel() override;

  bool busy() const override;
  QString error() const override { return error_; }
  bool hasScope() const { return scope_.has_value(); }
  bool canEdit() const { return scope_ && scope_->canEdit; }
  bool isSchool() const { return !school_.empty(); }
  QVariantList rows() const;
  QObject* editor() const;
  bool deleteAsked() const { return deleting_.has_value(); }
  QString deleteTitle() const;
  QString deleteMessage() const;

  Q_INVOKABLE void load();
  // Reads the chosen file (at most 8 MiB) and stores it as a new template.
  Q_INVOKABLE void upload(const QUrl& file);
  Q_INVOKABLE void openTemplate(int index);
  Q_INVOKABLE void createWithAi();
  Q_INVOKABLE void askDelete(int index);
  Q_INVOKABLE void cancelDelete();
  Q_INVOKABLE void confirmDelete();

  TemplateEditorModel* editorModel() const { return editor_.data(); }
  const std::optional<NativeTemplateScope>& scope() const { return scope_; }

 Q_SIGNALS:
  void editorChanged();
  void deletingChanged();
  // Every load, upload or deletion that ended.
  void finished();

 private:
  void openEditor(std::optional<std::string> id);
  void closeEditor();
  std::string t(const std::string& key, const foundation::TextParams& params = {}) const;

  Services services_;
  const std::string school_;
  std::optional<NativeTemplateScope> scope_;
  QString error_;
  bool loading_ = false;
  // An upload or a deletion in the operation frame.
  bool working_ = false;
  AdminLoads loads_;
  std::optional<std::string> deleting_;
  QPointer<TemplateEditorModel> editor_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
