#include "ui/quiet_open.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace corvane::app {

namespace {

// The launcher to hand a web address to: the first program of $BROWSER
// that is on the path, else xdg-open; empty without either.
QString browserLauncher() {
  const QString browsers = qEnvironmentVariable("BROWSER");
  for (const QString& entry : browsers.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    const QString program = QStandardPaths::findExecutable(entry.trimmed());
    if (!program.isEmpty()) return program;
  }
  return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

}  // namespace

bool openAddressQuietly(const QUrl& address) {
  if (!address.isValid()) return false;
  const QString launcher = browserLauncher();
  if (launcher.isEmpty()) return false;
  QProcess process;
  process.setProgram(launcher);
  process.setArguments({address.toString(QUrl::FullyEncoded)});
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  return process.startDetached();
}

}  // namespace corvane::app
