#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <optional>
#include <stop_token>
#include <thread>

#include <QObject>
#include <QString>

#include "corvane/core/clock.h"
#include "corvane/core/json_value.h"
#include "shell/minimum_version_policy.h"
#include "ui/gui_tasks.h"

namespace corvane::app {

// The gate's waits: the read deadline, the pause before the one retry, and
// the quiet time after a successful read.
struct MinimumVersionGateTiming {
  std::chrono::milliseconds deadline{10'000};
  std::chrono::milliseconds retryPause{2'000};
  std::chrono::seconds quietAfterSuccess{60};
};

// The one minimum-version gate of the process. It reads the backend's
// version document (with a deadline and one retry), compares it with the
// running version and publishes the requirement in force; both windows show
// the update-required screen while there is one. A read that fails lets the
// application run: this is not a security control.
class MinimumVersionGate final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool required READ required NOTIFY requirementChanged)
  Q_PROPERTY(QString currentVersion READ currentVersionText NOTIFY requirementChanged)
  Q_PROPERTY(QString minimumVersion READ minimumVersionText NOTIFY requirementChanged)
  Q_PROPERTY(QString downloadURL READ downloadURLText NOTIFY requirementChanged)
  Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)

 public:
  // One blocking read of the document: absent when the read failed; a held
  // absent value when the document does not exist; else its fields.
  using DocumentRead = std::optional<std::optional<core::JSONValue>>;
  using Reader = std::function<DocumentRead(std::stop_token)>;

  using Timing = MinimumVersionGateTiming;

  MinimumVersionGate(std::string platform, std::string currentVersion, Reader reader,
                     const core::Clock& clock = core::Clock::system(), Timing timing = {},
                     QObject* parent = nullptr);
  ~MinimumVersionGate() override;

  const std::optional<MinimumVersionRequirement>& requirement() const noexcept { return requirement_; }
  bool required() const noexcept { return requirement_.has_value(); }
  bool isChecking() const noexcept { return checking_; }
  QString currentVersionText() const;
  QString minimumVersionText() const;
  QString downloadURLText() const;

  // Returns at once while a check runs, and (unforced) within the quiet time
  // after a successful read while nothing is required.
  Q_INVOKABLE void check(bool force = false);

 Q_SIGNALS:
  void requirementChanged();
  void isCheckingChanged();
  // After every check that ran (for tests and the screen).
  void checkFinished();

 private:
  void readOnce(std::chrono::milliseconds timeout);
  void readSettled(const DocumentRead& read);
  void finish(const DocumentRead& read);

  std::string platform_;
  std::string currentVersion_;
  Reader reader_;
  const core::Clock& clock_;
  Timing timing_;
  std::optional<MinimumVersionRequirement> requirement_;
  bool checking_ = false;
  std::optional<core::Clock::SteadyTime> lastCheck_;
  core::Clock::SteadyTime deadline_{};
  bool retried_ = false;
  // Each read has a number; only the current one's answer or time-out counts.
  unsigned readNumber_ = 0;
  GuiTasks gui_{this};
  std::list<std::jthread> readers_;
};

}  // namespace corvane::app
