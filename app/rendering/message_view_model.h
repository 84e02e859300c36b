#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "chatmodel/chat_message.h"
#include "rendering/message_exporter.h"
#include "rendering/prompt_attachment.h"
#include "rendering/quiz_model.h"
#include "rendering/read_aloud_player.h"
#include "rendering/repeated_answers_model.h"
#include "rendering/response_rules.h"
#include "rendering/sources_model.h"
#include "rendering/workflow_card_model.h"
#include "rendering/workflow_steps_model.h"

namespace corvane::rendering {

// What MessageView shows of one exchange: the prompt side, the response
// section and the actions, all derived from the message, its live run and
// the workspace state by the rules in response_rules.h. Actions that need
// the chat screen or the run coordinator are reported as signals.
class MessageViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hasPromptSection READ hasPromptSection NOTIFY changed)
  Q_PROPERTY(QString promptText READ promptText NOTIFY changed)
  Q_PROPERTY(bool promptLong READ promptLong NOTIFY changed)
  Q_PROPERTY(bool promptExpanded READ promptExpanded NOTIFY changed)
  Q_PROPERTY(int promptLineLimit READ promptLineLimit NOTIFY changed)
  Q_PROPERTY(QString expandTooltip READ expandTooltip NOTIFY changed)
  // The prompt's restore action: rewinds the chat to before this message.
  Q_PROPERTY(bool restoreShown READ restoreShown NOTIFY changed)
  Q_PROPERTY(bool restoreEnabled READ restoreEnabled NOTIFY changed)
  Q_PROPERTY(QString restoreText READ restoreText CONSTANT)
  Q_PROPERTY(bool hasVersionHeader READ hasVersionHeader NOTIFY changed)
  Q_PROPERTY(QString versionHeaderText READ versionHeaderText NOTIFY changed)
  Q_PROPERTY(QString mainKind READ mainKind NOTIFY changed)
  // Its own signal: a streamed token changes the answer alone, and
  // `changed` would have every other binding of the message's view
  // evaluated again for each one.
  Q_PROPERTY(QString answerMarkdown READ answerMarkdown NOTIFY answerChanged)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(QString generatingText READ generatingText CONSTANT)
  Q_PROPERTY(QString stopText READ stopText NOTIFY changed)
  Q_PROPERTY(bool reasoningVisible READ reasoningVisible NOTIFY changed)
  Q_PROPERTY(QString reasoningLabel READ reasoningLabel NOTIFY changed)
  Q_PROPERTY(QString reasoning READ reasoning NOTIFY changed)
  // The reasoning disclosure is open (folded at first).
  Q_PROPERTY(bool reasoningExpanded READ reasoningExpanded NOTIFY changed)
  // The answer kinds beside the Markdown: the quiz of a quiz message, the
  // answers of a repeated request (mainKind "repeated"), the steps of a
  // workflow run, its end card and the approval or continue card
  // (workflowCardKind "approval", "continue" or empty).
  Q_PROPERTY(bool showsQuiz READ showsQuiz NOTIFY changed)
  Q_PROPERTY(corvane::rendering::QuizModel* quiz READ quiz CONSTANT)
  Q_PROPERTY(corvane::rendering::RepeatedAnswersModel* repeatedAnswers READ repeatedAnswers CONSTANT)
  Q_PROPERTY(bool showsWorkflowSteps READ showsWorkflowSteps NOTIFY changed)
  Q_PROPERTY(corvane::rendering::WorkflowStepsModel* workflowSteps READ workflowSteps CONSTANT)
  Q_PROPERTY(bool showsEndCard READ showsEndCard NOTIFY changed)
  Q_PROPERTY(QString endCardHeading READ endCardHeading NOTIFY changed)
  Q_PROPERTY(QString endCardMessage READ endCardMessage NOTIFY changed)
  Q_PROPERTY(QString workflowCardKind READ workflowCardKind NOTIFY changed)
  Q_PROPERTY(corvane::rendering::WorkflowCardModel* workflowCard READ workflowCard CONSTANT)
  Q_PROPERTY(bool showsActionBar READ showsActionBar NOTIFY changed)
  Q_PROPERTY(QString modelLabel READ modelLabel NOTIFY changed)
  Q_PROPERTY(QVariantList actionItems READ actionItems NOTIFY changed)
  Q_PROPERTY(QVariantList exportFormats READ exportFormats CONSTANT)
  // The earlier answers the versions menu offers: {id, text} each.
  Q_PROPERTY(QVariantList versionItems READ versionItems NOTIFY changed)
  // The files sent with the prompt (see PromptAttachmentsModel).
  Q_PROPERTY(QVariantList promptAttachments READ promptAttachmentItems NOTIFY changed)
  // The file references of the answer's generated images, from the record.
  Q_PROPERTY(QStringList generatedImages READ generatedImages NOTIFY changed)
  Q_PROPERTY(bool showsSourceUsage READ showsSourceUsage NOTIFY changed)
  // The source usage chips and the sources sheet of this message.
  Q_PROPERTY(corvane::rendering::SourcesModel* sources READ sources CONSTANT)
  // The sources sheet is open (the "sources" action) until it is closed.
  Q_PROPERTY(bool showsSources READ showsSources NOTIFY changed)
  // The read-aloud sheet is open (the "readAloud" action) until it is
  // closed, speaking readAloudMarkdown with a player of its own.
  Q_PROPERTY(bool showsReadAloud READ showsReadAloud NOTIFY changed)
  Q_PROPERTY(corvane::rendering::ReadAloudPlayer* readAloudPlayer READ readAloudPlayer NOTIFY changed)
  Q_PROPERTY(QString readAloudMarkdown READ readAloudMarkdown NOTIFY changed)
  // The sheet's texts: title, pause, resume, cancel.
  Q_PROPERTY(QVariantMap readAloudTexts READ readAloudTexts CONSTANT)
  // The export sheet is open for the pending export (exportAs) until it is
  // confirmed or cancelled; exportFormat is the raw format it asks about.
  Q_PROPERTY(bool showsExport READ showsExport NOTIFY changed)
  Q_PROPERTY(QString exportFormat READ pendingExportFormat NOTIFY changed)

 public:
  explicit MessageViewModel(QObject* parent = nullptr);

  void setMessage(chatmodel::ChatMessage message);
  void setLive(std::optional<LiveAnswer> live);
  void setContext(ResponseContext response, ActionContext actions);
  // Whether the user may rewind the chat to before this message: their own
  // messages may be deleted, or the chat lives on this device only.
  void setRestoreAllowed(bool allowed);

  bool hasPromptSection() const;
  QString promptText() const { return QString::fromStdString(message_.prompt); }
  bool promptLong() const { return isLongPrompt(message_.prompt); }
  bool promptExpanded() const { return promptExpanded_; }
  int promptLineLimit() const { return promptLong() && !promptExpanded_ ? 6 : 0; }
  QString expandTooltip() const;
  bool restoreShown() const { return restoreAllowed_ && hasPromptSection(); }
  // Not while the chat runs.
  bool restoreEnabled() const { return restoreShown() && !responseContext_.chatRunning; }
  QString restoreText() const;
  bool hasVersionHeader() const { return message_.regeneratedFromChatberichtId.has_value(); }
  QString versionHeaderText() const;
  QString mainKind() const;
  QString answerMarkdown() const;
  QString errorText() const;
  QString generatingText() const;
  QString stopText() const;
  bool reasoningVisible() const { return layout_.showsReasoning; }
  QString reasoningLabel() const;
  QString reasoning() const { return QString::fromStdString(layout_.reasoning); }
  bool reasoningExpanded() const { return reasoningExpanded_; }
  Q_INVOKABLE void toggleReasoning();
  bool showsQuiz() const { return layout_.showsQuiz && layout_.main == ResponseLayout::Main::Answer; }
  QuizModel* quiz() { return &quiz_; }
  RepeatedAnswersModel* repeatedAnswers() { return &repeated_; }
  bool showsWorkflowSteps() const { return layout_.showsWorkflowSteps; }
  WorkflowStepsModel* workflowSteps() { return &steps_; }
  bool showsEndCard() const { return layout_.showsFooter && layout_.showsEndCard; }
  QString endCardHeading() const;
  QString endCardMessage() const;
  QString workflowCardKind() const;
  WorkflowCardModel* workflowCard() { return &card_; }
  bool showsActionBar() const { return layout_.showsActionBar; }
  QString modelLabel() const { return QString::fromStdString(message_.label); }
  QVariantList actionItems() const;
  QVariantList exportFormats() const;
  const ResponseActions& actions() const { return actions_; }
  const chatmodel::ChatMessage& message() const { return message_; }
  QVariantList versionItems() const;
  QVariantList promptAttachmentItems() const;
  QStringList generatedImages() const;
  // A finished answer with source usage, no live run.
  bool showsSourceUsage() const;
  SourcesModel* sources() { return &sources_; }
  bool showsSources() const { return showsSources_; }
  Q_INVOKABLE void closeSources();
  bool showsReadAloud() const { return showsReadAloud_; }
  ReadAloudPlayer* readAloudPlayer() const { return readAloudPlayer_; }
  // The answer, or the text saying there is none.
  QString readAloudMarkdown() const;
  QVariantMap readAloudTexts() const;
  Q_INVOKABLE void closeReadAloud();
  // Makes the player of each read-aloud sheet; by default one over the
  // system's synthesizer (tests hand in one over a silent engine).
  void setReadAloudPlayers(std::function<std::unique_ptr<ReadAloudPlayer>()> make) { makePlayer_ = std::move(make); }

  bool showsExport() const { return exportRequest_.has_value(); }
  QString pendingExportFormat() const;
  const std::optional<MessageExportRequest>& exportRequest() const { return exportRequest_; }
  // The export sheet's answer: export with or without headers (closes the
  // sheet and hands the request on), or cancel (only closes it).
  Q_INVOKABLE void confirmExport(bool includeHeaders);
  Q_INVOKABLE void cancelExport();

  Q_INVOKABLE void togglePromptExpanded();
  Q_INVOKABLE void copyPrompt();
  // An answer of the repeated answers view to export (see exportAs).
  void requestExport(const std::string& response, HistoryExportFormat format);
  // An item of the action bar by its id (see actionBarItems).
  Q_INVOKABLE void trigger(const QString& action);
  Q_INVOKABLE void exportAs(const QString& format);
  // One of versionItems by its id; refused while the chat runs.
  Q_INVOKABLE void chooseVersion(const QString& versionId);
  Q_INVOKABLE void restore();
  // A notice of a view inside the message (a failed attachment download).
  Q_INVOKABLE void showNotice(const QString& text) { Q_EMIT noticeRequested(text); }

 Q_SIGNALS:
  void changed();
  // The answer's Markdown may have changed (with `changed`, or alone while
  // a live answer streams).
  void answerChanged();
  // "annotate", "regenerate", "setAsGoal",
  // "scrollToStart": handled by the chat screen and the run coordinator.
  void actionRequested(const QString& action);
  // An export was asked for: its sheet opens (see showsExport).
  void exportRequested(const QString& format, const QString& suggestedName);
  // The sheet confirmed the pending export: the chat screen runs it.
  void exportConfirmed(const corvane::rendering::MessageExportRequest& request, bool includeHeaders);
  // An earlier answer chosen to be the message's answer again.
  void versionRequested(const chatmodel::MessageVersion& version);
  // The quiz's answers are complete and sent (see quiz()->answers()).
  void quizSubmitted();
  // A workflow card's answer: the chat resumes the workflow with it.
  void workflowResponded(const QVariantMap& payload, const QString& text);
  // The chat screen asks to confirm, then removes this message and the later ones.
  void restoreRequested();
  // Export refused: a chat kept only on this device, or offline mode; or
  // the text of showNotice.
  void noticeRequested(const QString& text);

 private:
  void recompute();
  // The quiz, repeated answers, workflow steps and card from the record.
  void refreshEmbedded();

  chatmodel::ChatMessage message_;
  std::vector<PromptAttachment> attachments_;
  SourcesModel sources_;
  std::optional<LiveAnswer> live_;
  ResponseContext responseContext_;
  ActionContext actionContext_;
  ResponseLayout layout_;
  ResponseActions actions_;
  QuizModel quiz_;
  RepeatedAnswersModel repeated_;
  WorkflowStepsModel steps_;
  WorkflowCardModel card_;
  // What the embedded views were last given, so an unchanged record keeps
  // their own states (answers typed, rows opened).
  std::optional<chatmodel::NativeQuiz> shownQuiz_;
  std::optional<chatmodel::QuizAnswers> shownQuizAnswers_;
  bool shownQuizDisabled_ = false;
  std::vector<std::string> shownParts_;
  bool reasoningExpanded_ = false;
  bool promptExpanded_ = false;
  bool restoreAllowed_ = false;
  bool showsSources_ = false;
  std::function<std::unique_ptr<ReadAloudPlayer>()> makePlayer_;
  std::optional<MessageExportRequest> exportRequest_;
  bool showsReadAloud_ = false;
  ReadAloudPlayer* readAloudPlayer_ = nullptr;  // a child while the sheet is open
};

}  // namespace corvane::rendering
