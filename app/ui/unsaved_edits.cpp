/*
 * Keeps weak references to the open editors and at most one waiting action, leave_, whose presence
 * is itself the open question. Each change of an editor's dirty property is passed on as
 * anyChanged, and any() reads the properties afresh on each call, so no copy of them can go stale.
 * whenLeft runs the action or stores it; discard and stay both empty the store. Switching language
 * goes through the same gate.
 */
#include "ui/unsaved_edits.h"

#include <QMetaProperty>

#include "corvane/foundation/l10n.h"

namespace corvane::app {

UnsavedEdits& UnsavedEdits::shared() {
  static UnsavedEdits* edits = new UnsavedEdits();  // lives as long as the process
  return *edits;
}

bool UnsavedEdits::dirty(const Held& held) {
  return held.editor != nullptr && held.editor->property("dirty").toBool();
}

void UnsavedEdits::prune() {
  std::erase_if(held_, [](const Held& held) { return held.editor == nullptr; });
}

void UnsavedEdits::hold(QObject* editor, QWindow* window) {
  if (editor == nullptr) return;
  prune();
  for (const Held& held : held_)
    if (held.editor == editor) return;
  held_.push_back({editor, window});
  const QMetaObject* meta = editor->metaObject();
  const int index = meta->indexOfProperty("dirty");
  // A dirty property without a notify signal is still read by any(), but its changes announce
  // nothing.
  if (index >= 0 && meta->property(index).hasNotifySignal()) {
    const QMetaMethod changed = staticMetaObject.method(staticMetaObject.indexOfSignal("anyChanged()"));
    connect(editor, meta->property(index).notifySignal(), this, changed);
  }
  // Qt clears the QPointers before it emits destroyed, so prune() already finds this entry null.
  connect(editor, &QObject::destroyed, this, [this] {
    prune();
    Q_EMIT anyChanged();
  });
  Q_EMIT anyChanged();
}

void UnsavedEdits::release(QObject* editor) {
  const auto before = held_.size();
  std::erase_if(held_, [editor](const Held& held) { return held.editor == editor || held.editor == nullptr; });
  if (editor != nullptr) disconnect(editor, nullptr, this, nullptr);
  if (held_.size() != before) Q_EMIT anyChanged();
}

bool UnsavedEdits::any(bool screensOnly) const {
  for (const Held& held : held_)
    if (dirty(held) && (!screensOnly || held.window == nullptr)) return true;
  return false;
}

void UnsavedEdits::whenLeft(std::function<void()> leave, bool screensOnly) {
  if (!leave) return;
  if (!any(screensOnly)) {
    leave();
    return;
  }
  const bool was = asking();
  leave_ = std::move(leave);
  if (!was) Q_EMIT askingChanged();
}

void UnsavedEdits::discard() {
  // Emptied before the signal and the call, so listeners see asking as false and the action may
  // itself call whenLeft again.
  auto leave = std::move(leave_);
  leave_ = nullptr;
  Q_EMIT askingChanged();
  if (leave) leave();
}

void UnsavedEdits::stay() {
  if (!asking()) return;
  leave_ = nullptr;
  Q_EMIT askingChanged();
  prune();
  for (const Held& held : held_) {
    if (!dirty(held) || held.window == nullptr) continue;
    held.window->show();
    held.window->raise();
    held.window->requestActivate();
    // Only the first one comes forward, in the order the editors were held.
    break;
  }
}

void switchLanguageAskingFirst(foundation::L10n& l10n, const std::string& code, std::function<void()> switched) {
  if (code == l10n.language()) {
    if (switched) switched();
    return;
  }
  UnsavedEdits::shared().whenLeft(
      [&l10n, code, switched = std::move(switched)] {
        l10n.setLanguage(code);
        if (switched) switched();
      },
      true);
}

}  // namespace corvane::app
