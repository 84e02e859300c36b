/*
 * Runs queued callbacks one after another on a single thread. post() appends a task under its
 * owner id; loop() takes it out, publishes the owner in running_ and calls the task with the mutex
 * released, so a callback may itself post or forget. forget() drops the owner's queued tasks, then
 * waits on changed_ until running_ names someone else.
 */
#include "firebase/callback_thread.h"

#include <algorithm>

namespace corvane::backend::firebase {

CallbackThread::CallbackThread() {
  thread_ = std::jthread([this](std::stop_token stop) { loop(stop); });
  std::lock_guard lock(mutex_);
  threadId_ = thread_.get_id();
}

CallbackThread::~CallbackThread() {
  thread_.request_stop();
  changed_.notify_all();
}

CallbackThread::Owner CallbackThread::newOwner() {
  std::lock_guard lock(mutex_);
  return nextOwner_++;
}

void CallbackThread::post(Owner owner, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(Task{owner, std::move(task)});
  }
  changed_.notify_all();
}

void CallbackThread::forget(Owner owner) {
  std::unique_lock lock(mutex_);
  std::erase_if(tasks_, [&](const Task& t) { return t.owner == owner; });
  // On the callback thread, waiting for the running owner would never end, since running_ is
  // cleared after the task returns.
  if (std::this_thread::get_id() == threadId_) return;
  changed_.wait(lock, [&] { return running_ != owner; });
}

void CallbackThread::loop(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, stop, [&] { return !tasks_.empty(); });
    if (stop.stop_requested()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    running_ = task.owner;
    lock.unlock();
    try {
      task.run();
    } catch (...) {
      // A listener's exception has no one to go to; it must not end the
      // thread that serves the others.
    }
    lock.lock();
    // 0 stands for nobody, as owner ids start at 1.
    running_ = 0;
    changed_.notify_all();
  }
}

}  // namespace corvane::backend::firebase
