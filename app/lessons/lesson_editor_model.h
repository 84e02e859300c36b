#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "assistants/library_items.h"
#include "lessons/lesson_record.h"
#include "session/signed_in_context.h"

namespace corvane::foundation {
class FunctionGateway;
}
namespace corvane::workspace {
class WorkerQueue;
}

namespace corvane::lessons {

// A chat model the user may give a lesson.
struct ModelChoice {
  std::string identifier;
  std::string label;
};

// The state of one open lesson editor window: its draft (kept composed
// while the prompt's fields change), the save through "saveLesson", and the
// AI edit through "editLessonWithAi" with its conversation. Nothing reaches
// the backend before Save. Backend calls run on the model's worker; their
// results come back on the GUI thread. A failure never changes the draft.
class LessonEditorModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(QString recordId READ recordId CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  // The draft's fields under their names (digital, name, minutes, ...).
  Q_PROPERTY(QVariantMap form READ form NOTIFY draftChanged)
  Q_PROPERTY(bool complete READ complete NOTIFY draftChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  // Whether the form holds edits not saved yet (it differs from what it
  // opened with or saved last).
  Q_PROPERTY(bool dirty READ dirty NOTIFY draftChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
  // The stored lesson has a worksheet (the unsaved draft does not count).
  Q_PROPERTY(bool storedWorksheet READ storedWorksheet CONSTANT)
  // [{value, text}]: the user's models, and a stored one no longer offered.
  Q_PROPERTY(QVariantList modelOptions READ modelOptions NOTIFY draftChanged)
  Q_PROPERTY(bool aiBusy READ aiBusy NOTIFY aiChanged)
  Q_PROPERTY(QString aiError READ aiError NOTIFY aiChanged)
  Q_PROPERTY(QVariantList aiMessages READ aiMessages NOTIFY aiChanged)

 public:
  struct Services {
    app::session::SignedInContext context;
    foundation::FunctionGateway* functions = nullptr;
    std::vector<ModelChoice> models;  // the user's chat models, in the catalogue's order
    // After a successful save, with the library's notice text.
    std::function<void(const QString& notice)> saved;
  };

  static constexpr double kAiEditTimeoutSeconds = 540;
  static constexpr std::size_t kAiHistory = 12;
  static constexpr int kMaxWishes = 1000;
  static constexpr int kMaxRequest = 10000;

  // `item` is the stored lesson; none for a new one.
  LessonEditorModel(Services services, std::optional<assistants::AssistantItem> item, QObject* parent = nullptr);
  ~LessonEditorModel() override;

  bool isNew() const noexcept { return !item_.has_value(); }
  QString recordId() const;
  QString title() const;
  QVariantMap form() const;
  bool complete() const { return draft_.isComplete(); }
  bool ready() const noexcept { return ready_; }
  bool saving() const noexcept { return saving_; }
  bool dirty() const { return ready_ && draft_ != saved_; }
  QString error() const { return error_; }
  bool storedWorksheet() const;
  QVariantList modelOptions() const;
  bool aiBusy() const noexcept { return aiBusy_; }
  QString aiError() const { return aiError_; }
  QVariantList aiMessages() const { return aiMessages_; }
  bool isBusy() const noexcept { return saving_ || aiBusy_; }
  // A save runs to its end when the window closes; an AI edit is dropped.
  bool isWorking() const noexcept { return saving_; }

  const LessonDraft& draft() const noexcept { return draft_; }
  const std::optional<assistants::AssistantItem>& item() const noexcept { return item_; }

  // Fills the draft: the first model, the stored lesson, the composed
  // prompts when either is empty; from then on edits recompose.
  Q_INVOKABLE void open();
  // Writes one field of the draft (a name of `form`); unknown names and
  // values of another type change nothing.
  Q_INVOKABLE void setField(const QString& name, const QVariant& value);
  // Removes every entry equal to `name` from "files" or "images".
  Q_INVOKABLE void removeName(const QString& list, const QString& name);
  // Adds names to "files" or "images", each once, after the ones there.
  Q_INVOKABLE void addNames(const QString& list, const QStringList& names);
  // Stores the lesson; `finished(true)` closes the window.
  Q_INVOKABLE void save();
  // Sends the request to the AI edit; false when nothing was sent (a new
  // lesson, a blank request, a request or save running).
  Q_INVOKABLE bool sendAiEdit(const QString& request);
  // Stops a running AI edit: the draft stays as it was, a late answer is
  // dropped.
  Q_INVOKABLE void stopAiEdit();
  // The request field's limit.
  Q_INVOKABLE QString limitRequest(const QString& request) const;
  // A file name without the storage's identifier prefix.
  Q_INVOKABLE QString displayFileName(const QString& stored) const;

  // Applies one answer of "editLessonWithAi"; public for its tests.
  void applyAiAnswer(const backend::DocumentData& answer);
  void failAiEdit(bool conflict, std::string_view failureKey = "ASSISTANTS.AI_EDIT.ERROR");

 Q_SIGNALS:
  void draftChanged();
  void stateChanged();
  void aiChanged();
  void finished(bool saved);

 private:
  void edited();
  void setError(const QString& error);

  Services services_;
  std::optional<assistants::AssistantItem> item_;
  std::string recordId_;
  LessonDraft draft_;
  LessonDraft saved_;    // as opened or last saved: what dirty compares with
  LessonDraft sending_;  // what a running save sends
  std::string composedFor_;  // the signature the prompts were last composed for
  bool ready_ = false;
  bool saving_ = false;
  QString error_;
  bool aiBusy_ = false;
  QString aiError_;
  QVariantList aiMessages_;
  std::optional<backend::DocumentData> aiProposal_;
  std::optional<std::string> aiRevision_;
  bool aiConflict_ = false;
  int aiGeneration_ = 0;
  std::shared_ptr<std::stop_source> aiStop_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::lessons
