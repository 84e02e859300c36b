#pragma once

#include <functional>

#include <QObject>

class QQuickWindow;

namespace corvane::app {

// Calls `then` once, on `receiver`'s thread, when `window` has swapped the
// first frame that began while `shows()` held. `shows` is asked on the GUI
// thread as each frame begins (before its items are polished and handed to
// the renderer), so a frame drawn of an earlier state whose swap is heard
// only after the state changed does not count: its picture is not of the
// state. The swap may come from the render thread. Returns what stops the
// watch (from the receiver's thread); `then` is not called after it, and
// neither once `receiver` is gone.
std::function<void()> whenFirstFrameShows(QQuickWindow& window, QObject& receiver, std::function<bool()> shows,
                                          std::function<void()> then);

}  // namespace corvane::app
