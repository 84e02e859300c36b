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

bool openAddressQuietly(const QUrl& address, std::function<void()> failedLater) {
  if (!address.isValid()) return false;
  const QString launcher = browserLauncher();
  if (launcher.isEmpty()) return false;
  // Without a parent and deleted only once it ends, so the application
  // quitting never stops a browser the launcher turned into.
  auto* process = new QProcess;
  process->setProgram(launcher);
  process->setArguments({address.toString(QUrl::FullyEncoded)});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process,
                   [process, failedLater = std::move(failedLater)](int code, QProcess::ExitStatus status) {
                     process->deleteLater();
                     if ((status != QProcess::NormalExit || code != 0) && failedLater) failedLater();
                   });
  process->start();
  if (!process->waitForStarted()) {
    delete process;
    return false;
  }
  return true;
}

}  // namespace corvane::app
