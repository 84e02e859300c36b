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
#include "rendering/read_aloud_player.h"
#include "rendering/response_rules.h"
#include "rendering/sources_model.h"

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
  Q_PROPERTY(QString answerMarkdown READ answerMarkdown NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(QString generatingText READ generatingText CONSTANT)
  Q_PROPERTY(QString stopText READ stopText NOTIFY changed)
  Q_PROPERTY(bool reasoningVisible READ reasoningVisible NOTIFY changed)
  Q_PROPERTY(QString reasoningLabel READ reasoningLabel NOTIFY changed)
  Q_PROPERTY(QString reasoning READ reasoning NOTIFY changed)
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

  Q_INVOKABLE void togglePromptExpanded();
  Q_INVOKABLE void copyPrompt();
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
  // "annotate", "regenerate", "setAsGoal",
  // "scrollToStart": handled by the chat screen and the run coordinator.
  void actionRequested(const QString& action);
  void exportRequested(const QString& format, const QString& suggestedName);
  // An earlier answer chosen to be the message's answer again.
  void versionRequested(const chatmodel::MessageVersion& version);
  // The chat screen asks to confirm, then removes this message and the later ones.
  void restoreRequested();
  // Export refused: a chat kept only on this device, or offline mode; or
  // the text of showNotice.
  void noticeRequested(const QString& text);

 private:
  void recompute();

  chatmodel::ChatMessage message_;
  std::vector<PromptAttachment> attachments_;
  SourcesModel sources_;
  std::optional<LiveAnswer> live_;
  ResponseContext responseContext_;
  ActionContext actionContext_;
  ResponseLayout layout_;
  ResponseActions actions_;
  bool promptExpanded_ = false;
  bool restoreAllowed_ = false;
  bool showsSources_ = false;
  std::function<std::unique_ptr<ReadAloudPlayer>()> makePlayer_;
  bool showsReadAloud_ = false;
  ReadAloudPlayer* readAloudPlayer_ = nullptr;  // a child while the sheet is open
};

}  // namespace corvane::rendering
