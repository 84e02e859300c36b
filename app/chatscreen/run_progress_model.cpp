/*
 * Turns a run's start time, its latest output and the clock into texts for QML. The one-second
 * timer and setLastChunkAt both end in refresh, which recomputes everything and emits changed only
 * when something differs. setStatusText stays outside that path but uses the same signal.
 */
#include "chatscreen/run_progress_model.h"

#include "ui/qt_conversions.h"

namespace corvane::chatscreen {

// The start counts as the last output, so the long wait runs from there until real output arrives.
RunProgressModel::RunProgressModel(const core::Clock& clock, TextLookup texts, core::Clock::SystemTime startedAt,
                                   QObject* parent)
    : QObject(parent), clock_(clock), texts_(std::move(texts)), startedAt_(startedAt), lastChunkAt_(startedAt) {
  tick_.setInterval(1000);
  connect(&tick_, &QTimer::timeout, this, &RunProgressModel::refresh);
  tick_.start();
  // Fills the texts at once; otherwise they would stay empty until the first tick.
  refresh();
}

void RunProgressModel::setStatusText(const QString& text) {
  if (text == statusText_) return;
  statusText_ = text;
  emit changed();
}

void RunProgressModel::setLastChunkAt(core::Clock::SystemTime at) {
  lastChunkAt_ = at;
  refresh();
}

void RunProgressModel::refresh() {
  const auto next = runProgressAt(startedAt_, lastChunkAt_, clock_.now());
  const QString elapsed = app::toQString(
      textFor(texts_, "PENDING_MESSAGE.ELAPSED", {{"seconds", std::to_string(next.elapsedSeconds)}}));
  const QString longWaitText = app::toQString(textFor(texts_, "PENDING_MESSAGE.LONG_WAIT"));
  const QString stopText = app::toQString(textFor(texts_, "PENDING_MESSAGE.STOP_GENERATION"));
  // The texts are compared too, so a lookup that begins to answer differently shows even while the
  // progress is the same.
  if (next == progress_ && elapsed == elapsedText_ && longWaitText == longWaitText_ && stopText == stopText_) return;
  progress_ = next;
  elapsedText_ = elapsed;
  longWaitText_ = longWaitText;
  stopText_ = stopText;
  emit changed();
}

}  // namespace corvane::chatscreen
