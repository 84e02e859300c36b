#pragma once

#include <functional>

#include <QUrl>

namespace corvane::app {

// Opens `address` in the desktop's browser ($BROWSER's first program, else
// xdg-open) without the address reaching the process's log: Qt writes an
// address it could not hand on to its warnings, and xdg-open its failures to
// its error output, while a sign-in address carries a one-time secret. The
// launcher's output goes nowhere. False when this desktop has no launcher
// or it would not start; the caller then shows the address itself. A
// launcher that started and then ends with a failure (a browser program
// that exits with an error, xdg-open finding nothing to open with) calls
// `failedLater` on the calling thread, which needs an event loop; a
// launcher still running when the application quits is left running.
bool openAddressQuietly(const QUrl& address, std::function<void()> failedLater = {});

}  // namespace corvane::app
