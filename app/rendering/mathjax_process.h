#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "rendering/math_typesetter.h"

class QProcess;

namespace corvane::rendering {

// MathJax in one long-running nodejs process, spoken to over JSON lines
// (one request per line, one answer per line). Started on first use; a
// process that dies or stops answering is ended and started again at the
// next formula. Lives on the GUI thread; the process ends with this object.
class MathJaxProcess final : public MathTypesetter {
 public:
  // `program` is the nodejs binary, `bundle` the helper script.
  MathJaxProcess(QString program, QString bundle, int timeoutMs = 5000);
  ~MathJaxProcess() override;

  // The nodejs found on PATH and the bundle beside the executable or in the
  // source tree; empty strings when none is found.
  static QString defaultProgram();
  static QString defaultBundle();

  std::optional<std::string> typeset(const std::string& latex, bool display) override;
  // Starts nodejs; it loads MathJax while the views are being made.
  void prepare() override { ensureStarted(); }

 private:
  bool ensureStarted();
  void stop();

  QString program_;
  QString bundle_;
  int timeoutMs_;
  std::unique_ptr<QProcess> process_;
  long long nextId_ = 1;
  QByteArray pending_;
};

}  // namespace corvane::rendering
