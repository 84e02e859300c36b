#pragma once

#include <QUrl>

namespace corvane::app {

// Opens `address` in the desktop's browser ($BROWSER's first program, else
// xdg-open) without the address reaching the process's log: Qt writes an
// address it could not hand on to its warnings, and xdg-open its failures to
// its error output, while a sign-in address carries a one-time secret. The
// launcher's output goes nowhere. False when this desktop has no launcher
// or it would not start; the caller then shows the address itself.
bool openAddressQuietly(const QUrl& address);

}  // namespace corvane::app
