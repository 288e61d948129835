/*
 * Keeps one process-wide queue of cloud jobs and offers two ways of running them. WorkerQueue
 * passes jobs from Push to its own thread under one mutex, while ManualQueue runs them on the
 * caller's thread when asked. Cloud makes a worker on first use if none was set.
 */
#include "online/cloud_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zorvat::online {
namespace {

class WorkerQueue : public CloudQueue {
 public:
  WorkerQueue() : thread_([this] { Loop(); }) {}
  ~WorkerQueue() override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
      jobs_.clear();  // not started: their answers would have no one to go to
    }
    cv_.notify_all();
    thread_.join();
  }

  void Push(std::function<void()> job) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      jobs_.push_back(std::move(job));
      ++pending_;
    }
    cv_.notify_one();
  }

  int Pending() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return pending_;
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
      // Frees what the job captured before the count falls, so a Pending of zero means the
      // captures are gone too.
      job = nullptr;
      std::lock_guard<std::mutex> lock(mu_);
      --pending_;
    }
  }

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  int pending_ = 0;
  bool stop_ = false;
  // Declared last: members are built in this order, and Loop uses the others at once.
  std::thread thread_;
};

std::unique_ptr<CloudQueue> g_queue;

}  // namespace

std::unique_ptr<CloudQueue> MakeWorkerQueue() { return std::make_unique<WorkerQueue>(); }

int ManualQueue::RunAll() {
  int ran = 0;
  while (!jobs_.empty()) {
    auto job = std::move(jobs_.front());
    // Removed before it runs, because the job may push and so move the vector's storage.
    jobs_.erase(jobs_.begin());
    job();
    ++ran;
  }
  return ran;
}

// Only the main thread sets or reads the queue pointer.
CloudQueue& Cloud() {
  if (!g_queue) g_queue = MakeWorkerQueue();
  return *g_queue;
}

void SetCloud(std::unique_ptr<CloudQueue> queue) { g_queue = std::move(queue); }

}  // namespace zorvat::online
