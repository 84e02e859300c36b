#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "chatmodel/workflow_step.h"

namespace corvane::rendering {

// The cards that answer a waiting workflow step (approve or refuse, a free
// answer, continue or stop). Every answer goes out through `respond` with a
// payload {"choice", "text"} and the same text as the visible prompt.
class WorkflowCardModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString heading READ heading NOTIFY changed)
  Q_PROPERTY(QString context READ context NOTIFY changed)
  Q_PROPERTY(QString yesText READ yesText NOTIFY changed)
  Q_PROPERTY(QString noText READ noText NOTIFY changed)
  Q_PROPERTY(QString continueText READ continueText CONSTANT)
  Q_PROPERTY(QString stopText READ stopText CONSTANT)
  Q_PROPERTY(QString otherPlaceholder READ otherPlaceholder CONSTANT)
  Q_PROPERTY(QString custom READ custom WRITE setCustom NOTIFY changed)
  Q_PROPERTY(bool canSend READ canSend NOTIFY changed)

 public:
  enum class Kind { Approval, Continue };
  explicit WorkflowCardModel(QObject* parent = nullptr) : QObject(parent) {}

  void setStep(std::optional<chatmodel::WorkflowStepInfo> step, Kind kind);

  QString heading() const;
  QString context() const;
  QString yesText() const { return label("yes"); }
  QString noText() const { return label("no"); }
  QString continueText() const;
  QString stopText() const;
  QString otherPlaceholder() const;
  QString custom() const { return custom_; }
  void setCustom(const QString& custom);
  // The send button: spaces and tabs alone do not count, line breaks do
  // (submitCustom trims those too, and then sends nothing).
  bool canSend() const;

  // The choice's label, or the default yes/no text.
  QString label(const QString& value) const;

  Q_INVOKABLE void choose(const QString& value);
  Q_INVOKABLE void submitCustom();
  Q_INVOKABLE void continueRun();
  Q_INVOKABLE void stopRun();

 Q_SIGNALS:
  void changed();
  void respond(const QVariantMap& payload, const QString& text);

 private:
  std::optional<chatmodel::WorkflowStepInfo> step_;
  Kind kind_ = Kind::Approval;
  QString custom_;
};

}  // namespace corvane::rendering
