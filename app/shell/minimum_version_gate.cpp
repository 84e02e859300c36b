/*
 * Reads a document on worker threads and works out from it which minimum version, if any, the
 * running one has to meet. check opens a round, readOnce sets one read against a timer,
 * readSettled allows one retry, and finish stores the outcome and signals it. readNumber_ picks
 * the answer that counts: settling a read raises it, so the loser of answer and timer finds its
 * number outdated.
 */
#include "shell/minimum_version_gate.h"

#include <QCoreApplication>
#include <QTimer>

#include "ui/qt_conversions.h"

namespace corvane::app {

MinimumVersionGate::MinimumVersionGate(std::string platform, std::string currentVersion, Reader reader,
                                       const core::Clock& clock, Timing timing, QObject* parent)
    : QObject(parent),
      platform_(std::move(platform)),
      currentVersion_(std::move(currentVersion)),
      reader_(std::move(reader)),
      clock_(clock),
      timing_(timing) {}

MinimumVersionGate::~MinimumVersionGate() {
  // Asks all readers to stop before the first is joined, so they wind down side by side and not in
  // turn.
  for (auto& thread : readers_) thread.request_stop();
}

QString MinimumVersionGate::currentVersionText() const {
  return requirement_ ? toQString(requirement_->current) : toQString(currentVersion_);
}
QString MinimumVersionGate::minimumVersionText() const {
  return requirement_ ? toQString(requirement_->minimum) : QString();
}
QString MinimumVersionGate::downloadURLText() const {
  return requirement_ && requirement_->downloadURL ? toQString(*requirement_->downloadURL) : QString();
}

void MinimumVersionGate::check(bool force) {
  if (checking_) return;
  // The quiet time holds only after a successful read and while no requirement stands; otherwise
  // each check reads again.
  if (!force && !requirement_ && lastCheck_ && clock_.steadyNow() - *lastCheck_ < timing_.quietAfterSuccess) {
    return;
  }
  checking_ = true;
  Q_EMIT isCheckingChanged();
  retried_ = false;
  // One deadline covers both reads and the pause: of 10 s, a failure after 4 s and a pause of 1 s
  // leave 5 s for the retry.
  deadline_ = clock_.steadyNow() + timing_.deadline;
  readOnce(timing_.deadline);
}

void MinimumVersionGate::readOnce(std::chrono::milliseconds timeout) {
  const unsigned number = ++readNumber_;
  // Whichever comes first, the answer or the time-out, settles this read.
  QTimer::singleShot(timeout, this, [this, number] {
    if (number == readNumber_) readSettled(std::nullopt);
  });
  readers_.remove_if([](const std::jthread& thread) { return !thread.joinable(); });
  readers_.emplace_back([this, number, reader = reader_](std::stop_token stop) {
    // Shared, so whichever thread lets go of it last frees it in order.
    auto read = std::make_shared<DocumentRead>();
    // An exception leaving the thread's function would end the program; here it becomes a failed
    // read, which may be retried.
    try {
      *read = reader(stop);
    } catch (...) {
      read->reset();
    }
    // The readers are joined before the gate goes; queued answers go with it.
    gui_.post([this, number, read] {
      if (number == readNumber_) readSettled(*read);
    });
  });
}

void MinimumVersionGate::readSettled(const DocumentRead& read) {
  ++readNumber_;  // a late answer of this read changes nothing
  if (read || retried_) {
    finish(read);
    return;
  }
  retried_ = true;
  QTimer::singleShot(timing_.retryPause, this, [this] {
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - clock_.steadyNow());
    if (remaining <= std::chrono::milliseconds::zero()) {
      finish(std::nullopt);
    } else {
      readOnce(remaining);
    }
  });
}

void MinimumVersionGate::finish(const DocumentRead& read) {
  if (read) lastCheck_ = clock_.steadyNow();
  // Null both for a failed read and for one that succeeded with an empty value, though only the
  // latter counts for lastCheck_.
  const core::JSONValue* fields = read && *read ? &**read : nullptr;
  auto next = minimum_version::requirement(fields, platform_, currentVersion_);
  if (next != requirement_) {
    requirement_ = std::move(next);
    Q_EMIT requirementChanged();
  }
  // Lowered after requirementChanged, so a check called from a slot of that signal returns at
  // once.
  checking_ = false;
  Q_EMIT isCheckingChanged();
  Q_EMIT checkFinished();
}

}  // namespace corvane::app
