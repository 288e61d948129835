#pragma once
#include <memory>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/ui.h"
#include "platform/ads.h"

namespace zorvat {

// Loads and plays the rewarded video of the endless mode and grants one
// placement token when the video is closed. The SDK's events show up in
// `information`.
class AdCore : public eng::Component {
 public:
  class RewardLoadListener;
  class RewardShowListener;
  class RewardDownloadListener;

  // Asked of the SDK with every load and listener; never changed.
  static constexpr bool callbackOnMainThread = true;

  eng::Handle<eng::Label> information;
  // The loaded ad; empty until a load succeeds and again after a close.
  platform::RewardVideoAdPtr rewardAd;

  void Awake() override;
  void Start() override;

  void ShowRewardAd();
  void LoadRewardAd();

  // Whether the caller runs on the thread this component woke on.
  static bool OnMainThread();

 private:
  static void callbackmethod(bool success, const std::string& message);
  void SetInformation(const std::string& text);
  void KeepAd(const platform::RewardVideoAdPtr& ad);
  void GrantReward();

  static std::thread::id mainThreadId;
  std::shared_ptr<platform::RewardVideoLoader> adLoader;
};

}  // namespace zorvat
