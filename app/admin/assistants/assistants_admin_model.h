#pragma once

#include <filesystem>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "admin/assistants/assistant_ai_edit.h"
#include "admin/assistants/assistant_attachments.h"
#include "admin/assistants/assistant_controls.h"
#include "admin/assistants/assistant_editor_form.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The organisation's assistants: the management list of the selected
// school, page by page with a search over the loaded names, and the editor
// of one assistant: its texts and settings, the AI edit that proposes
// changes in plain words, and its voice, tools and sharing. The editor's
// save sends only the changed fields with the revision it was loaded at.
// Every backend call runs on a job thread through the administration model;
// saves, copies, deletes and AI requests one at a time under its busy flag.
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
  // The save question's title: the name, else the id (also of a new one).
  Q_PROPERTY(QString saveQuestion READ saveQuestion NOTIFY editorChanged)
  Q_PROPERTY(bool writable READ writable NOTIFY editorChanged)
  Q_PROPERTY(bool deletable READ deletable NOTIFY editorChanged)
  Q_PROPERTY(bool copyable READ copyable NOTIFY editorChanged)
  // A copy needs the loaded revision and no unsaved change.
  Q_PROPERTY(bool canCopy READ canCopy NOTIFY editorChanged)
  // The unsaved-changes question of Close is on screen.
  Q_PROPERTY(bool confirmClose READ confirmClose NOTIFY editorChanged)
  // [{"key", "label", "value", "minLines", "maxLines"}]; told only when
  // the editor opens, loads, closes or takes an AI proposal, so that typing
  // keeps its field.
  Q_PROPERTY(QVariantList fields READ fields NOTIFY fieldsChanged)
  // The settings section: {"model", "modelOptions", "owner", "ownerOptions",
  // "showsVisibility", "visibility", "visibilityOptions", "status",
  // "statusOptions", "switches", "sourceText", "sourceTextOptions"}; the
  // options as [{"value", "label"}].
  Q_PROPERTY(QVariantMap settings READ settings NOTIFY settingsChanged)
  Q_PROPERTY(bool canSaveEditor READ canSaveEditor NOTIFY editorChanged)
  // The AI edit: {"available", "canGenerate", "showsProposal",
  // "explanation", "fields" [{"key", "label", "current", "proposed"}],
  // "settings" [texts], "sources" [{"name", "caption"}], "conflict",
  // "canApply"}.
  Q_PROPERTY(QVariantMap ai READ ai NOTIFY aiChanged)
  // The typed request; told only when the model empties it.
  Q_PROPERTY(QString aiRequest READ aiRequest NOTIFY aiRequestReset)
  // Voice, tools and sharing: {"voice", "voices", "geminiVoice",
  // "languages", "geminiLanguage", "tools", "toolModes", "boardShown",
  // "boardShared", "recipientsLoading", "showsRetry", "canRetry",
  // "audiences" [{"collection", "field", "label", "error", "rows"
  // [{"id", "name", "on", "enabled"}]}]}.
  Q_PROPERTY(QVariantMap controls READ controls NOTIFY controlsChanged)
  // [{"name", "display", "image"}] of the files and images attached.
  Q_PROPERTY(QVariantList attachments READ attachments NOTIFY controlsChanged)
  // [{"id", "name", "error", "running"}] of the files being added.
  Q_PROPERTY(QVariantList uploads READ uploads NOTIFY controlsChanged)
  // Why a file could not be opened.
  Q_PROPERTY(QString filesError READ filesError NOTIFY controlsChanged)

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
  QString saveQuestion() const;
  bool writable() const { return editor_ && editor_->writable; }
  bool deletable() const { return editor_ && editor_->deletable; }
  bool copyable() const { return editor_ && editor_->copyable; }
  bool canCopy() const;
  bool confirmClose() const { return editor_ && editor_->confirmClose; }
  QVariantList fields() const;
  QVariantMap settings() const;
  bool canSaveEditor() const;
  QVariantMap ai() const;
  QString aiRequest() const { return editor_ ? QString::fromStdString(editor_->ai.request) : QString(); }
  QVariantMap controls() const;
  QVariantList attachments() const;
  QVariantList uploads() const;
  QString filesError() const { return editor_ ? QString::fromStdString(editor_->filesError) : QString(); }

  // A first page (the list and the retry), or the next one.
  Q_INVOKABLE void load();
  Q_INVOKABLE void loadMore();
  Q_INVOKABLE void openEditor(const QString& id);
  Q_INVOKABLE void newAssistant();
  // The editor's load again after it failed.
  Q_INVOKABLE void retryEditor();
  Q_INVOKABLE void setField(const QString& key, const QString& value);
  Q_INVOKABLE void setModel(const QString& model);
  Q_INVOKABLE void setOwner(const QString& owner);
  Q_INVOKABLE void setVisibility(const QString& visibility);
  Q_INVOKABLE void setStatus(const QString& status);
  Q_INVOKABLE void setSwitch(const QString& key, bool on);
  Q_INVOKABLE void setSourceText(const QString& mode);
  Q_INVOKABLE void saveEditor();
  Q_INVOKABLE void deleteAssistant();
  // "openbaar" or "persoonlijk".
  Q_INVOKABLE void copyAssistant(const QString& visibility);
  // Closes at once without unsaved changes, else asks first.
  Q_INVOKABLE void requestClose();
  Q_INVOKABLE void cancelClose();
  Q_INVOKABLE void closeEditor();

  Q_INVOKABLE void setAiRequest(const QString& text);
  Q_INVOKABLE void generateProposal();
  Q_INVOKABLE void applyProposal();

  Q_INVOKABLE void selectVoiceModel(const QString& model);
  Q_INVOKABLE void selectGeminiVoice(const QString& voice);
  Q_INVOKABLE void selectGeminiLanguage(const QString& language);
  Q_INVOKABLE void setToolMode(const QString& toolId, const QString& mode);
  Q_INVOKABLE void setBoardShared(bool on);
  Q_INVOKABLE void setShared(const QString& collection, const QString& id, bool on);
  Q_INVOKABLE void retryRecipients();
  // Takes a file off the assistant (its stored file stays).
  Q_INVOKABLE void removeAttachment(const QString& name);
  // Puts the picked local files into the administrator's cloud files, one
  // after the other; each that arrives joins the assistant.
  Q_INVOKABLE void uploadFiles(const QList<QUrl>& files);
  Q_INVOKABLE void retryUpload(int id);
  Q_INVOKABLE void dropUpload(int id);
  // Asks the backend for the stored file and copies it (at most the
  // preview size) into a private folder, which opens on the desktop by
  // rendering::openDownloadedCopy (a program or launcher is refused with
  // the reason in filesError); `previewReady` gets what was opened.
  Q_INVOKABLE void openAttachment(const QString& name);

  // For tests.
  const std::vector<AdminManagedRecord>& records() const { return records_; }
  std::optional<std::string> revision() const { return editor_ ? editor_->revision : std::nullopt; }
  const AssistantEditorValues* editorValues() const { return editor_ ? &editor_->form : nullptr; }
  const AssistantAiState* aiState() const { return editor_ ? &editor_->ai : nullptr; }

 Q_SIGNALS:
  void listChanged();
  void editorChanged();
  void fieldsChanged();
  void settingsChanged();
  void aiChanged();
  void aiRequestReset();
  void controlsChanged();
  void previewReady(const QUrl& location);
  // A save, copy, delete or AI request that ended.
  void finished(bool succeeded);

 private:
  struct Editor {
    std::string id;
    bool loading = true;
    std::string error;
    AssistantEditorValues form;
    core::JSONValue ownerships = core::JSONValue::array();
    std::vector<chatmodel::ChatModelOption> models;
    std::optional<std::string> revision;
    bool writable = false;
    bool deletable = false;
    bool copyable = false;
    bool canShareBoard = false;
    bool confirmClose = false;
    AssistantAiState ai;
    std::map<std::string, std::vector<AdminManagedRecord>> recipients;
    std::map<std::string, std::string> recipientErrors;
    bool recipientsLoading = false;
    struct Upload {
      int id = 0;
      std::string path;
      std::string name;
      std::string error;
      bool running = true;
      double progress = 0;  // of the transfer, 0 to 1
    };
    std::vector<Upload> uploads;
    // The files uploaded in this sheet: stored file name to the picked file
    // on this computer, which opens them.
    std::map<std::string, std::string> localCopies;
    int nextUpload = 0;
    std::string filesError;
  };
  // A file is still on its way: saving, copying and closing wait for it.
  bool fileWorkPending() const;
  void startUpload(int id);
  void loadPage(bool reset);
  void loadEditor();
  void loadRecipients();
  // Runs `operation` in the operation frame on a job thread; `done` gets
  // whether it succeeded, on the GUI thread.
  void perform(std::function<void(std::stop_token)> operation, std::function<void(bool)> done);
  void write(bool remove);
  void runCopy(const std::string& visibility);
  // After a change of the values by a control (not a typed text).
  void valuesChanged();
  bool editable() const;
  void modelChanged();
  QString text(std::string_view key) const;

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
  // The resources of the controls, read once.
  core::JSONValue voiceOptions_;
  std::vector<NativeAiPolicyField> toolFields_;
  bool schoolEdition_ = true;
  // The private folders of the attachments opened; they go with the model
  // (after its jobs, declared below, have ended).
  struct PreviewCopies {
    std::vector<std::filesystem::path> folders;
    PreviewCopies() = default;
    PreviewCopies(const PreviewCopies&) = delete;
    PreviewCopies& operator=(const PreviewCopies&) = delete;
    ~PreviewCopies();
  };
  PreviewCopies previewCopies_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
