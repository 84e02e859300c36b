#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "chatscreen/card_states.h"
#include "chatscreen/texts.h"

namespace corvane::chatscreen {

class SubmissionController;

// The recovery card under a stopped or failed local agent run: the
// uncertain tool calls to drop or accept, or the resume button. Its actions
// go through the page's submission controller, so a resume runs in the
// chat's one folder.
class RecoveryCardModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the chat page")
  Q_PROPERTY(QString layout READ layout NOTIFY changed)
  Q_PROPERTY(QVariantList uncertainCalls READ uncertainCalls NOTIFY changed)

 public:
  struct UncertainCall {
    std::string callId;
    std::string name;
    std::string summary;
    friend bool operator==(const UncertainCall&, const UncertainCall&) = default;
  };

  RecoveryCardModel(SubmissionController& controller, std::string messageId, TextLookup texts,
                    QObject* parent = nullptr);

  Q_INVOKABLE QString text(const QString& key) const;

  // Everything the card shows follows from these.
  void setState(RecoveryInput input, std::vector<UncertainCall> calls);

  // "none", "uncertainCalls" or "resumeButton".
  QString layout() const;
  QVariantList uncertainCalls() const;

  Q_INVOKABLE void dropUncertain();
  Q_INVOKABLE void resumeAnyway();
  Q_INVOKABLE void resumeTask();

 Q_SIGNALS:
  void changed();

 private:
  SubmissionController& controller_;
  std::string messageId_;
  TextLookup texts_;
  RecoveryInput input_;
  std::vector<UncertainCall> calls_;
};

}  // namespace corvane::chatscreen
