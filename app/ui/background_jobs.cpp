/*
 * Runs each job on its own thread, with a shared done flag that tells start() which threads to
 * reap and running() which still count.
 */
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
  // Every job is asked before clear() joins the first one, so they wind down side by side.
  for (auto& job : jobs_) job.thread.request_stop();
  jobs_.clear();
}

std::size_t BackgroundJobs::running() const {
  std::size_t count = 0;
  for (const auto& job : jobs_) count += job.done->load() ? 0 : 1;
  return count;
}

}  // namespace corvane::app
