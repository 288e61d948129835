#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "ads/ad_core.h"
#include "engine/backend/headless/headless.h"
#include "support/game_app.h"
#include "engine/log.h"
#include "game/pieces/dianjiangling.h"
#include "platform/ads_desktop.h"
#include "support/game_scene_test.h"

namespace zorvat::adtest {
namespace {

using platform::AdStandInMode;
using testing::World;

// Writes down every event it hears, with whether it came on the main thread.
class Recorder : public platform::RewardVideoLoadListener,
                 public platform::RewardVideoPlayListener,
                 public platform::AppDownloadListener {
 public:
  // Takes the thread that builds the recorder as the main one, so it must be built on the thread
  // that steps the engine.
  Recorder() : main_(std::this_thread::get_id()) {}

  // Returns a copy made under the lock, as an event may be added from another thread while a test
  // is comparing.
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  bool AllOnMain() const {
    std::lock_guard<std::mutex> lock(mu_);
    return offMain_ == 0;
  }
  // With no events at all both this and AllOnMain() are true, so a test should also check that
  // events were heard.
  bool NoneOnMain() const {
    std::lock_guard<std::mutex> lock(mu_);
    return offMain_ == int(events_.size());
  }
  // Null until a load succeeds, and still null after a load error.
  platform::RewardVideoAdPtr ad;
  std::string lastError;

  void OnError(int code, const std::string& m) override {
    // Set before Add(), as ad is below. Add() takes the lock that Events() takes, so a test that
    // has seen the word in the list also sees the value stored ahead of it.
    lastError = std::to_string(code) + " " + m;
    Add("error");
  }
  void OnRewardVideoAdLoad(platform::RewardVideoAdPtr a) override {
    ad = a;
    Add("loaded");
  }
  void OnExpressRewardVideoAdLoad(platform::RewardVideoAdPtr) override { Add("express"); }
  void OnRewardVideoCached() override { Add("cached"); }
  // One cached ad calls both overloads; the different words show that both came and in which
  // order.
  void OnRewardVideoCached(platform::RewardVideoAdPtr) override { Add("cached ad"); }
  void OnAdShow() override { Add("show"); }
  void OnAdVideoBarClick() override { Add("bar"); }
  void OnAdClose() override { Add("close"); }
  void OnVideoSkip() override { Add("skip"); }
  void OnVideoComplete() override { Add("complete"); }
  void OnVideoError() override { Add("video error"); }
  void OnRewardVerify(bool v, int, const std::string&, int, float) override { Add(v ? "verify" : "verify false"); }
  void OnRewardArrived(bool v, int, const std::optional<platform::AdExtra>&) override {
    Add(v ? "arrived" : "arrived false");
  }
  void OnIdle() override { Add("idle"); }
  void OnDownloadActive(int64_t, int64_t cur, const std::string&, const std::string&) override {
    // Turns the byte count into a whole percentage of 48 MiB, rounded down: 12 MiB gives "active
    // 25". The product is 64 bits wide, so 48 MiB times 100 does not overflow.
    Add("active " + std::to_string(cur * 100 / (48 * 1024 * 1024)));
  }
  void OnDownloadPaused(int64_t, int64_t, const std::string&, const std::string&) override { Add("paused"); }
  void OnDownloadFailed(int64_t, int64_t, const std::string&, const std::string&) override { Add("failed"); }
  void OnDownloadFinished(int64_t, const std::string&, const std::string&) override { Add("finished"); }
  void OnInstalled(const std::string&, const std::string&) override { Add("installed"); }

 private:
  // The event and its thread count change under one lock, so the two comparisons above see them in
  // step.
  void Add(std::string e) {
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back(std::move(e));
    offMain_ += std::this_thread::get_id() != main_;
  }
  std::thread::id main_;
  mutable std::mutex mu_;
  std::vector<std::string> events_;
  int offMain_ = 0;
};

using Events = std::vector<std::string>;

// The stand-in on its own, over a bare scene with a back action of its own.
class StandIn : public ::testing::Test {
 protected:
  // Builds a new loader and recorder for the given mode. The scene's back action just counts,
  // which lets a test tell whether a back press reached the scene or was held by the video.
  void Start(AdStandInMode mode) {
    app.engine().RegisterScene("Bare", [this](eng::GameObject&) {
      eng::Engine::Get().SetBackAction([this] { ++sceneBacks; });
    });
    ASSERT_TRUE(app.Load("Bare"));
    service = platform::MakeDesktopAdService(mode);
    loader = service->CreateRewardVideoLoader();
    rec = std::make_shared<Recorder>();
  }
  // Also called by hand between the modes of one test, and then again by gtest. Resetting a
  // pointer that is already empty does nothing, so the second call is harmless.
  void TearDown() override {
    // The recorder keeps the ad and the ad keeps the recorder as its listener.
    if (rec) rec->ad.reset();
    loader.reset();
    service.reset();  // joins the SDK thread before the engine goes
  }

