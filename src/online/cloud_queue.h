#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/object.h"
#include "online/stale_records.h"

namespace zorvat::online {

// Runs cloud exchanges away from the frame loop, one job at a time, in the
// order they were given. One worker means the token cache is only ever
// touched by one thread.
class CloudQueue {
 public:
  virtual ~CloudQueue() = default;
  virtual void Push(std::function<void()> job) = 0;
  // Jobs given and not yet finished.
  virtual int Pending() const = 0;
};

// A worker thread. Its destructor abandons transfers in flight (through the
// transport's cancel flag) and joins.
std::unique_ptr<CloudQueue> MakeWorkerQueue();

// Jobs kept until RunAll runs them on the caller's thread; for tests.
class ManualQueue : public CloudQueue {
 public:
  void Push(std::function<void()> job) override { jobs_.push_back(std::move(job)); }
  int Pending() const override { return int(jobs_.size()); }
  // Runs every job, including jobs pushed while running. Returns how many ran.
  int RunAll();

 private:
  std::vector<std::function<void()>> jobs_;
};

CloudQueue& Cloud();
// Replaces the process-wide queue (the app at start and before the engine
// goes; a test with a ManualQueue). Null puts back a lazily made worker.
void SetCloud(std::unique_ptr<CloudQueue> queue);

// What a job gives back: its value, or the text of what it raised.
template <class R>
struct CloudResult {
  std::optional<R> value;
  std::string error;
  bool ok() const { return value.has_value(); }
};

// Runs `work` on the cloud queue, then `done` on the main thread in a later
// frame, unless `owner`'s object is gone by then (the answer is dropped).
// Without an owner the answer always comes: work handed over by a scene
// that is going away, whose `done` guards what it touches itself.
template <class R>
void RunCloud(eng::Component* owner, std::function<R()> work, std::function<void(CloudResult<R>)> done) {
  eng::Engine* engine = &eng::Engine::Get();
  eng::Handle<eng::Component> who(owner);
  const bool owned = owner != nullptr;
  Cloud().Push([engine, who, owned, work = std::move(work), done = std::move(done)]() mutable {
    CloudResult<R> r;
    try {
      r.value.emplace(work());
    } catch (const std::exception& e) {
      r.error = e.what();
    } catch (...) {
      r.error = "unknown error";
    }
    const bool ok = r.ok();
    engine->Post([who, owned, done = std::move(done), r = std::move(r)]() mutable {
      if (!owned || who.get()) done(std::move(r));
    });
    // The service answers again: records left to remove go now, after the
    // answer is on its way.
    if (ok) RemoveStale();
  });
}

}  // namespace zorvat::online
