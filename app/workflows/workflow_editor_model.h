#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "corvane/backend/document_value.h"
#include "corvane/foundation/desktop_brand.h"
#include "session/signed_in_context.h"
#include "workflows/graph/workflow_document.h"
#include "workflows/graph/step_switches.h"
#include "workflows/graph/workflow_settings.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}
namespace corvane::workspace {
class WorkerQueue;
}

namespace corvane::workflows {

class WorkflowSettingsDraft;

// The state of one open workflow in the editor window: its settings and
// graph (a WorkflowDocument), the stored record and revision, the saved
// snapshot, the busy flags and messages of save, publish and AI work, and
// the AI conversation. Backend calls run on the model's worker; their
// results come back on the GUI thread. A failure never drops the user's
// edits: it only sets `error` (or `aiError`).
class WorkflowEditorModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString workflowId READ workflowId CONSTANT)
  Q_PROPERTY(bool isNew READ isNew NOTIFY stateChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  Q_PROPERTY(bool publishing READ publishing NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ isBusy NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error WRITE setError NOTIFY messagesChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY messagesChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
  Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY fieldsChanged)
  Q_PROPERTY(QString model READ model WRITE setModel NOTIFY fieldsChanged)
  Q_PROPERTY(QString systemPrompt READ systemPrompt WRITE setSystemPrompt NOTIFY fieldsChanged)
  Q_PROPERTY(QString firstPrompt READ firstPrompt WRITE setFirstPrompt NOTIFY fieldsChanged)
  Q_PROPERTY(QString sourceText READ sourceText WRITE setSourceText NOTIFY fieldsChanged)
  Q_PROPERTY(bool canViewFiles READ canViewFiles WRITE setCanViewFiles NOTIFY fieldsChanged)
  Q_PROPERTY(bool canAddFiles READ canAddFiles WRITE setCanAddFiles NOTIFY fieldsChanged)
  Q_PROPERTY(bool canViewImages READ canViewImages WRITE setCanViewImages NOTIFY fieldsChanged)
  Q_PROPERTY(bool canAddImages READ canAddImages WRITE setCanAddImages NOTIFY fieldsChanged)
  // Derived from the fields and graph; re-read on every change.
  Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY fieldsChanged)
  Q_PROPERTY(bool nameMissing READ isNameMissing NOTIFY fieldsChanged)
  Q_PROPERTY(QString title READ title NOTIFY fieldsChanged)
  Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
  Q_PROPERTY(QString versionText READ versionText NOTIFY stateChanged)
  Q_PROPERTY(bool hasPublishedActiveVersion READ hasPublishedActiveVersion NOTIFY stateChanged)
  Q_PROPERTY(bool convertedFromAssistant READ isConvertedFromAssistant NOTIFY stateChanged)
  Q_PROPERTY(QVariantList steps READ steps NOTIFY graphChanged)
  Q_PROPERTY(QStringList validationMessages READ validationMessages NOTIFY graphChanged)
  // Links the step list cannot show or change (a record edited by hand).
  Q_PROPERTY(bool hasBrokenLinks READ hasBrokenLinks NOTIFY graphChanged)
  Q_PROPERTY(QVariantList nodeTypes READ nodeTypes CONSTANT)
  Q_PROPERTY(QVariantList aiMessages READ aiMessages NOTIFY aiChanged)
  Q_PROPERTY(bool aiBusy READ aiBusy NOTIFY stateChanged)
  Q_PROPERTY(QStringList aiIssues READ aiIssues NOTIFY aiChanged)
  Q_PROPERTY(QString aiError READ aiError NOTIFY aiChanged)
  Q_PROPERTY(QString aiErrorText READ aiErrorText NOTIFY aiChanged)

 public:
  // A model the settings sheet offers.
  struct ModelChoice {
    std::string identifier;
    std::string label;
    std::string provider;
  };

  struct Services {
    app::session::SignedInContext context;
    foundation::FunctionGateway* functions = nullptr;
    // The document store of the user's file library ("bestanden"); none
    // leaves the chosen files' expiry alone.
    backend::Backend* backend = nullptr;
    std::vector<ModelChoice> models;       // the user's chat models, in catalogue order
    std::vector<ModelChoice> imageModels;  // the user's image models
    foundation::DesktopBrand brand = foundation::DesktopBrand::school;
    bool studentOnly = false;
    // The interface language ("nl" when empty), for localized form texts.
    std::function<std::string()> language;
    std::function<void()> reloadLibrary;  // after a save or publish
    TextLookup texts;                     // the application's when empty
    std::function<std::string()> now;     // ISO time of a write; the clock's when empty
    std::string defaultModel;             // the first chat model offered to the user
  };

  // `recordId` names a stored workflow; without one the workflow is new.
  WorkflowEditorModel(Services services, std::optional<std::string> recordId, QObject* parent = nullptr);
  ~WorkflowEditorModel() override;

  QString workflowId() const;
  bool isNew() const noexcept { return isNew_; }
  bool loading() const noexcept { return loading_; }
  bool saving() const noexcept { return saving_; }
  bool publishing() const noexcept { return publishing_; }
  bool aiBusy() const noexcept { return aiBusy_; }
  bool isBusy() const noexcept { return saving_ || publishing_ || aiBusy_; }
  QString error() const { return error_; }
  void setError(const QString& error);
  QString notice() const { return notice_; }

  QString name() const;
  void setName(const QString& value);
  QString summary() const;
  void setSummary(const QString& value);
  QString model() const;
  void setModel(const QString& value);
  QString systemPrompt() const;
  void setSystemPrompt(const QString& value);
  QString firstPrompt() const;
  void setFirstPrompt(const QString& value);
  QString sourceText() const;
  void setSourceText(const QString& value);
  bool canViewFiles() const { return document_.canViewFiles; }
  void setCanViewFiles(bool value);
  bool canAddFiles() const { return document_.canAddFiles; }
  void setCanAddFiles(bool value);
  bool canViewImages() const { return document_.canViewImages; }
  void setCanViewImages(bool value);
  bool canAddImages() const { return document_.canAddImages; }
  void setCanAddImages(bool value);

  bool hasUnsavedChanges() const;
  bool isNameMissing() const { return document_.isNameMissing(); }
  QString title() const;
  QString statusText() const;
  QString versionText() const;
  bool hasPublishedActiveVersion() const { return document_.hasPublishedActiveVersion(); }
  bool isConvertedFromAssistant() const { return document_.isConvertedFromAssistant(); }

  // The steps in list order, each {id, type, label, description, typeLabel,
  // symbol, issues, routes [{handle, label, target, required}], canMoveUp,
  // canMoveDown, details}.
  QVariantList steps() const;
  QStringList validationMessages() const;
  QVariantList nodeTypes() const;
  QVariantList aiMessages() const { return aiMessages_; }
  QStringList aiIssues() const { return aiIssues_; }
  QString aiError() const { return aiError_; }
  QString aiErrorText() const;

  // A text of the catalogues in the interface language.
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;

  const Services& services() const noexcept { return services_; }
  // The settings sheet's working copy, made afresh each time the sheet
  // shows (owned by the caller); it asks for the ownership scopes at once.
  Q_INVOKABLE QObject* settingsDraft();
  // The intake form designer over a form's JSON text (empty: a new form),
  // owned by the caller.
  Q_INVOKABLE QObject* intakeDesigner(const QString& form);
  // The settings sheet's Save: the copy and its governance into the
  // workflow, then the chosen library files no longer expire.
  void applySettings(const WorkflowSettings& settings, const std::vector<core::JSONObject>& scopes);
  // The ownership scopes the backend offers for this workflow; `done` runs
  // on the GUI thread with the personal scope alone when it refuses.
  void requestOwnerships(QObject* receiver, std::function<void(std::vector<core::JSONObject>)> done);

  const WorkflowDocument& document() const noexcept { return document_; }
  // Changes made through it are seen by the next read of the rows.
  WorkflowDocument& document() noexcept {
    forgetRows();
    return document_;
  }
  const std::optional<std::string>& revision() const noexcept { return revision_; }
  const std::optional<core::JSONObject>& aiUnapplied() const noexcept { return aiUnapplied_; }

  // Fills the editor once: loads a stored workflow, or seeds a new one from
  // the preset of that id or as a blank graph; an empty model becomes
  // `defaultModel` (the user's first chat model when none is given).
  Q_INVOKABLE void open(const QString& presetId = {}, const QString& defaultModel = {});
  Q_INVOKABLE void restoreSavedState();

  Q_INVOKABLE QString addStep(const QString& type, const QString& after = {});
  Q_INVOKABLE void removeStep(const QString& id);
  Q_INVOKABLE void connectRoute(const QString& source, const QString& handle, const QString& target);
  Q_INVOKABLE void moveUp(const QString& id);
  Q_INVOKABLE void moveDown(const QString& id);
  Q_INVOKABLE void removeBrokenLinks();
  bool hasBrokenLinks() const { return document_.graph.hasBrokenLinks(); }
  // The step for its sheet: {id, type, label, description, config, branches}.
  Q_INVOKABLE QVariantMap stepForSheet(const QString& id) const;
  // The sheet's result: label, description and config members; for a
  // condition "branches" (texts) with `branchOrigins` (old index or -1).
  Q_INVOKABLE void updateStep(const QString& id, const QVariantMap& changes, const QVariantList& branchOrigins = {});
  // The steps a route of `source` may lead to: [{id, label}].
  Q_INVOKABLE QVariantList routeChoices(const QString& source) const;

  Q_INVOKABLE void saveDraft();
  Q_INVOKABLE void publish();
  Q_INVOKABLE void requestAiProposal(const QString& prompt);
  // Applies one answer of "proposeWorkflowWithAi"; public for its tests.
  void applyAiResponse(const core::JSONObject& answer);

 Q_SIGNALS:
  void stateChanged();
  void messagesChanged();
  void fieldsChanged();
  void graphChanged();
  void aiChanged();
  // A save or publish ended (`published` for a publish).
  void writeFinished(bool ok, bool published);
  void opened();

 private:
  struct Loaded {
    std::optional<std::string> revision;
    backend::DocumentData record;
  };
  Loaded loadBlocking(std::stop_token stop) const;
  void applyLoaded(const Loaded& loaded);
  backend::DocumentData wireFields(const core::JSONObject& fields) const;
  void write(bool publish);
  void finishWrite(bool publish, bool ok, const std::optional<Loaded>& loaded, const QString& errorText);
  void finishUnreadWrite(bool publish);
  std::string sentSnapshot_;  // the state the running write stores
  std::string lookup(std::string_view key, const foundation::TextParams& params = {}) const;
  void fieldsEdited();
  void graphEdited();
  void clearFileExpiry(std::vector<std::string> names);
  StepResources resources() const;
  // An agent step's switches for its sheet: {tools, servers, files, images}.
  QVariantMap stepResources(const WorkflowStep& step) const;

  Services services_;
  WorkflowDocument document_;
  // The step rows and validation messages of the current graph, made on
  // the first read after a change: QML reads `steps` once per element it
  // touches, and each read must not rebuild every row.
  void forgetRows() const noexcept;
  QVariantList buildRows() const;
  mutable std::optional<QVariantList> rows_;
  mutable std::optional<QStringList> messages_;
  std::string workflowId_;
  bool isNew_ = true;
  bool loading_ = true;
  bool saving_ = false;
  bool publishing_ = false;
  bool aiBusy_ = false;
  QString error_;
  QString notice_;
  std::string savedSnapshot_;
  std::optional<std::string> revision_;
  backend::DocumentData storedRecord_;  // the record as read, references kept
  QVariantList aiMessages_;
  QStringList aiIssues_;
  QString aiError_;
  std::optional<core::JSONObject> aiUnapplied_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::workflows
