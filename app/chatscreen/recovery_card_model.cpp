/*
 * Holds the state of the recovery card and passes its actions to the submission controller with
 * the message's id. What is shown is derived from the stored input and calls, which are replaced
 * together in setState. Resuming leaves that state as it is, while dropping the uncertain calls
 * also clears them here.
 */
#include "chatscreen/recovery_card_model.h"

#include <QVariantMap>

#include "chatscreen/submission_controller.h"
#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

RecoveryCardModel::RecoveryCardModel(SubmissionController& controller, std::string messageId, TextLookup texts,
                                     QObject* parent)
    : QObject(parent), controller_(controller), messageId_(std::move(messageId)), texts_(std::move(texts)) {}

QString RecoveryCardModel::text(const QString& key) const { return app::toQString(textFor(texts_, app::toStdString(key))); }

void RecoveryCardModel::setState(RecoveryInput input, std::vector<UncertainCall> calls) {
  // The count comes from the list itself, so the layout and the rows cannot disagree, whatever the
  // caller put in.
  input.uncertainCalls = calls.size();
  // Compared before the moves below overwrite the old state. Input that changes neither the layout
  // nor the calls is stored without a signal.
  const bool same = recoveryLayout(input) == recoveryLayout(input_) && calls == calls_;
  input_ = std::move(input);
  calls_ = std::move(calls);
  if (!same) emit changed();
}

QString RecoveryCardModel::layout() const {
  switch (recoveryLayout(input_)) {
    case RecoveryLayout::uncertainCalls:
      return QStringLiteral("uncertainCalls");
    case RecoveryLayout::resumeButton:
      return QStringLiteral("resumeButton");
    case RecoveryLayout::none:
      break;
  }
  return QStringLiteral("none");
}

QVariantList RecoveryCardModel::uncertainCalls() const {
  QVariantList out;
  for (const auto& call : calls_) {
    out.push_back(QVariantMap{{"callId", app::toQString(call.callId)},
                              {"name", app::toQString(call.name)},
                              {"summary", app::toQString(call.summary)}});
  }
  return out;
}

void RecoveryCardModel::dropUncertain() {
  controller_.dropUncertain(messageId_);
  auto input = input_;
  // Passing no calls resets the count to 0, so the layout is worked out anew and the view is told
  // if anything changed.
  setState(input, {});
}

// Hands over the ids of exactly the calls the card lists; resumeTask passes none.
void RecoveryCardModel::resumeAnyway() {
  std::vector<std::string> ids;
  for (const auto& call : calls_) ids.push_back(call.callId);
  controller_.resume(messageId_, std::move(ids));
}

void RecoveryCardModel::resumeTask() { controller_.resume(messageId_); }

}  // namespace corvane::chatscreen
