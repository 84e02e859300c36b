/*
 * Typesets LaTeX by sending each formula as one line of JSON to a child process and waiting for
 * the answer line with the same id. A typeset call first makes sure the process runs, then writes
 * the request and collects output in a buffer that outlives the call, until a full line arrives or
 * time runs out. Stopping drops both process and buffer, so the next call begins with a fresh
 * process. Calls block, and they share the process, buffer and id counter without a lock.
 */
#include "rendering/mathjax_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace corvane::rendering {

MathJaxProcess::MathJaxProcess(QString program, QString bundle, int timeoutMs)
    : program_(std::move(program)), bundle_(std::move(bundle)), timeoutMs_(timeoutMs) {}

MathJaxProcess::~MathJaxProcess() { stop(); }

QString MathJaxProcess::defaultProgram() {
  QString found = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (found.isEmpty()) found = QStandardPaths::findExecutable(QStringLiteral("nodejs"));
  return found;
}

QString MathJaxProcess::defaultBundle() {
  const QString name = QStringLiteral("tex2svg.bundle.js");
  const QString beside = QCoreApplication::applicationDirPath() + "/mathjax/" + name;
  if (QFileInfo::exists(beside)) return beside;
#ifdef CORVANE_MATHJAX_BUNDLE
  if (QFileInfo::exists(QStringLiteral(CORVANE_MATHJAX_BUNDLE))) return QStringLiteral(CORVANE_MATHJAX_BUNDLE);
#endif
  return {};
}

bool MathJaxProcess::ensureStarted() {
  if (process_ && process_->state() == QProcess::Running) return true;
  // Clears what a dead process left behind, including half a line that would otherwise be glued to
  // the new process's first answer.
  stop();
  if (program_.isEmpty() || bundle_.isEmpty()) return false;
  process_ = std::make_unique<QProcess>();
  process_->setProgram(program_);
  process_->setArguments({bundle_});
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  // Errors go to the null device, so nobody has to drain them and only standard output is parsed.
  process_->setStandardErrorFile(QProcess::nullDevice());
  process_->start();
  if (!process_->waitForStarted(timeoutMs_)) {
    stop();
    return false;
  }
  return true;
}

void MathJaxProcess::stop() {
  pending_.clear();
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    // Closing its input lets the helper end by itself; after 500 ms it is killed, so stopping
    // waits about 1.5 seconds at most.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(500)) {
      process_->kill();
      process_->waitForFinished(1000);
    }
  }
  process_.reset();
}

std::optional<std::string> MathJaxProcess::typeset(const std::string& latex, bool display) {
  if (!ensureStarted()) return std::nullopt;
  const long long id = nextId_++;
  QJsonObject request{{"id", id}, {"latex", QString::fromStdString(latex)}, {"display", display}};
  // Compact JSON escapes line breaks inside the formula, so the added newline is the only one and
  // ends the request.
  process_->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
  QDeadlineTimer deadline(timeoutMs_);
  while (true) {
    const qsizetype newline = pending_.indexOf('\n');
    if (newline >= 0) {
      const QByteArray line = pending_.left(newline);
      pending_.remove(0, newline + 1);
      const QJsonObject answer = QJsonDocument::fromJson(line).object();
      // Ids count up from 1, so a line that is not JSON or has no id reads as -1 and is skipped
      // too.
      if (answer.value("id").toInteger(-1) != id) continue;  // a late answer to an earlier request
      if (!answer.contains("svg")) return std::nullopt;
      const QString svg = answer.value("svg").toString();
      // MathJax marks a formula it could not read and still draws it.
      if (svg.isEmpty() || svg.contains(QStringLiteral("data-mjx-error"))) return std::nullopt;
      return svg.toStdString();
    }
    if (deadline.hasExpired() || process_->state() != QProcess::Running ||
        !process_->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      // A process can answer and exit before the wait notices, so output already there is read
      // before giving up.
      if (process_->bytesAvailable() > 0) {
        pending_ += process_->readAllStandardOutput();
        continue;
      }
      stop();
      return std::nullopt;
    }
    pending_ += process_->readAllStandardOutput();
  }
}

}  // namespace corvane::rendering
