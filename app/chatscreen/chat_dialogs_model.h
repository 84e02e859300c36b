#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "chatscreen/dialog_rules.h"
#include "chatscreen/submission_controller.h"
#include "chatscreen/texts.h"
#include "chatscreen/workspace_port.h"

namespace corvane::chatscreen {

// The chat page's two alerts: the step-limit approval of a paused agent run
// and the confirmation of a restore to an earlier message; and what the
// page does with an annotation from the annotation sheet.
class ChatDialogsModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the chat page")
  Q_PROPERTY(bool stepLimitShown READ stepLimitShown NOTIFY stepLimitChanged)
  Q_PROPERTY(QString stepLimitMessage READ stepLimitMessageText NOTIFY stepLimitChanged)
  Q_PROPERTY(bool restoreShown READ restoreShown NOTIFY restoreChanged)
  Q_PROPERTY(QString restoreMessage READ restoreMessage NOTIFY restoreChanged)

 public:
  ChatDialogsModel(std::string chatId, WorkspacePort& workspace, ComposerPort& composer, ChatPageContext& context,
                   TextLookup texts, QObject* parent = nullptr);
  ~ChatDialogsModel() override;

  // The coordinator's request for this chat; none once it is answered.
  void setStepLimitRequest(std::optional<StepLimitRequest> request);
  bool stepLimitShown() const { return stepLimit_.has_value(); }
  QString stepLimitMessageText() const;
  Q_INVOKABLE void continueSteps();
  Q_INVOKABLE void stopSteps();

  void setMessageCount(std::int64_t count);
  // A message's restore action.
  Q_INVOKABLE void requestRestore(int position);
  bool restoreShown() const { return restoreIndex_.has_value(); }
  std::optional<std::int64_t> restoreIndex() const { return restoreIndex_; }
  QString restoreMessage() const;
  Q_INVOKABLE void confirmRestore();
  Q_INVOKABLE void cancelRestore();

  // The annotation sheet's result: the same passage again replaces the
  // earlier annotation in place, another one is appended.
  void addAnnotation(const chatmodel::ChatTextAnnotation& annotation);

  Q_INVOKABLE QString text(const QString& key) const;

 Q_SIGNALS:
  void stepLimitChanged();
  void restoreChanged();

 private:
  std::string chatId_;
  WorkspacePort& workspace_;
  ComposerPort& composer_;
  ChatPageContext& context_;
  TextLookup texts_;
  std::optional<StepLimitRequest> stepLimit_;
  std::int64_t messageCount_ = 0;
  std::optional<std::int64_t> restoreIndex_;
  // The restore's answer may come after the page is gone; the removal
  // itself is the coordinator's and goes on, but the answer then touches
  // neither this object nor the composer and store it was given.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane::chatscreen
