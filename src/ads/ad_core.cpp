/*
 * Loads a rewarded video through the platform's ad service, plays it and pays the player when it
 * closes. ShowRewardAd plays the ad held in rewardAd or, when there is none, calls LoadRewardAd,
 * which gives the loader a RewardLoadListener. That listener's load event stores the ad through
 * KeepAd, and its cached event starts the play. The play listener's close event then reaches
 * GrantReward, which empties rewardAd so that the next request loads afresh. Awake has to run
 * before events arrive, because the listeners compare their thread with the id it records before
 * they touch the component.
 */
#include "ads/ad_core.h"

#include <sstream>

#include "engine/log.h"
#include "game/board/game_controller.h"
#include "platform/config.h"

namespace zorvat {

namespace log = eng::log;
using platform::AdExtra;
using platform::RewardVideoAdPtr;

// A default id matches no running thread, so OnMainThread answers false everywhere until Awake has
// stored the real one.
std::thread::id AdCore::mainThreadId;

namespace {

const char* Flag(bool b) { return b ? "True" : "False"; }

// The separator is part of the result: OnMain(true) gives "  on main thread: True", ready to
// append to a log line.
std::string OnMain(bool main, const char* sep = "  ") {
  return std::string(sep) + "on main thread: " + Flag(main);
}

// A missing key reads as empty text, so the log line shows nothing after its colon.
std::string Value(const AdExtra& extra, const std::string& key) {
  auto it = extra.find(key);
  return it == extra.end() ? std::string() : it->second;
}

// Stream formatting drops trailing zeros: 0.5 becomes "0.5", where std::to_string would give
// "0.500000".
std::string Number(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Runs `f` with the component on the main thread: at once when already
// there, else queued, since only the main thread may touch the game.
template <class F>
void OnMainWith(const eng::Handle<AdCore>& core, bool main, F f) {
  if (main) {
    if (AdCore* c = core.get()) f(*c);
    return;
  }
  // The handle is resolved when the queued job runs, not now, since the component may be gone by
  // then. The job holds a copy of `f`, which keeps what `f` captured, such as a loaded ad, alive
  // until that moment.
  eng::Engine::Get().Post([core, f] {
    if (AdCore* c = core.get()) f(*c);
  });
}

}  // namespace

// ---------------------------------------------------------------- listeners

class AdCore::RewardLoadListener : public platform::RewardVideoLoadListener {
 public:
  explicit RewardLoadListener(AdCore* core) : adCore(core) {}

  // The failure is logged on whichever thread it arrives, but the label is written only on the
  // main one.
  void OnError(int code, const std::string& message) override {
    const bool main = OnMainThread();
    log::Error("OnRewardError: " + message + OnMain(main), log::Terminal::kVerbose);
    log::Tell("the rewarded video could not be loaded: " + message);
    if (!main) return;
    if (AdCore* c = adCore.get()) c->SetInformation("OnRewardError: " + message);
  }

  void OnRewardVideoAdLoad(RewardVideoAdPtr ad) override {
    const bool main = OnMainThread();
    // A null ad gives an empty map, so the log lines below work without a further check.
    const AdExtra extra = ad ? ad->GetMediaExtraInfo() : AdExtra{};
    log::Info("OnRewardVideoAdLoad expireTimestamp:" + Value(extra, "expireTimestamp") +
              " materialMetaIsFromPreload:" + Value(extra, "materialMetaIsFromPreload"));
    log::Info("OnRewardVideoAdLoad" + OnMain(main, " "));
    if (main)
      if (AdCore* c = adCore.get()) c->SetInformation("广告已开始加载");
    // On any thread the ad is kept, but the field is the main thread's.
    if (ad) OnMainWith(adCore, main, [ad](AdCore& c) { c.KeepAd(ad); });
  }

  void OnExpressRewardVideoAdLoad(RewardVideoAdPtr) override {}

  // The video requested by a load starts here, not in the load event. This relies on KeepAd having
  // stored the ad; with rewardAd empty only the text changes. Off the main thread nothing is
  // played, and a stored ad waits for the next ShowRewardAd.
  void OnRewardVideoCached() override {
    const bool main = OnMainThread();
    log::Info("OnRewardVideoCached" + OnMain(main));
    if (!main) return;
    AdCore* c = adCore.get();
    if (!c) return;
    c->SetInformation("广告已加载到本地，可以点击观看获得点将令奖励了哦");
    if (c->rewardAd) c->rewardAd->Show();
  }

