#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "workspace/closed_mode_rules.h"
#include "workspace/workspace_services.h"

namespace corvane::workspace {

// What closed mode still allows in this window: the last answer of
// "checkClosedModeRestrictions" and whether a check runs. Nothing is
// allowed until the first check answers; a failed check denies everything
// again. Lives on the GUI thread; the call itself runs on a worker and its
// answer is applied here.
class ClosedModeAccess final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the workspace")
  Q_PROPERTY(bool transcription READ transcription NOTIFY restrictionsChanged)
  Q_PROPERTY(bool fileUpload READ fileUpload NOTIFY restrictionsChanged)
  Q_PROPERTY(bool assistants READ assistants NOTIFY restrictionsChanged)
  Q_PROPERTY(bool support READ support NOTIFY restrictionsChanged)
  Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)

 public:
  explicit ClosedModeAccess(CallableCaller call, QObject* parent = nullptr);

  const ClosedModeRestrictions& restrictions() const noexcept { return restrictions_; }
  bool allows(ClosedModeFeature feature) const { return workspace::allows(restrictions_, feature); }
  bool transcription() const noexcept { return restrictions_.transcription; }
  bool fileUpload() const noexcept { return restrictions_.fileUpload; }
  bool assistants() const noexcept { return restrictions_.assistants; }
  bool support() const noexcept { return restrictions_.support; }
  bool checking() const noexcept { return checking_; }

  // One check, blocking, for a worker thread: marks the check running on
  // the GUI thread, calls, and hands the outcome back there. True when the
  // callable answered. `applied`, when given, runs on the GUI thread after
  // the outcome is stored.
  bool refreshFromWorker(const std::string& tenant, std::stop_token stop, std::function<void(bool answered)> applied = {});

  void setRestrictions(ClosedModeRestrictions restrictions);
  void setChecking(bool checking);

 Q_SIGNALS:
  void restrictionsChanged();
  void checkingChanged();

 private:
  CallableCaller call_;
  // Made on the GUI thread; workers copy it to post results back.
  QPointer<ClosedModeAccess> guard_;
  ClosedModeRestrictions restrictions_;
  bool checking_ = false;
};

}  // namespace corvane::workspace
