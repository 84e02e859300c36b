/*
 * Runs the closed mode check on a worker and stores its result on the GUI thread. The worker
 * touches the object's state only through posted calls, and the setters signal only real changes.
 */
#include "workspace/closed_mode_access.h"

#include <QPointer>

#include "corvane/core/ui_dispatcher.h"

namespace corvane::workspace {

ClosedModeAccess::ClosedModeAccess(CallableCaller call, QObject* parent) : QObject(parent), call_(std::move(call)), guard_(this) {}

void ClosedModeAccess::setRestrictions(ClosedModeRestrictions restrictions) {
  if (restrictions_ == restrictions) return;
  restrictions_ = std::move(restrictions);
  emit restrictionsChanged();
}

void ClosedModeAccess::setChecking(bool checking) {
  if (checking_ == checking) return;
  checking_ = checking;
  emit checkingChanged();
}

bool ClosedModeAccess::refreshFromWorker(const std::string& tenant, std::stop_token stop,
                                         std::function<void(bool)> applied) {
  QPointer<ClosedModeAccess> self = guard_;
  core::postToUi([self] {
    if (self) self->setChecking(true);
  });
  ClosedModeRestrictions restrictions;
  bool answered = false;
  try {
    if (call_) {
      restrictions = readClosedModeRestrictions(call_(kClosedModeCallable, closedModeRequest(tenant), stop));
      // Reached only after the answer was also decoded. Without a callable it stays false, and the
      // default restrictions are applied.
      answered = true;
    }
  } catch (const std::exception&) {
    // A failed check denies everything until the next one answers.
    restrictions = ClosedModeRestrictions{};
  }
  // The restrictions are stored before checking ends, so a slot called directly by checkingChanged
  // reads the new ones. If the object is gone, `applied` is not called either.
  core::postToUi([self, restrictions = std::move(restrictions), answered, applied = std::move(applied)]() mutable {
    if (!self) return;
    self->setRestrictions(std::move(restrictions));
    self->setChecking(false);
    if (applied) applied(answered);
  });
  return answered;
}

}  // namespace corvane::workspace