  // Only logs. The overload without an argument starts the play, so receiving both events does not
  // show the video twice.
  void OnRewardVideoCached(RewardVideoAdPtr) override {
    log::Info("OnRewardVideoCached ad" + OnMain(OnMainThread(), " "));
  }

  eng::Handle<AdCore> adCore;
};

class AdCore::RewardShowListener : public platform::RewardVideoPlayListener {
 public:
  explicit RewardShowListener(AdCore* core) : adCore(core) {}

  void OnAdShow() override { Report("rewardVideoAd show", "rewardVideoAd show"); }
  void OnAdVideoBarClick() override { Report("rewardVideoAd bar click", "rewardVideoAd bar click"); }
  void OnVideoSkip() override { Report("rewardVideoAd skip", "rewardVideoAd skip"); }
  void OnVideoComplete() override { Report("rewardVideoAd complete", "广告播放完成"); }
  void OnVideoError() override {
    Report("rewardVideoAd error", "rewardVideoAd error", "the rewarded video broke off while playing");
  }

  void OnAdClose() override {
    const bool main = OnMainThread();
    log::Info("rewardVideoAd close" + OnMain(main));
    if (main) {
      if (AdCore* c = adCore.get()) c->GrantReward();
      return;
    }
    // rewardAd and the label belong to the main thread, so both changes are queued together.
    OnMainWith(adCore, false, [](AdCore& c) {
      c.SetInformation("广告看完了，但是非主线程");
      c.rewardAd.reset();
    });
  }

  void OnRewardVerify(bool verified, int amount, const std::string& name, int rewardType,
                      float propose) override {
    const bool main = OnMainThread();
    // For a verified reward of 1 named "x" this reads "verify:True amount:1 name:x". The log and
    // the label share it, and the label adds the type and the proposed value.
    const std::string head =
        std::string("verify:") + Flag(verified) + " amount:" + std::to_string(amount) + " name:" + name;
    log::Info("rewardVideoAd " + head + OnMain(main, " "));
    if (!main) return;
    if (AdCore* c = adCore.get())
      c->SetInformation(head + " rewardType:" + std::to_string(rewardType) + " rewardPropose:" + Number(propose));
  }

  void OnRewardArrived(bool valid, int rewardType, const std::optional<AdExtra>& extraInfo) override {
    const bool main = OnMainThread();
    // Absent extra info leaves nothing after "extraInfo:", so the line keeps its shape.
    const std::string m = std::string("OnRewardArrived verify:") + Flag(valid) +
                          " rewardType:" + std::to_string(rewardType) +
                          " extraInfo:" + (extraInfo ? platform::ToText(*extraInfo) : std::string()) +
                          OnMain(main, " ");
    log::Info(m);
    if (!main) return;
    if (AdCore* c = adCore.get()) c->SetInformation(m);
  }

 private:
  // `trouble`: what the terminal says when the event is a failure.
  void Report(const std::string& event, const std::string& text, const char* trouble = nullptr) {
    // `event` goes to the log with the thread noted, `text` goes to the label without it. They
    // differ where the player reads another wording, as on completion.
    const bool main = OnMainThread();
    const std::string line = event + OnMain(main);
    if (trouble) {
      log::Error(line, log::Terminal::kVerbose);
      log::Tell(trouble);
    } else {
      log::Info(line);
    }
    if (!main) return;
    if (AdCore* c = adCore.get()) c->SetInformation(text);
  }

  eng::Handle<AdCore> adCore;
};

class AdCore::RewardDownloadListener : public platform::AppDownloadListener {
 public:
  explicit RewardDownloadListener(AdCore* core) : adCore(core) {}

  void OnIdle() override {}
  // The byte counts are ignored, so each progress event writes the same text again.
  void OnDownloadActive(int64_t, int64_t, const std::string&, const std::string&) override {
    Report("下载中，点击下载区域暂停", OnMain(OnMainThread()));
  }
  void OnDownloadPaused(int64_t, int64_t, const std::string&, const std::string&) override {
    Report("下载暂停，点击下载区域继续", OnMain(OnMainThread()) + " ");
  }
  void OnDownloadFailed(int64_t, int64_t, const std::string&, const std::string&) override {
    Report("下载失败，点击下载区域重新下载", OnMain(OnMainThread()), "the advertised app's download failed");
  }
  void OnDownloadFinished(int64_t, const std::string&, const std::string&) override {
    Report("下载完成", OnMain(OnMainThread()));
  }
  void OnInstalled(const std::string&, const std::string&) override {
    Report("安装完成，点击下载区域打开", OnMain(OnMainThread()));
  }