  // Loads, and waits out the load and the cache.
  void LoadAd() {
    loader->LoadRewardVideoAd(platform::AdSlotBuilder().SetCodeId("945000001").Build(), rec, true);
    WaitFor(kLoaded);
  }
  // Steps until the recorder has heard `n` events, or gives up after 3 s of
  // game time and then 2 s of real time (events off the main thread).
  void WaitFor(size_t n) {
    // At 60 steps a second, 180 steps are the 3 s of game time. Running out of time is not
    // reported here; the caller's comparison of the events then fails and shows what was missing.
    for (int i = 0; i < 180 && rec->Events().size() < n; ++i) app.Step();
    for (int i = 0; i < 2000 && rec->Events().size() < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      app.Step();
    }
  }
  void ShowAd() {
    ASSERT_NE(rec->ad, nullptr);
    // Both listeners are set before Show(), so that the first events of the video are heard.
    rec->ad->SetPlayListener(rec, true);
    rec->ad->SetDownloadListener(rec, true);
    rec->ad->Show();
    app.Step();
  }
  bool Visible(const char* path) { return app.Visible(path); }

  static constexpr size_t kLoaded = 3;  // loaded, cached, cached ad
  zorvat::testing::GameHeadless app;
  std::unique_ptr<platform::AdService> service;
  std::shared_ptr<platform::RewardVideoLoader> loader;
  std::shared_ptr<Recorder> rec;
  int sceneBacks = 0;
};

TEST_F(StandIn, ALoadTakesAboutASecondThenLoadedThenCached) {
  Start(AdStandInMode::Normal);
  loader->LoadRewardVideoAd(platform::AdSlot{}, rec, true);
  // Brackets the delays: nothing at 0.9 s, loaded by 1.1 s, and both cached events by 1.45 s.
  app.Advance(0.9f);
  EXPECT_TRUE(rec->Events().empty());
  app.Advance(0.2f);
  EXPECT_EQ(rec->Events(), Events{"loaded"});
  ASSERT_NE(rec->ad, nullptr);
  const platform::AdExtra extra = rec->ad->GetMediaExtraInfo();
  EXPECT_GT(std::stoll(extra.at("expireTimestamp")), 1700000000);
  EXPECT_EQ(extra.at("materialMetaIsFromPreload"), "false");
  app.Advance(0.35f);
  EXPECT_EQ(rec->Events(), (Events{"loaded", "cached", "cached ad"}));
  EXPECT_TRUE(rec->AllOnMain());
  // Nothing is waiting any more: the loop may sleep.
  app.Step();
  EXPECT_FALSE(app.engine().Busy());
  EXPECT_LT(app.engine().SecondsUntilNextTimer(), 0);
}

TEST_F(StandIn, SkipFromTheFifthSecondThenCloseInTheNetworksOrder) {
  Start(AdStandInMode::Normal);
  LoadAd();
  ShowAd();
  EXPECT_TRUE(Visible(platform::kAdVideoName));
  EXPECT_TRUE(app.engine().Busy());  // the video animates
  // Skip is still hidden at 4.8 s and can be tapped at 5.1 s. A tap on the hidden control has to
  // fail, not just do nothing.
  app.Advance(4.8f);
  EXPECT_FALSE(Visible(platform::kAdSkipPath));
  EXPECT_FALSE(app.Tap(platform::kAdSkipPath));
  EXPECT_FALSE(Visible(platform::kAdClosePath));
  app.Advance(0.3f);
  ASSERT_TRUE(app.Tap(platform::kAdSkipPath));
  app.Step();
  EXPECT_FALSE(Visible(platform::kAdSkipPath));
  EXPECT_TRUE(Visible(platform::kAdClosePath));
  // A skipped video still sends both reward callbacks, with false in them, and they come at the
  // skip and not at the close.
  EXPECT_EQ(rec->Events(), (Events{"loaded", "cached", "cached ad", "show", "skip", "verify false", "arrived false"}));
  // Skipped, the video stands still: nothing left to draw.
  app.Step(2);
  EXPECT_FALSE(app.engine().Busy());

  ASSERT_TRUE(app.Tap(platform::kAdClosePath));
  app.Step();
  EXPECT_EQ(rec->Events().back(), "close");
  EXPECT_EQ(app.Find(platform::kAdVideoName), nullptr);
  // The video has held the back action while it played. The count of 1 shows that closing gave it
  // back to the scene.
  app.engine().PressBack();  // the scene's own back action again
  EXPECT_EQ(sceneBacks, 1);
  EXPECT_TRUE(rec->AllOnMain());
}

TEST_F(StandIn, WatchedToTheEndTheBackKeyCloses) {
  Start(AdStandInMode::Normal);
  LoadAd();
  ShowAd();
  // Neither closes the video nor reaches the scene, as the count of 0 below confirms.
  app.engine().PressBack();  // no close control yet: nothing
  // The end falls between 14.5 s, where "show" is still the last event, and 15.1 s, where
  // complete, verify and arrived have followed in that order.
  app.Advance(14.5f);
  EXPECT_EQ(rec->Events().back(), "show");
  EXPECT_EQ(sceneBacks, 0);
  app.Advance(0.6f);
  app.Step();
  EXPECT_EQ(rec->Events(), (Events{"loaded", "cached", "cached ad", "show", "complete", "verify", "arrived"}));
  EXPECT_TRUE(Visible(platform::kAdClosePath));
  app.engine().PressBack();
  app.Step();
  EXPECT_EQ(rec->Events().back(), "close");
  // This press closed the video, so it too must not count as one for the scene.
  EXPECT_EQ(sceneBacks, 0);
  EXPECT_EQ(app.Find(platform::kAdVideoName), nullptr);
  // A second show of the same ad plays it again: the cover is free.
  rec->ad->Show();
  app.Step();
  EXPECT_TRUE(Visible(platform::kAdVideoName));
}

TEST_F(StandIn, OneVideoAtATimeAndAReleasedAdNeverPlays) {
  Start(AdStandInMode::Normal);
  LoadAd();
  ShowAd();
  rec->ad->Show();
  app.Step();
  // Counts the covers among the root's children, because Find() returns a single object and would
  // not reveal a second one.
  int covers = 0;
  for (auto& c : app.engine().sceneRoot()->children()) covers += c->name == platform::kAdVideoName;
  EXPECT_EQ(covers, 1);
  const Events heard = rec->Events();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "show"), 1);

