#pragma once

#include <QObject>

class QQmlEngine;

namespace corvane::app {

// The application engine's file selector looks up a "+selector" variant of
// every URL the engine resolves (imports, files, image sources) through the
// resource tree and the disk. No file of ours has variants, and the Basic
// style has none either.

// Takes every URL interceptor off `engine`.
void removeUrlInterceptors(QQmlEngine& engine);

// While it lives, an interceptor `engine` gains is taken off before the
// engine resolves anything through it: the application engine makes its
// file selector at its first load, then the load's component, and the
// component joining the engine takes the selector off. On its end it takes
// off whatever is left.
class FileSelectorOff final : public QObject {
 public:
  explicit FileSelectorOff(QQmlEngine& engine);
  ~FileSelectorOff() override;
  FileSelectorOff(const FileSelectorOff&) = delete;
  FileSelectorOff& operator=(const FileSelectorOff&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QQmlEngine& engine_;
};

}  // namespace corvane::app
