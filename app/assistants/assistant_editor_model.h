#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "assistants/assistant_draft.h"
#include "chatmodel/desktop_model.h"
#include "corvane/backend/document_value.h"
#include "corvane/foundation/desktop_brand.h"
#include "session/signed_in_context.h"
#include "ui/background_jobs.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}

namespace corvane::assistants {

class AssistantsModel;

// The assistant editor: one draft of a new or stored assistant (or role),
// loaded with the owners the backend allows and the record's revision,
// shown as the steps of one form, saved through "manageAssistant" with the
// revision it was loaded at (a revision conflict keeps the draft and says
// so), and changed by the backend's AI ("editAssistantWithAi"), whose
// proposal lands in the draft until the user keeps or undoes it. Backend
// work runs on threads of its own; a save still running when the window
// closes ends on its own.
class AssistantEditorModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(bool isRole READ isRole CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
  Q_PROPERTY(QString revision READ revision NOTIFY stateChanged)
  Q_PROPERTY(QStringList ownerships READ ownerships NOTIFY stateChanged)
  // The owner choice's options: {value, labelKey}, the offered owners in
  // order (["personal"] when none), named in the edition's words.
  Q_PROPERTY(QVariantList ownershipRows READ ownershipRows NOTIFY stateChanged)
  Q_PROPERTY(QString ownershipHintKey READ ownershipHintKey CONSTANT)
  // The draft's fields by their names ("name", "summary", "voice", ...).
  Q_PROPERTY(QVariantMap draft READ draftMap NOTIFY draftChanged)
  Q_PROPERTY(bool complete READ complete NOTIFY draftChanged)
  // The steps the form shows now, in order ("purpose", "instructions", ...).
  Q_PROPERTY(QStringList steps READ steps NOTIFY draftChanged)
  // What keeps each step from being saved: {step: [field, ...]}.
  Q_PROPERTY(QVariantMap problems READ problems NOTIFY draftChanged)
  // The rows of the model choice: {identifier, label}; the draft's own
  // model last when the list lacks it.
  Q_PROPERTY(QVariantList modelRows READ modelRows NOTIFY draftChanged)
  // The offered tools by group: {group, title, tools: [{id, label, icon, help, on}]}.
  Q_PROPERTY(QVariantList toolGroups READ toolGroups NOTIFY draftChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
  // Whether the form holds edits not saved yet (what it loaded, or saved
  // last, differs from it).
  Q_PROPERTY(bool dirty READ dirty NOTIFY draftChanged)
  Q_PROPERTY(bool showsVisibility READ showsVisibility NOTIFY draftChanged)
  Q_PROPERTY(QString placeholderKey READ placeholderKey CONSTANT)
  Q_PROPERTY(bool aiBusy READ aiBusy NOTIFY stateChanged)
  Q_PROPERTY(QString aiExplanation READ aiExplanation NOTIFY stateChanged)
  // A proposal of the AI stands in the draft, not yet kept or undone.
  Q_PROPERTY(bool aiPending READ aiPending NOTIFY stateChanged)
  // The voice choices: {voiceModels: [{value, label}], languages: [{value,
  // label}], realtimeVoices: [...], geminiVoices: [...], geminiLanguages: [...]}.
  // Conversation languages by their names in the interface language.
  Q_PROPERTY(QVariantMap voiceOptions READ voiceOptions NOTIFY voiceOptionsChanged)

 public:
  enum class Kind { assistant, role };

  struct Services {
    foundation::FunctionGateway* functions = nullptr;
    backend::Backend* backend = nullptr;
    app::session::SignedInContext context;
    foundation::DesktopBrand brand = foundation::DesktopBrand::school;
    std::vector<chatmodel::DesktopModel> models;
    std::string favouriteModel;
    // The library: its notice and reload after a save, its role list, and
    // whether the user is only a student. May be null (nothing announced).
    QPointer<AssistantsModel> library;
    // A new record's id; a random lower-case UUID when unset.
    std::function<std::string()> newId;
  };

  AssistantEditorModel(Services services, std::optional<AssistantItem> item, Kind kind, QObject* parent = nullptr);
  ~AssistantEditorModel() override;

  bool isNew() const noexcept { return !item_.has_value(); }
  bool isRole() const noexcept { return kind_ == Kind::role; }
  QString title() const;
  bool loading() const noexcept { return loading_; }
  bool saving() const noexcept { return saving_; }
  QString error() const { return error_; }
  QString revision() const { return revision_ ? QString::fromStdString(*revision_) : QString(); }
  QStringList ownerships() const;
  QVariantList ownershipRows() const;
  QString ownershipHintKey() const;
  QVariantMap draftMap() const;
  bool complete() const { return draft_.isComplete(); }
  QStringList steps() const;
  QVariantMap problems() const;
  QVariantList modelRows() const;
  QVariantList toolGroups() const;
  bool canSave() const { return complete() && !saving_ && !loading_; }
  bool dirty() const { return loaded_ && draft_ != saved_; }
  bool showsVisibility() const;
  QString placeholderKey() const;
  bool aiBusy() const noexcept { return aiBusy_; }
  QString aiExplanation() const { return aiExplanation_; }
  bool aiPending() const noexcept { return aiBefore_.has_value(); }
  QVariantMap voiceOptions() const;
  // Whether a backend call of this editor still runs.
  bool busy() const noexcept { return saving_ || aiBusy_ || loading_ || uploads_ > 0; }

  const AssistantDraft& draft() const noexcept { return draft_; }
  // The conversation with the AI: (role, text), oldest first.
  const std::vector<std::pair<std::string, std::string>>& aiHistory() const noexcept { return aiHistory_; }

  // Chooses the default model, reads the stored record and asks the backend
  // which owners the user may choose ("editor"); once.
  Q_INVOKABLE void load();
  // Sets one draft field by its name; an unknown name or a value of another
  // type changes nothing.
  Q_INVOKABLE void set(const QString& field, const QVariant& value);
  Q_INVOKABLE void setTool(const QString& id, bool on);
  // The files ("files") or images ("images") of the draft.
  Q_INVOKABLE void setAttachments(const QString& kind, const QStringList& names);
  Q_INVOKABLE void removeAttachment(const QString& kind, const QString& name);
  // Uploads dropped local files into the library and appends their stored
  // names to the list of that kind.
  Q_INVOKABLE void uploadDropped(const QString& kind, const QList<QUrl>& files);
  // The shown name of a stored file name.
  Q_INVOKABLE QString shownName(const QString& stored) const;
  Q_INVOKABLE void save();
  // Asks the AI for a change; the proposal is written into the draft.
  Q_INVOKABLE void requestAiEdit(const QString& request);
  // Keeps the proposal in the draft, or puts the draft back as it was.
  Q_INVOKABLE void acceptAiEdit();
  Q_INVOKABLE void discardAiEdit();

 Q_SIGNALS:
  void draftChanged();
  void stateChanged();
  void voiceOptionsChanged();
  // The save went through; the window closes.
  void saved();

 private:
  void setError(const QString& error);
  void changeDraft(const std::function<void(AssistantDraft&)>& change);
  void finishSave(const std::string& error);
  backend::DocumentData document() const;
  std::string providerOfDraftModel() const;

  Services services_;
  std::optional<AssistantItem> item_;
  Kind kind_;
  AssistantDraft draft_;
  // The draft as loaded or last saved: what dirty compares with.
  AssistantDraft saved_;
  // The draft a running save sends.
  AssistantDraft sending_;
  std::vector<std::string> ownerships_{"personal"};
  std::optional<std::string> revision_;
  bool loading_ = true;
  bool loaded_ = false;
  bool saving_ = false;
  QString error_;
  bool aiBusy_ = false;
  QString aiExplanation_;
  std::vector<std::pair<std::string, std::string>> aiHistory_;
  std::optional<AssistantDraft> aiBefore_;
  int uploads_ = 0;
  app::BackgroundJobs jobs_;  // last: stopped first
};

// The default chat model of a new draft: the favourite when offered, else
// the first OpenAI model, else the first; empty without models.
std::string defaultModelIdentifier(const std::vector<chatmodel::DesktopModel>& models, const std::string& favourite);

// The owners of an "editor" answer; none when it holds no list.
std::optional<std::vector<std::string>> offeredOwnerships(const backend::DocumentData& answer);

}  // namespace corvane::assistants
