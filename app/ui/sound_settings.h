#pragma once

#include <QStringList>

namespace corvane::app {

// Opens the desktop's sound settings, where the microphone is chosen and
// unmuted: the first of a fixed list of settings programs (GNOME, KDE,
// PulseAudio's mixer, Xfce), each with fixed arguments, found on
// `searchPaths` (the PATH when empty). False when none was found or none
// started; the caller then says so. The desktop has no microphone
// permission of its own, so this is where access is mended.
bool openDesktopSoundSettings(const QStringList& searchPaths = {});

}  // namespace corvane::app
