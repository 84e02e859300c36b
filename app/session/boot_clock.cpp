/*
 * Reads steady time from CLOCK_BOOTTIME and sleeps on a timer of that same clock. A sleep polls
 * two descriptors at once, the timer and an eventfd that a stop request writes to, and the one
 * that becomes ready first decides the result.
 */
#include "session/boot_clock.h"

#include <cerrno>
#include <ctime>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace corvane::app::session {
namespace {

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

core::Clock::SystemTime BootClock::now() const { return std::chrono::system_clock::now(); }

core::Clock::SteadyTime BootClock::steadyNow() const {
  timespec spec{};
  ::clock_gettime(CLOCK_BOOTTIME, &spec);
  return SteadyTime(std::chrono::duration_cast<SteadyTime::duration>(std::chrono::seconds(spec.tv_sec) +
                                                                       std::chrono::nanoseconds(spec.tv_nsec)));
}

bool BootClock::sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  // A zero it_value would disarm the timer and leave the poll below waiting for a stop, so such
  // durations end here.
  if (duration <= std::chrono::nanoseconds::zero()) return true;
  Descriptor timer{::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC)};
  Descriptor wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  if (timer.fd < 0 || wake.fd < 0) return core::sleepFor(duration, stop);
  itimerspec spec{};
  // 1.5 s becomes tv_sec 1 and tv_nsec 500,000,000; the kernel refuses a tv_nsec of a full second
  // or more.
  spec.it_value.tv_sec = static_cast<time_t>(duration.count() / 1'000'000'000);
  spec.it_value.tv_nsec = static_cast<long>(duration.count() % 1'000'000'000);
  ::timerfd_settime(timer.fd, 0, &spec, nullptr);
  // Declared after the descriptors and so destroyed before them, which keeps the write off a
  // closed descriptor. A stop that came since the first check runs the callback right here.
  std::stop_callback onStop(stop, [fd = wake.fd] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
  });
  pollfd fds[2] = {{timer.fd, POLLIN, 0}, {wake.fd, POLLIN, 0}};
  while (true) {
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return !stop.stop_requested();
    // Looked at before the timer, so a stop wins when both are ready.
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

BootClock& BootClock::shared() {
  static BootClock clock;
  return clock;
}

}  // namespace corvane::app::session
