#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The organisation's assistants: the management list of the selected
// school, page by page with a search over the loaded names, and the editor
// of one assistant (its name, description, instructions and first
// question, checked as the user's own assistant editor checks them), whose
// save sends only the changed fields with the revision it was loaded at.
// Every backend call runs on a job thread through the administration model.
class AssistantsAdminModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
  Q_PROPERTY(QString listError READ listError NOTIFY listChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY listChanged)
  Q_PROPERTY(QString error READ error NOTIFY listChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY listChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY listChanged)
  // [{"id", "name", "state"}] of the records the search leaves.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY listChanged)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY listChanged)
  Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorChanged)
  Q_PROPERTY(bool editorLoading READ editorLoading NOTIFY editorChanged)
  Q_PROPERTY(QString editorError READ editorError NOTIFY editorChanged)
  Q_PROPERTY(QString editorTitle READ editorTitle NOTIFY editorChanged)
  Q_PROPERTY(bool writable READ writable NOTIFY editorChanged)
  Q_PROPERTY(bool deletable READ deletable NOTIFY editorChanged)
  // A copy needs the loaded revision and no unsaved change.
  Q_PROPERTY(bool canCopy READ canCopy NOTIFY editorChanged)
  // [{"key", "label", "value", "multiline"}]; told only when the editor
  // opens, loads or closes, so that typing keeps its field.
  Q_PROPERTY(QVariantList fields READ fields NOTIFY fieldsChanged)
  Q_PROPERTY(bool canSaveEditor READ canSaveEditor NOTIFY editorChanged)

 public:
  AssistantsAdminModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~AssistantsAdminModel() override;

  bool loading() const { return loading_; }
  QString listError() const { return QString::fromStdString(listError_); }
  bool busy() const;
  QString error() const;
  QString notice() const;
  QString search() const { return QString::fromStdString(search_); }
  void setSearch(const QString& text);
  QVariantList rows() const;
  bool hasMore() const { return cursor_.has_value(); }
  bool editorOpen() const { return editor_.has_value(); }
  bool editorLoading() const { return editor_ && editor_->loading; }
  QString editorError() const { return editor_ ? QString::fromStdString(editor_->error) : QString(); }
  QString editorTitle() const;
  bool writable() const { return editor_ && editor_->writable; }
  bool deletable() const { return editor_ && editor_->deletable; }
  bool canCopy() const;
  QVariantList fields() const;
  bool canSaveEditor() const;

  // A first page (the list and the retry), or the next one.
  Q_INVOKABLE void load();
  Q_INVOKABLE void loadMore();
  Q_INVOKABLE void openEditor(const QString& id);
  Q_INVOKABLE void newAssistant();
  Q_INVOKABLE void setField(const QString& key, const QString& value);
  Q_INVOKABLE void saveEditor();
  Q_INVOKABLE void deleteAssistant();
  // "openbaar" or "persoonlijk".
  Q_INVOKABLE void copyAssistant(const QString& visibility);
  Q_INVOKABLE void closeEditor();

  // For tests.
  const std::vector<AdminManagedRecord>& records() const { return records_; }
  std::optional<std::string> revision() const { return editor_ ? editor_->revision : std::nullopt; }

 Q_SIGNALS:
  void listChanged();
  void editorChanged();
  void fieldsChanged();
  void listLoaded();
  void editorLoaded();
  // A save or delete that ended.
  void finished(bool succeeded);

 private:
  struct Editor {
    std::string id;
    bool existing = false;
    bool loading = true;
    std::string error;
    core::JSONValue values = core::JSONValue::object();
    std::optional<std::string> revision;
    std::string status = "draft";
    bool writable = false;
    bool deletable = false;
    bool copyable = false;
    std::set<std::string> dirty;
  };
  void loadPage(bool reset);
  void loadEditor();
  void write(bool remove);
  void runCopy(const std::string& visibility);
  void modelChanged();

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  std::vector<AdminManagedRecord> records_;
  std::optional<std::string> cursor_;
  bool loading_ = false;
  std::string listError_;
  std::string search_;
  std::string school_;
  std::optional<Editor> editor_;
  int editorGeneration_ = 0;
  bool working_ = false;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
