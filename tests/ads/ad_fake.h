#pragma once
// A test double of the ad SDK: it answers nothing by itself. A test reads
// what was asked and sends each event when it chooses, through the same
// delivery an SDK uses, so events asked for on the main thread are queued.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads.h"

namespace zorvat::testing {

class FakeAd : public platform::RewardVideoAd {
 public:
  explicit FakeAd(platform::AdExtra extra = {}) : extra(std::move(extra)) {}

  void SetPlayListener(std::shared_ptr<platform::RewardVideoPlayListener> l, bool onMain) override {
    play = std::move(l);
    playOnMain = onMain;
  }
  void SetDownloadListener(std::shared_ptr<platform::AppDownloadListener> l, bool onMain) override {
    download = std::move(l);
    downloadOnMain = onMain;
  }
  void Show() override { ++shows; }
  void Release() override { released = true; }
  platform::AdExtra GetMediaExtraInfo() const override { return extra; }

  platform::AdExtra extra;
  std::shared_ptr<platform::RewardVideoPlayListener> play;
  std::shared_ptr<platform::AppDownloadListener> download;
  bool playOnMain = false, downloadOnMain = false;
  int shows = 0;
  bool released = false;
};

struct FakeLoad {
  platform::AdSlot slot;
  std::shared_ptr<platform::RewardVideoLoadListener> listener;
  bool onMain = false;
};

class FakeAdService : public platform::AdService {
 public:
  class Loader : public platform::RewardVideoLoader {
   public:
    explicit Loader(FakeAdService* s) : service(s) {}
    void LoadRewardVideoAd(const platform::AdSlot& slot, std::shared_ptr<platform::RewardVideoLoadListener> l,
                           bool onMain) override {
      service->loads.push_back({slot, std::move(l), onMain});
    }
    FakeAdService* service;
  };

  void Initialize(InitCallback done) override { inits.push_back(std::move(done)); }
  std::shared_ptr<platform::RewardVideoLoader> CreateRewardVideoLoader() override {
    ++loadersCreated;
    return std::make_shared<Loader>(this);
  }
  void RequestPermissionIfNecessary() override { ++permissionRequests; }

  std::vector<InitCallback> inits;
  std::vector<FakeLoad> loads;
  int loadersCreated = 0;
  int permissionRequests = 0;
};

}  // namespace zorvat::testing
