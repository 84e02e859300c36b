#include "ui/background_jobs.h"

namespace corvane::app {

void BackgroundJobs::start(Work work) {
  jobs_.remove_if([](const Job& job) { return job.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  jobs_.push_back(Job{done, std::jthread([work = std::move(work), done](std::stop_token stop) {
                        work(stop);
                        done->store(true);
                      })});
}

void BackgroundJobs::stopAll() {
  for (auto& job : jobs_) job.thread.request_stop();
  jobs_.clear();
}

std::size_t BackgroundJobs::running() const {
  std::size_t count = 0;
  for (const auto& job : jobs_) count += job.done->load() ? 0 : 1;
  return count;
}

void OrderedJobs::start(Work work) {
  if (finished_) return;
  if (!queue_) {
    queue_ = core::makeChannel<Work>();
    thread_ = std::jthread([queue = queue_] {
      while (std::optional<Work> job = queue->receive()) {
        // A job reports its own failures; one that escapes does not keep
        // the later ones from being done.
        try {
          (*job)();
        } catch (...) {
        }
      }
    });
  }
  queue_->send(std::move(work));
}

void OrderedJobs::finish() {
  finished_ = true;
  if (!queue_) return;
  queue_->finish();
  if (thread_.joinable()) thread_.join();
}

}  // namespace corvane::app
