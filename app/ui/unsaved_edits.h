#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace corvane::foundation {
class L10n;
}

namespace corvane::app {

// The edits of the open editors that are not saved yet, and the one
// "discard changes?" question the window asks before it leaves them behind
// (quitting, signing out, another screen in the main window). The QML
// singleton `UnsavedEdits` of Corvane.Ui, one for the process.
//
// An editor holds itself here with an object whose bool property `dirty`
// (with a notify signal) says whether it has unsaved edits, and the window
// it shows in; it stays held until that object is destroyed or released.
// Whoever is about to leave the edits behind calls whenLeft(leave): with
// nothing unsaved it runs at once; otherwise the question is open (asking)
// and `leave` runs only once the user chose discard(); stay() drops it and
// brings the first editor with unsaved edits forward. GUI thread only.
class UnsavedEdits final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool any READ anyAtAll NOTIFY anyChanged)
  Q_PROPERTY(bool asking READ asking NOTIFY askingChanged)

 public:
  static UnsavedEdits& shared();

  // Holds `editor` (see above); `window` may be null (an editor in the main
  // window's screens). Holding it again changes nothing.
  Q_INVOKABLE void hold(QObject* editor, QWindow* window = nullptr);
  Q_INVOKABLE void release(QObject* editor);

  // Whether an editor held has unsaved edits; with `screensOnly`, only one
  // without a window of its own (another screen of the main window leaves
  // those behind, an editor's own window stays).
  bool any(bool screensOnly = false) const;
  bool anyAtAll() const { return any(false); }
  bool asking() const { return static_cast<bool>(leave_); }

  // Runs `leave` now, or after discard() (see above). A second call while
  // the question is open replaces the waiting `leave`.
  void whenLeft(std::function<void()> leave, bool screensOnly = false);

  // The answers to the question.
  Q_INVOKABLE void discard();
  Q_INVOKABLE void stay();

 Q_SIGNALS:
  void anyChanged();
  void askingChanged();

 private:
  UnsavedEdits() = default;
  struct Held {
    QPointer<QObject> editor;
    QPointer<QWindow> window;
  };
  static bool dirty(const Held& held);
  void prune();

  std::vector<Held> held_;
  std::function<void()> leave_;
};

// The one rule of every place that switches the interface language (the
// profile menu, the settings window's General tab): another language
// rebuilds the main window's screens, and with them the text an open
// screen holds only in its view, so unsaved edits there ask first (switch
// anyway or stay), as quitting and signing out do. Editors in windows of
// their own (the settings window's among them) keep their text through the
// switch. `switched` runs once `code` is the language (at once when it
// already is); not when the user stays.
void switchLanguageAskingFirst(foundation::L10n& l10n, const std::string& code, std::function<void()> switched = {});

}  // namespace corvane::app
