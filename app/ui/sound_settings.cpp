/*
 * Starts the first desktop sound tool that can be found and launched, going down a fixed list in
 * order. True means only that a program started, not that it showed its sound page.
 */
#include "ui/sound_settings.h"

#include <utility>

#include <QProcess>
#include <QStandardPaths>

namespace corvane::app {

bool openDesktopSoundSettings(const QStringList& searchPaths) {
  // Fixed programs with fixed arguments, found on the search path.
  static const std::pair<const char*, QStringList> kPrograms[] = {
      {"gnome-control-center", {QStringLiteral("sound")}},
      {"kcmshell6", {QStringLiteral("kcm_pulseaudio")}},
      {"kcmshell5", {QStringLiteral("kcm_pulseaudio")}},
      {"pavucontrol", {QStringLiteral("--tab=4")}},
      {"xfce4-mixer", {}},
  };
  for (const auto& [name, arguments] : kPrograms) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name), searchPaths);
    if (program.isEmpty()) continue;
    // One that is found but fails to start gives way to the next.
    if (QProcess::startDetached(program, arguments)) return true;
  }
  return false;
}

}  // namespace corvane::app
