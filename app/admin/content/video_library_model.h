#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "admin/content/video_rows.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_table_screen.h"

namespace corvane::app::admin {

class VideoEditorModel;

// The video library of the administered tenant (of the selected school):
// the records by "order", filtered by category and search, each opening the
// editor; a new video; the deletion after confirmation through the save
// operation; the confirmation of a video's media access. Reloads when the
// selected school changes and whenever the editor closes. Backend work runs
// on job threads. The list (its `table`: the videos that pass the filter,
// in "order" order) neither sorts nor selects; the search is the `query`.
// One load at a time: a request while one runs is dropped.
class VideoLibraryModel final : public AdminTableScreenModel {
  Q_OBJECT
  Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY stateChanged)
  // [{"value", "label"}]: all categories first (value "").
  Q_PROPERTY(QVariantList categories READ categories CONSTANT)
  Q_PROPERTY(bool canCreate READ canCreate NOTIFY stateChanged)
  // The editor sheet's model, null while none is open.
  Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)
  // The title of the video whose deletion is asked.
  Q_PROPERTY(QString deletionTitle READ deletionTitle NOTIFY deleteChanged)
  Q_PROPERTY(QString mediaTitle READ mediaTitle NOTIFY stateChanged)
  // The media-server workflows of platform administrators: the folder of
  // "videoCreate", the start and publication confirmations, the folder
  // picker (its folder, parent, [{"name", "path"}] and state).
  Q_PROPERTY(bool platformSuper READ platformSuper CONSTANT)
  Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY stateChanged)
  Q_PROPERTY(bool workflowAsked READ workflowAsked NOTIFY stateChanged)
  Q_PROPERTY(QString publishingTitle READ publishingTitle NOTIFY stateChanged)
  Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY pickerChanged)
  Q_PROPERTY(bool pickerLoading READ pickerLoading NOTIFY pickerChanged)
  Q_PROPERTY(QString pickerPath READ pickerPath NOTIFY pickerChanged)
  Q_PROPERTY(QString pickerParent READ pickerParent NOTIFY pickerChanged)
  Q_PROPERTY(QVariantList pickerFolders READ pickerFolders NOTIFY pickerChanged)
  Q_PROPERTY(QString pickerError READ pickerError NOTIFY pickerChanged)
  // The picked folder may start the workflow: the last listing succeeded,
  // none runs and the model is not busy.
  Q_PROPERTY(bool canChooseFolder READ canChooseFolder NOTIFY pickerChanged)

 public:
  VideoLibraryModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~VideoLibraryModel() override;

  QString category() const { return category_; }
  void setCategory(const QString& category);
  QVariantList categories() const;
  // Loaded, no failure, and no video shown.
  bool showsEmpty() const override;
  bool canCreate() const;
  QObject* editor() const;
  QString deletionTitle() const;
  QString mediaTitle() const;
  bool platformSuper() const;
  QString folder() const { return folder_; }
  void setFolder(const QString& folder);
  bool workflowAsked() const { return workflowAsked_; }
  QString publishingTitle() const;
  bool pickerOpen() const { return pickerOpen_; }
  bool pickerLoading() const { return pickerLoading_; }
  QString pickerPath() const { return pickerPath_; }
  QString pickerParent() const { return pickerParent_; }
  QVariantList pickerFolders() const { return pickerFolders_; }
  QString pickerError() const { return pickerError_; }
  bool canChooseFolder() const {
    return pickerOpen_ && !pickerLoading_ && pickerError_.isEmpty() && !pickerPath_.isEmpty() && !busy();
  }

  void load() override;
  Q_INVOKABLE void createVideo();
  Q_INVOKABLE void openVideo(const QString& id);
  Q_INVOKABLE void closeEditor();
  // The delete confirmation of one loaded video (not while busy).
  void askDelete(const QStringList& ids) override;
  Q_INVOKABLE void askConfirmMedia(const QString& id);
  Q_INVOKABLE void confirmMedia();
  Q_INVOKABLE void cancelConfirmMedia();
  Q_INVOKABLE void askStartWorkflow();
  Q_INVOKABLE void confirmWorkflow();
  Q_INVOKABLE void cancelWorkflow();
  Q_INVOKABLE void askPublish(const QString& id);
  Q_INVOKABLE void confirmPublish();
  Q_INVOKABLE void cancelPublish();
  Q_INVOKABLE void openFolderPicker();
  Q_INVOKABLE void browseFolder(const QString& path);
  // Lists the folder shown again, or the starting folder before any
  // listing succeeded.
  Q_INVOKABLE void retryFolder();
  // Takes the folder listed last and starts "videoCreate" on it at once;
  // nothing while canChooseFolder is false or `path` is another folder.
  Q_INVOKABLE void chooseFolder(const QString& path);
  Q_INVOKABLE void closeFolderPicker();

  // For tests.
  const std::vector<AdminManagedRecord>& records() const { return rows_.rows(); }
  VideoEditorModel* editorModel() const;

 Q_SIGNALS:
  void editorChanged();
  // A deletion or media confirmation ended.
  void finished(bool succeeded);
  void pickerChanged();

 private:
  QAbstractItemModel& shownTable() const override { return const_cast<VideoFilterProxy&>(proxy_); }
  int idRole() const override { return VideoRowsModel::videoIdRole; }
  bool sorts(int) const override { return false; }
  void applyQuery() override;
  void showSelection() override {}
  void deleteRows(const QStringList& ids) override;
  const AdminManagedRecord* find(const std::string& id) const;
  void openEditor(std::optional<AdminManagedRecord> record);
  void startWorkflow(const std::string& workflow, std::optional<AdminManagedRecord> record, const std::string& folder);

  AdminWorkspace& workspace_;
  VideoRowsModel rows_;
  VideoFilterProxy proxy_;
  QString category_;
  std::optional<AdminManagedRecord> deletion_;
  std::optional<AdminManagedRecord> confirmingMedia_;
  QPointer<VideoEditorModel> editor_;
  QString folder_;
  bool workflowAsked_ = false;
  std::optional<AdminManagedRecord> publishing_;
  bool pickerOpen_ = false;
  bool pickerLoading_ = false;
  QString pickerPath_;
  QString pickerParent_;
  QVariantList pickerFolders_;
  QString pickerError_;
  QString pickerStart_;
  int pickerGeneration_ = 0;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
