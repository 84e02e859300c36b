#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "assistants/library_items.h"
#include "lessons/worksheet_draft.h"
#include "session/signed_in_context.h"

namespace corvane::foundation {
class FunctionGateway;
}
namespace corvane::workspace {
class WorkerQueue;
}

namespace corvane::lessons {

// The user text of a failed worksheet call: the text of a key the failure
// names ("LESSONS.WORKSHEET." and capitals), else the generic worksheet
// error. `loose` takes any text after that prefix as a key (the load's
// rule).
QString worksheetErrorMessage(const std::exception_ptr& error, bool loose = false);

// The worksheet screen of one stored lesson: its worksheet loaded (or made
// anew) through "leesLesWerkblad", edited by hand or with the AI
// ("bewerkLesWerkbladMetAi"), stored ("bewaarLesWerkblad") and rendered as
// a PDF ("maakLesWerkblad") that the user saves through one file dialog.
// Backend calls run on the model's worker. A failure never changes the
// draft.
class LessonWorksheetModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString lessonName READ lessonName CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(bool making READ making NOTIFY stateChanged)
  Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
  Q_PROPERTY(bool outdated READ outdated NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
  Q_PROPERTY(bool isWorking READ isWorking NOTIFY stateChanged)
  Q_PROPERTY(bool usesWordTemplate READ usesWordTemplate CONSTANT)
  // {titel, inleiding, samenvatting, tipsTekst}
  Q_PROPERTY(QVariantMap content READ content NOTIFY contentChanged)
  // [{id, kop, tekst}]
  Q_PROPERTY(QVariantList blocks READ blocks NOTIFY contentChanged)
  // [{id, number, onderdeel, soort, opdracht, optiesTekst, antwoordRegels,
  //   antwoord, canMoveUp, canMoveDown, canRemove, closingHeading}]
  Q_PROPERTY(QVariantList assignments READ assignments NOTIFY contentChanged)
  Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY contentChanged)
  Q_PROPERTY(bool complete READ complete NOTIFY contentChanged)
  Q_PROPERTY(bool canAddBlock READ canAddBlock NOTIFY contentChanged)
  Q_PROPERTY(bool canAddAssignment READ canAddAssignment NOTIFY contentChanged)
  Q_PROPERTY(bool aiBusy READ aiBusy NOTIFY aiChanged)
  Q_PROPERTY(QString aiError READ aiError NOTIFY aiChanged)
  Q_PROPERTY(QVariantList aiMessages READ aiMessages NOTIFY aiChanged)

 public:
  struct Services {
    app::session::SignedInContext context;
    foundation::FunctionGateway* functions = nullptr;
  };

  static constexpr double kLoadTimeoutSeconds = 300;
  static constexpr double kAiEditTimeoutSeconds = 540;
  static constexpr double kSaveTimeoutSeconds = 60;
  static constexpr int kMakingDelayMs = 5000;

  LessonWorksheetModel(Services services, assistants::AssistantItem item, QObject* parent = nullptr);
  ~LessonWorksheetModel() override;

  QString lessonName() const;
  bool loaded() const noexcept { return loaded_; }
  bool loading() const noexcept { return loading_; }
  bool making() const noexcept { return making_; }
  QString loadError() const { return loadError_; }
  bool outdated() const noexcept { return outdated_; }
  bool busy() const noexcept { return busy_; }
  QString error() const { return error_; }
  QString notice() const { return notice_; }
  bool isWorking() const noexcept { return busy_ || aiBusy_ || loading_; }
  bool usesWordTemplate() const;
  QVariantMap content() const;
  QVariantList blocks() const;
  QVariantList assignments() const;
  bool hasUnsavedChanges() const;
  bool complete() const { return draft_.isComplete(); }
  bool canAddBlock() const { return draft_.uitleg.size() < std::size_t(kMaxBlocks); }
  bool canAddAssignment() const { return draft_.opdrachten.size() < std::size_t(kMaxAssignments); }
  bool aiBusy() const noexcept { return aiBusy_; }
  QString aiError() const { return aiError_; }
  QVariantList aiMessages() const { return aiMessages_; }

  const WorksheetDraft& draft() const noexcept { return draft_; }
  backend::DocumentData requestPayload() const;

  // Loads the stored worksheet, or with `remake` has a new one made.
  Q_INVOKABLE void load(bool remake = false);
  // Whether a remake must be confirmed first (edited or unsaved content).
  Q_INVOKABLE bool remakeNeedsConfirmation() const;
  // Title, introduction, summary and tips, each within its limit.
  Q_INVOKABLE void setField(const QString& name, const QString& value);
  Q_INVOKABLE void addBlock();
  Q_INVOKABLE void removeBlock(const QString& id);
  Q_INVOKABLE void setBlockField(const QString& id, const QString& name, const QString& value);
  Q_INVOKABLE void addAssignment(const QString& part);
  // onderdeel regroups the list; soort, opdracht, optiesTekst, antwoord
  // and antwoordRegels (0 to 14) edit in place.
  Q_INVOKABLE void setAssignmentField(int index, const QString& name, const QVariant& value);
  Q_INVOKABLE void moveAssignment(int index, int offset);
  Q_INVOKABLE void removeAssignment(int index);
  Q_INVOKABLE void save();
  // Saves unsaved edits first, then has the PDF made; `pdfReady` proposes
  // its place, savePdf() writes it there (atomically), discardPdf() drops
  // it.
  Q_INVOKABLE void downloadPdf(bool answers);
  Q_INVOKABLE bool savePdf(const QUrl& file);
  Q_INVOKABLE void discardPdf();
  Q_INVOKABLE bool sendAiEdit(const QString& request);
  Q_INVOKABLE void stopAiEdit();
  // The request field's limit (10,000 characters).
  Q_INVOKABLE QString limitRequest(const QString& request) const;

  // Applies a stored worksheet record ("inhoud", "aangepast", "verouderd").
  void apply(const backend::DocumentData& record);

 Q_SIGNALS:
  void stateChanged();
  void contentChanged();
  void aiChanged();
  void pdfReady(const QString& fileName, const QUrl& proposed);

 private:
  void edited();
  void saveThen(std::function<void(bool)> done);
  void requestPdf(bool answers);

  Services services_;
  assistants::AssistantItem item_;
  WorksheetDraft draft_;
  bool loaded_ = false;
  bool loading_ = false;
  bool making_ = false;
  QString loadError_;
  bool changed_ = false;
  bool outdated_ = false;
  std::string savedSignature_;
  bool busy_ = false;
  QString error_;
  QString notice_;
  bool aiBusy_ = false;
  QString aiError_;
  QVariantList aiMessages_;
  int aiGeneration_ = 0;
  std::shared_ptr<std::stop_source> aiStop_;
  QByteArray pdf_;
  QTimer makingTimer_;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::lessons