 private:
  // `text` serves both the log and the label; `tail`, the thread note built by the caller, stays
  // in the log.
  void Report(const std::string& text, const std::string& tail, const char* trouble = nullptr) {
    if (trouble) {
      log::Error(text + tail, log::Terminal::kVerbose);
      log::Tell(trouble);
    } else {
      log::Info(text + tail);
    }
    if (!OnMainThread()) return;
    if (AdCore* c = adCore.get()) c->SetInformation(text);
  }

  eng::Handle<AdCore> adCore;
};

// ---------------------------------------------------------------- component

bool AdCore::OnMainThread() { return std::this_thread::get_id() == mainThreadId; }

void AdCore::Awake() { mainThreadId = std::this_thread::get_id(); }

void AdCore::Start() {
  // With no ad service there is nothing to initialize and callbackmethod is not called.
  if (platform::AdService* ads = platform::Ads()) ads->Initialize(&AdCore::callbackmethod);
}

// Static because it is passed without an instance; it can report the outcome but cannot reach the
// label.
void AdCore::callbackmethod(bool success, const std::string& message) {
  log::Info(std::string("`````````````````初始化``````") + Flag(success) + "-----" + message);
}

// A held ad is played at once and stays in rewardAd until its close event. Otherwise this call
// only starts a load and returns, and the play follows from the load listener's cached event.
void AdCore::ShowRewardAd() {
  if (rewardAd) {
    rewardAd->Show();
    return;
  }
  // The player asked before the video came: nothing for the terminal.
  log::Error("请先加载广告", log::Terminal::kVerbose);
  SetInformation("请先加载广告");
  GameController* gc = GameController::Get();
  // Without a controller or its ad object the switching below is skipped, but the load still goes
  // ahead.
  eng::GameObject* ad = gc ? gc->adController.get() : nullptr;
  if (ad) ad->SetActive(false);
  LoadRewardAd();
  if (ad) ad->SetActive(true);
}

void AdCore::LoadRewardAd() {
  // An ad that is being replaced is released explicitly before the reference is dropped, unlike
  // one that has just closed in GrantReward.
  if (rewardAd) {
    rewardAd->Release();
    rewardAd.reset();
  }
  const Config& config = GetConfig();
  const platform::AdSlot slot = platform::AdSlotBuilder()
                                    .SetCodeId(config.adCodeId)
                                    .SetSupportDeepLink(true)
                                    .SetImageAcceptedSize(1080, 1920)
                                    .SetUserId(config.adUserId)
                                    .SetMediaExtra("media_extra")
                                    .SetOrientation(platform::AdOrientation::Horizontal)
                                    .Build();
  platform::AdService* ads = platform::Ads();
  if (!ads) {
    log::Error("没有可用的广告服务，无法加载广告");
    return;
  }
  // The loader is made once and reused by later loads. Creation may yield null, in which case the
  // next call tries again.
  if (!adLoader) adLoader = ads->CreateRewardVideoLoader();
  ads->RequestPermissionIfNecessary();
  // Every load gets a listener of its own, holding a handle to this component rather than owning
  // it.
  if (adLoader) adLoader->LoadRewardVideoAd(slot, std::make_shared<RewardLoadListener>(this), callbackOnMainThread);
}

// Does nothing without a label. The listeners check or switch to the main thread before they call
// this.
void AdCore::SetInformation(const std::string& text) {
  if (eng::Label* l = information.get()) l->text = text;
}

// `ad` must not be null; the load listener checks that. The listeners are attached before the ad
// is stored, so an ad shown from rewardAd already reports its close, on which the reward depends.
void AdCore::KeepAd(const RewardVideoAdPtr& ad) {
  ad->SetPlayListener(std::make_shared<RewardShowListener>(this), callbackOnMainThread);
  ad->SetDownloadListener(std::make_shared<RewardDownloadListener>(this), callbackOnMainThread);
  rewardAd = ad;
}

// Runs on the main thread from the close event. Without a controller no token is granted and no
// object hidden, but rewardAd is still emptied.
void AdCore::GrantReward() {
  SetInformation("广告看完了，已奖励点将令一枚");
  if (GameController* gc = GameController::Get()) {
    if (eng::GameObject* ad = gc->adController.get()) ad->SetActive(false);
    gc->GrantVideoToken();
  }
  // Not released: the network may still be finishing with it.
  rewardAd.reset();
}

}  // namespace zorvat