  // The second ad gets its own recorder, so its events do not mix with those of the video being
  // played.
  auto other = std::make_shared<Recorder>();
  loader->LoadRewardVideoAd(platform::AdSlot{}, other, true);
  for (int i = 0; i < 120 && !other->ad; ++i) app.Step();
  ASSERT_NE(other->ad, nullptr);
  // Released while the first video still covers the scene. The first is then skipped and closed,
  // so a cover found at the end could come from nothing but the released ad.
  other->ad->Release();
  app.Advance(5.1f);
  ASSERT_TRUE(app.Tap(platform::kAdSkipPath));
  ASSERT_TRUE(app.Tap(platform::kAdClosePath));
  app.Step();
  other->ad->SetPlayListener(other, true);
  other->ad->Show();
  app.Step();
  EXPECT_EQ(app.Find(platform::kAdVideoName), nullptr);
  other->ad.reset();  // the ad and its listener keep each other
}

// Runs one fixture through two modes. The play time passes the point of interest in each: 3.2 s
// for the error, 15.2 s for the end of the video.
TEST_F(StandIn, FailModes) {
  struct Case {
    AdStandInMode mode;
    float playFor;
    Events after;  // events once shown and played for `playFor` seconds
  };
  const Case cases[] = {
      {AdStandInMode::VideoError, 3.2f, {"loaded", "cached", "cached ad", "show", "video error"}},
      {AdStandInMode::OffMainThread, 15.2f,
       {"loaded", "cached", "cached ad", "show", "complete", "verify", "arrived"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Start(c.mode);
    LoadAd();
    ShowAd();
    app.Advance(c.playFor);
    // Advance() moves game time, but events from the other thread need real time to arrive, so the
    // comparison waits until as many as expected are in.
    WaitFor(c.after.size());
    EXPECT_EQ(rec->Events(), c.after);
    // The close control has to appear after an error too, or the player could not leave the video.
    EXPECT_TRUE(Visible(platform::kAdClosePath));
    ASSERT_TRUE(app.Tap(platform::kAdClosePath));
    // One more than before: the close event.
    WaitFor(c.after.size() + 1);
    EXPECT_EQ(rec->Events().back(), "close");
    if (c.mode == AdStandInMode::OffMainThread)
      EXPECT_TRUE(rec->NoneOnMain());
    else
      EXPECT_TRUE(rec->AllOnMain());
    // Ends the service and its thread, and breaks the link between ad and recorder, before the
    // next round's Start() replaces them.
    TearDown();
  }
}

TEST_F(StandIn, ALoadErrorCarriesAMessage) {
  Start(AdStandInMode::LoadError);
  loader->LoadRewardVideoAd(platform::AdSlot{}, rec, true);
  app.Advance(1.2f);
  // The error is due by 1.2 s. The further second gives a stray loaded or cached event time to
  // show up and break the comparison.
  app.Advance(1.0f);
  EXPECT_EQ(rec->Events(), Events{"error"});
  EXPECT_EQ(rec->ad, nullptr);
  EXPECT_EQ(rec->lastError, "20001 没有可播放的广告（桌面模拟的加载失败）");
}

TEST_F(StandIn, AnAdThatOffersAnAppSendsTheDownloadEvents) {
  Start(AdStandInMode::Download);
  LoadAd();
  ShowAd();
  // Five stretches follow: start, pause, resume, break-off, retry. Each tap adds "bar" ahead of
  // its effect. The resume reports 0 again and gets past 25 before it fails; the retry goes on
  // from half way, so its first report is 50, then 75, finished and installed. "idle" comes before
  // "show" since the download listener is set first.
  ASSERT_TRUE(Visible(platform::kAdDownloadBarPath));
  ASSERT_TRUE(app.Tap(platform::kAdDownloadBarPath));
  app.Step();
  ASSERT_TRUE(app.Tap(platform::kAdDownloadBarPath));  // pause
  app.Step();
  ASSERT_TRUE(app.Tap(platform::kAdDownloadBarPath));  // resume
  app.Advance(1.1f);  // breaks off half way
  ASSERT_TRUE(app.Tap(platform::kAdDownloadBarPath));  // retry
  app.Advance(2.0f);
  const Events want{"loaded", "cached", "cached ad", "idle", "show",
                    "bar", "active 0", "bar", "paused", "bar", "active 0",
                    "active 25", "failed", "bar", "active 50", "active 75", "finished", "installed"};
  EXPECT_EQ(rec->Events(), want);
}

TEST_F(StandIn, ModeNamesAsTheSettingWritesThem) {
  // Names must match in case: "normal" is a mode and "Normal" is not.
  const std::pair<const char*, std::optional<AdStandInMode>> cases[] = {
      {"normal", AdStandInMode::Normal},          {"load-error", AdStandInMode::LoadError},
      {"video-error", AdStandInMode::VideoError}, {"off-main-thread", AdStandInMode::OffMainThread},
      {"download", AdStandInMode::Download},      {"Normal", std::nullopt},
      {"", std::nullopt},
  };
  for (auto& [text, mode] : cases) EXPECT_EQ(platform::ParseAdStandInMode(text), mode) << text;
  eng::log::Capture log;
  Config config;
  // An unknown name in the settings still yields a service and leaves one error line.
  config.adStandInMode = "sometimes";
  EXPECT_NE(platform::MakeDesktopAdService(config), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, eng::log::Level::Error);
}

// ---------------------------------------------------------------- in the game

class StandInGame : public testing::GameSceneTest {
 protected:
  // Loads the endless mode, then clears the tokens and switches the ad panel on by hand, so a test
  // can tap its button without playing up to that point.
  StandInGame() {
    platform::SetAds(platform::MakeDesktopAdService(AdStandInMode::Normal));
    Load(3);
    gc->ClearDianjiangling();
    gc->adController->SetActive(true);
    app.Step();
  }
  // Runs before the base class destroys the app, so the service goes while the engine is still
  // there.
  ~StandInGame() override { platform::SetAds(nullptr); }
  bool Covered() const { return app.Visible(platform::kAdVideoName); }
};

TEST_F(StandInGame, WhileTheVideoCoversTheGameNothingBehindTakesInput) {
  ASSERT_TRUE(app.Tap("Canvas/AdController/WatchAdButton"));
  // Long enough for the load, which takes about a second, and for the video to come up after it.
  app.Advance(1.5f);
  ASSERT_TRUE(Covered());
  gc->InitDianjianglings(1);  // a token behind the video, to try
  app.Step();
  auto* token = gc->dianjianglingLists[0]->GetComponent<Dianjiangling>();

  // The same press selects a piece once the video is gone, as the end of the test shows, so
  // silence here is the work of the cover and not of an empty cell.
  app.PressWorld(World({3, 1}));
  EXPECT_EQ(CountChildren("Selected"), 0);
  EXPECT_EQ(CountChildren("Selected2"), 0);
  app.ReleaseWorld(World({3, 1}));
  app.PressWorld(token->gameObject()->position());
  EXPECT_FALSE(token->isClick);
  app.ReleaseWorld(token->gameObject()->position());
  // The result of the tap is left unchecked; what counts is that the one token is still the same
  // object and the second place still empty.
  app.Tap("Canvas/RestartButton");  // a restart would bring two new tokens
  EXPECT_EQ(gc->dianjianglingLists[0].get(), token->gameObject());
  EXPECT_FALSE(gc->dianjianglingLists[1]);
  app.engine().PressBack();  // no close control yet: the scene stays
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "EndlessModeScene");

  // Takes the video past the fifth second, when skip appears. Skip brings the close control, and
  // then the back key works as that control.
  app.Advance(5.0f);
  ASSERT_TRUE(app.Tap(platform::kAdSkipPath));
  app.Step();
  app.engine().PressBack();  // the close control's key
  app.Step(2);
  EXPECT_FALSE(Covered());
  // Closing switches the ad panel off and leaves two tokens where the test had laid one.
  EXPECT_EQ(gc->adController->activeSelf(), false);
  EXPECT_EQ(CountUnderController<Dianjiangling>(), 2);
  // Input is back: a press selects again, and back leaves the scene.
  app.PressWorld(World({3, 1}));
  EXPECT_EQ(CountChildren("Selected"), 1);
  app.ReleaseWorld(World({3, 1}));
  app.engine().PressBack();
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");
}

}  // namespace
}  // namespace zorvat::adtest
