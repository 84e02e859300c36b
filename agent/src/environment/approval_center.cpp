/*
 * Pairs a user's answer with the tool calls blocked on the same id, whichever side comes first.
 * decision() consumes an early answer or queues a waiter and sleeps; resolve() answers the queued
 * waiters or keeps the answer for later. One mutex guards both maps, and changed_ announces new
 * waiters as well as new answers.
 */
#include "corvane/agent/environment/approval_center.h"

#include <algorithm>

namespace corvane::agent {

ApprovalCenter::ApprovalCenter(core::Clock& clock) : clock_(&clock) {}

bool ApprovalCenter::fresh(const Early& early, core::Clock::SteadyTime now) const {
  return now - early.at < kEarlyAnswerLifetime;
}

ApprovalCenter::Decision ApprovalCenter::decision(const std::string& id, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  if (auto it = early_.find(id); it != early_.end()) {
    Early early = it->second;
    early_.erase(it);  // a stale answer stays removed
    if (fresh(early, clock_->steadyNow())) return early.decision;
  }
  Waiter waiter;
  // The list points into this stack frame, so the entry has to be gone before returning: resolve()
  // drops the whole list, and the cancel path below removes just this one.
  waiting_[id].push_back(&waiter);
  changed_.notify_all();
  changed_.wait(lock, stop, [&] { return waiter.answer.has_value(); });
  if (waiter.answer) return *waiter.answer;

  // Cancelled before any answer: only this waiter leaves with the denial;
  // another tool waiting under the same id keeps waiting for the user.
  auto it = waiting_.find(id);
  if (it != waiting_.end()) {
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
    if (list.empty()) waiting_.erase(it);
  }
  return denial();
}

bool ApprovalCenter::resolve(const std::string& id, const Decision& decision) {
  std::lock_guard lock(mutex_);
  if (auto it = waiting_.find(id); it != waiting_.end()) {
    for (Waiter* waiter : it->second) waiter->answer = decision;
    waiting_.erase(it);
    changed_.notify_all();
    return true;
  }
  const auto now = clock_->steadyNow();
  // Expired answers under other ids are swept only when a new one is stored, so earlyAnswerCount()
  // can include stale ones until then.
  std::erase_if(early_, [&](const auto& entry) { return !fresh(entry.second, now); });
  early_.insert_or_assign(id, Early{decision, now});
  return false;
}

bool ApprovalCenter::isWaiting(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return waiting_.count(id) != 0;
}

void ApprovalCenter::waitUntilWaiting(const std::string& id, std::size_t count) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    auto it = waiting_.find(id);
    return it != waiting_.end() && it->second.size() >= count;
  });
}

std::size_t ApprovalCenter::earlyAnswerCount() const {
  std::lock_guard lock(mutex_);
  return early_.size();
}

}  // namespace corvane::agent
