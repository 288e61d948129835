#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// Our layer over an advertising network's SDK, for rewarded videos. The game
// sees only these types; the desktop stand-in, a phone SDK's adapter or a
// test double sits behind them.
namespace zorvat::platform {

// What an ad or a reward carries besides its video: text keys to text.
using AdExtra = std::map<std::string, std::string>;
// "{k1=v1, k2=v2}", keys in order; "{}" when empty.
std::string ToText(const AdExtra& extra);

enum class AdOrientation { Vertical, Horizontal };

// The request for one rewarded video.
struct AdSlot {
  std::string codeId;
  bool supportDeepLink = false;
  int imageWidth = 0;
  int imageHeight = 0;
  std::string userId;
  std::string mediaExtra;
  AdOrientation orientation = AdOrientation::Vertical;
};

// Builds a slot the way an SDK's builder does, one setting at a time.
class AdSlotBuilder {
 public:
  AdSlotBuilder& SetCodeId(std::string id) { slot_.codeId = std::move(id); return *this; }
  AdSlotBuilder& SetSupportDeepLink(bool on) { slot_.supportDeepLink = on; return *this; }
  AdSlotBuilder& SetImageAcceptedSize(int w, int h) { slot_.imageWidth = w; slot_.imageHeight = h; return *this; }
  AdSlotBuilder& SetUserId(std::string id) { slot_.userId = std::move(id); return *this; }
  AdSlotBuilder& SetMediaExtra(std::string extra) { slot_.mediaExtra = std::move(extra); return *this; }
  AdSlotBuilder& SetOrientation(AdOrientation o) { slot_.orientation = o; return *this; }
  AdSlot Build() const { return slot_; }

 private:
  AdSlot slot_;
};

class RewardVideoAd;
using RewardVideoAdPtr = std::shared_ptr<RewardVideoAd>;

// The events of one load request.
class RewardVideoLoadListener {
 public:
  virtual ~RewardVideoLoadListener() = default;
  virtual void OnError(int code, const std::string& message) = 0;
  virtual void OnRewardVideoAdLoad(RewardVideoAdPtr ad) = 0;
  virtual void OnExpressRewardVideoAdLoad(RewardVideoAdPtr ad) = 0;
  // The video file is on the device; playing it will not stall.
  virtual void OnRewardVideoCached() = 0;
  virtual void OnRewardVideoCached(RewardVideoAdPtr ad) = 0;
};

// The playback events of one loaded ad, in the order the network sends
// them: shown; skipped or completed (or a video error); reward verified and
// reward arrived; closed.
class RewardVideoPlayListener {
 public:
  virtual ~RewardVideoPlayListener() = default;
  virtual void OnAdShow() = 0;
  virtual void OnAdVideoBarClick() = 0;
  virtual void OnAdClose() = 0;
  virtual void OnVideoSkip() = 0;
  virtual void OnVideoComplete() = 0;
  virtual void OnVideoError() = 0;
  virtual void OnRewardVerify(bool verified, int amount, const std::string& name, int rewardType,
                              float propose) = 0;
  // `extraInfo` is absent when the network sends none.
  virtual void OnRewardArrived(bool valid, int rewardType, const std::optional<AdExtra>& extraInfo) = 0;
};

// The app-download events of an ad that offers an app.
class AppDownloadListener {
 public:
  virtual ~AppDownloadListener() = default;
  virtual void OnIdle() = 0;
  virtual void OnDownloadActive(int64_t totalBytes, int64_t currentBytes, const std::string& fileName,
                                const std::string& appName) = 0;
  virtual void OnDownloadPaused(int64_t totalBytes, int64_t currentBytes, const std::string& fileName,
                                const std::string& appName) = 0;
  virtual void OnDownloadFailed(int64_t totalBytes, int64_t currentBytes, const std::string& fileName,
                                const std::string& appName) = 0;
  virtual void OnDownloadFinished(int64_t totalBytes, const std::string& fileName, const std::string& appName) = 0;
  virtual void OnInstalled(const std::string& fileName, const std::string& appName) = 0;
};

// With `callbackOnMainThread` true an SDK queues every event to the main
// thread (through DeliverAdEvent); false lets it call from its own thread.
class RewardVideoAd {
 public:
  virtual ~RewardVideoAd() = default;
  virtual void SetPlayListener(std::shared_ptr<RewardVideoPlayListener> listener, bool callbackOnMainThread) = 0;
  virtual void SetDownloadListener(std::shared_ptr<AppDownloadListener> listener, bool callbackOnMainThread) = 0;
  // Plays the video full screen; the playback events follow.
  virtual void Show() = 0;
  virtual void Release() = 0;
  virtual AdExtra GetMediaExtraInfo() const = 0;
};

class RewardVideoLoader {
 public:
  virtual ~RewardVideoLoader() = default;
  // Later `listener` gets either OnError or the loaded ad and then the
  // cached events.
  virtual void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<RewardVideoLoadListener> listener,
                                 bool callbackOnMainThread) = 0;
};

class AdService {
 public:
  virtual ~AdService() = default;
  using InitCallback = std::function<void(bool success, const std::string& message)>;
  // `done` is called once with the outcome; nothing waits for it.
  virtual void Initialize(InitCallback done) = 0;
  virtual std::shared_ptr<RewardVideoLoader> CreateRewardVideoLoader() = 0;
  // Asks the system for what the SDK needs when it is missing; returns at once.
  virtual void RequestPermissionIfNecessary() = 0;
};

// How an SDK hands over an event: queued to the main thread (run there at
// the start of the next frame) or called right here on the calling thread.
void DeliverAdEvent(bool onMainThread, std::function<void()> event);

// The service the game uses; set by the app (desktop) or a test (double).
AdService* Ads();
void SetAds(std::unique_ptr<AdService> service);

}  // namespace zorvat::platform
