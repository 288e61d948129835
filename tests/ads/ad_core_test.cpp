/*
 * Checks how AdCore turns ad SDK events into log lines, label text and reward tokens, with a fake
 * ad service in place of the SDK. The fixture installs the fake before loading a game scene, then
 * clears the tokens and shows the ad control. Send replays one event: it finds the listener held
 * by the fake's latest load or ad, calls it on the main thread or on another one, and steps the
 * engine. The tests then compare the label, the log, the token slots and the control with what
 * that order of events should leave.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ad_fake.h"
#include "ads/ad_core.h"
#include "engine/log.h"
#include "game/pieces/dianjiangling.h"
#include "platform/config.h"
#include "support/game_scene_test.h"

namespace zorvat::adtest {
namespace {

using eng::log::Level;
using testing::FakeAd;
using testing::FakeAdService;

// What the SDK can say, in the words of the test.
enum class Ev {
  // The order of the values matters: after Tap, Send treats everything up to CachedAd as a load
  // event, everything from DlActive on as a download event, and what lies between as a playback
  // event. A new value has to go into its own group.
  Tap,  // the player presses the ad control
  Loaded, LoadError, Cached, CachedAd,
  Show, BarClick, Skip, Complete, VideoError, Verify, Arrived, ArrivedBare, Close,
  DlActive, DlPaused, DlFailed, DlFinished, DlInstalled,
};

// These texts are compared whole, so the double space before "on main thread" in many of them
// counts. This first one serves both as a log line and as the label text after a press with no ad
// loaded.
const std::string kNeedLoad = "请先加载广告";
// The number is the one Send puts in the fake ad's extra. That extra has no entry but
// expireTimestamp, and the line ends right after the second name.
const std::string kLoadLine1 = "OnRewardVideoAdLoad expireTimestamp:1767225600 materialMetaIsFromPreload:";
const std::string kLoadLine2 = "OnRewardVideoAdLoad on main thread: True";
const std::string kCachedLine = "OnRewardVideoCached  on main thread: True";
const std::string kCachedAdLine = "OnRewardVideoCached ad on main thread: True";
const std::string kShowLine = "rewardVideoAd show  on main thread: True";
const std::string kSkipLine = "rewardVideoAd skip  on main thread: True";
const std::string kCompleteLine = "rewardVideoAd complete  on main thread: True";
const std::string kErrorLine = "rewardVideoAd error  on main thread: True";
const std::string kVerifyLine = "rewardVideoAd verify:True amount:1 name:点将令 on main thread: True";
// rewardAmount comes first here although Send passes rewardName first.
const std::string kArrivedLine =
    "OnRewardArrived verify:True rewardType:2 extraInfo:{rewardAmount=1, rewardName=点将令} on main thread: True";
const std::string kCloseLine = "rewardVideoAd close  on main thread: True";
const std::string kLoadErrorLine = "OnRewardError: 没有可填充的广告  on main thread: True";
const std::string kRewarded = "广告看完了，已奖励点将令一枚";

class AdCoreTest : public testing::GameSceneTest {
 protected:
  AdCoreTest() {
    // The service takes ownership of the fake, so a raw pointer is kept for the tests to inspect.
    // It has to be installed before Load, because the scene initialises the SDK as it starts.
    auto f = std::make_unique<FakeAdService>();
    fake = f.get();
    platform::SetAds(std::move(f));
    Load(3);
    core = app.engine().sceneRoot()->GetComponentInChildren<AdCore>();
    EXPECT_NE(core, nullptr);
    // Both tokens used, as a player leaves it: the ad control is up.
    gc->ClearDianjiangling();
    // Set by hand because the tokens were cleared directly and not played; Send's Tap needs this
    // control to be up.
    gc->adController->SetActive(true);
    app.Step();
    // The capture has been running since before the constructor body, so the lines of the scene's
    // start are dropped here.
    log.Clear();
  }
  // The service is shared by the whole program, so the fake is taken out before another test can
  // meet it.
  ~AdCoreTest() override { platform::SetAds(nullptr); }

  // Picks the listener, wraps the call in a closure, then delivers it. onMain is taken from what
  // AdCore asked for when it registered that listener, while offMain overrides it to play an SDK
  // that calls from a thread of its own.
  void Send(Ev ev, bool offMain = false) {
    if (ev == Ev::Tap) {
      EXPECT_TRUE(app.Tap("Canvas/AdController/WatchAdButton"));
      return;
    }
    std::function<void()> call;
    bool onMain = true;
    if (ev <= Ev::CachedAd) {
      EXPECT_FALSE(fake->loads.empty());
      // EXPECT records a failure but goes on, so this return keeps back() from being called on an
      // empty list. The checks on ads, p and d below do the same.
      if (fake->loads.empty()) return;
      const testing::FakeLoad& load = fake->loads.back();
      auto l = load.listener;
      onMain = load.onMain;
      switch (ev) {
        case Ev::Loaded: {
          auto ad = std::make_shared<FakeAd>(platform::AdExtra{{"expireTimestamp", "1767225600"}});
          // Recorded before delivery, so ads.back() is the ad of the latest Loaded event whatever
          // AdCore does with it.
          ads.push_back(ad);
          call = [l, ad] { l->OnRewardVideoAdLoad(ad); };
          break;
        }
        case Ev::LoadError: call = [l] { l->OnError(40004, "没有可填充的广告"); }; break;
        case Ev::Cached: call = [l] { l->OnRewardVideoCached(); }; break;
        default: {
          // With no ad loaded yet the event carries null.
          auto ad = ads.empty() ? nullptr : ads.back();
          call = [l, ad] { l->OnRewardVideoCached(ad); };
        }
      }
    } else {
      EXPECT_FALSE(ads.empty());
      if (ads.empty()) return;
      FakeAd* ad = ads.back().get();
      // AdCore attaches these listeners when it receives the ad, so a playback or download event
      // sent before Loaded has nothing to call and fails below.
      auto p = ad->play;
      auto d = ad->download;
      if (ev >= Ev::DlActive) {
        EXPECT_NE(d, nullptr);
        if (!d) return;
        onMain = ad->downloadOnMain;
      } else {
        EXPECT_NE(p, nullptr);
        if (!p) return;
        onMain = ad->playOnMain;
      }
      switch (ev) {
        case Ev::Show: call = [p] { p->OnAdShow(); }; break;
        case Ev::BarClick: call = [p] { p->OnAdVideoBarClick(); }; break;
        case Ev::Skip: call = [p] { p->OnVideoSkip(); }; break;
        case Ev::Complete: call = [p] { p->OnVideoComplete(); }; break;
        case Ev::VideoError: call = [p] { p->OnVideoError(); }; break;
        case Ev::Verify: call = [p] { p->OnRewardVerify(true, 1, "点将令", 2, 1.5f); }; break;
        case Ev::Arrived:
          call = [p] { p->OnRewardArrived(true, 2, platform::AdExtra{{"rewardName", "点将令"}, {"rewardAmount", "1"}}); };
          break;
        case Ev::ArrivedBare: call = [p] { p->OnRewardArrived(false, 0, std::nullopt); }; break;
        case Ev::Close: call = [p] { p->OnAdClose(); }; break;
        case Ev::DlActive: call = [d] { d->OnDownloadActive(100, 50, "a.apk", "A"); }; break;
        case Ev::DlPaused: call = [d] { d->OnDownloadPaused(100, 50, "a.apk", "A"); }; break;
        case Ev::DlFailed: call = [d] { d->OnDownloadFailed(100, 50, "a.apk", "A"); }; break;
        case Ev::DlFinished: call = [d] { d->OnDownloadFinished(100, "a.apk", "A"); }; break;
        default: call = [d] { d->OnInstalled("a.apk", "A"); }; break;
      }
    }
    if (offMain) {
      // Joined at once, so the call has finished before the engine steps and the two threads do
      // not overlap.
      std::thread(call).join();  // an SDK that ignores the flag
    } else {
      platform::DeliverAdEvent(onMain, call);
    }
    // Gives the engine a frame to carry out what the event left for the main thread, so the caller
    // can check the result straight away.
    app.Step();
  }
  void SendAll(const std::vector<Ev>& evs, bool offMain = false) {
    for (Ev e : evs) Send(e, offMain);
  }

  // A missing label yields a text that no case expects, so the comparison fails instead of
  // crashing.
  std::string Label() const { return core->information ? core->information->text : "<no label>"; }
  bool AdShown() const { return gc->adController->activeSelf(); }
  // Counts slots, whereas TokenObjects counts objects in the scene; comparing both catches a token
  // that was created but put in no slot.
  int SlotsFilled() const {
    int n = 0;
    for (auto& s : gc->dianjianglingLists) n += bool(s);
    return n;
  }
  // Every token object, tracked in a slot or not.
  int TokenObjects() const { return CountUnderController<Dianjiangling>(); }

  eng::log::Capture log;
  FakeAdService* fake = nullptr;
  AdCore* core = nullptr;
  // Shares ownership with AdCore, so shows and released can still be read after AdCore has dropped
  // the ad.
  std::vector<std::shared_ptr<FakeAd>> ads;
};

// ---------------------------------------------------------------- sequences

struct Sequence {
  const char* name;
  std::vector<Ev> events;
  // Label text after the last event; earlier texts are overwritten and not checked.
  std::string label;
  // Expected both as filled slots and as token objects.
  int tokens;
  bool adShown;
  // The entire log of the case, in order.
  std::vector<std::string> lines;
};

// Runs nine event orders in one scene. The reward hangs on Close: it is paid after a skip, after a
// video error and with no Verify or Arrived at all, while an error without a Close pays nothing.
TEST_F(AdCoreTest, EventSequences) {
  // What the five events of toShow write: Tap one line, Loaded two, Cached, CachedAd and Show one
  // each, six in all. "closed right after it showed" adds kCloseLine, so it expects seven lines,
  // one token and the control hidden.
  const std::vector<std::string> loadLines{kNeedLoad, kLoadLine1, kLoadLine2, kCachedLine, kCachedAdLine, kShowLine};
  auto with = [&](std::vector<std::string> tail) {
    auto v = loadLines;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  const std::vector<Ev> toShow{Ev::Tap, Ev::Loaded, Ev::Cached, Ev::CachedAd, Ev::Show};
  auto then = [&](std::vector<Ev> tail) {
    auto v = toShow;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  const Sequence cases[] = {
      {"watched to the end", then({Ev::Complete, Ev::Verify, Ev::Arrived, Ev::Close}), kRewarded, 1, false,
       with({kCompleteLine, kVerifyLine, kArrivedLine, kCloseLine})},
      {"skipped, then closed", then({Ev::Skip, Ev::Verify, Ev::Arrived, Ev::Close}), kRewarded, 1, false,
       with({kSkipLine, kVerifyLine, kArrivedLine, kCloseLine})},
      {"closed right after it showed", then({Ev::Close}), kRewarded, 1, false, with({kCloseLine})},
      {"video error", then({Ev::VideoError}), "rewardVideoAd error", 0, true, with({kErrorLine})},
      {"video error, then closed", then({Ev::VideoError, Ev::Close}), kRewarded, 1, false,
       with({kErrorLine, kCloseLine})},
      {"loaded, not cached yet", {Ev::Tap, Ev::Loaded}, "广告已开始加载", 0, true,
       {kNeedLoad, kLoadLine1, kLoadLine2}},
      {"cached: plays at once", {Ev::Tap, Ev::Loaded, Ev::Cached}, "广告已加载到本地，可以点击观看获得点将令奖励了哦", 0,
       true, {kNeedLoad, kLoadLine1, kLoadLine2, kCachedLine}},
      {"load failed", {Ev::Tap, Ev::LoadError}, "OnRewardError: 没有可填充的广告", 0, true,
       {kNeedLoad, kLoadErrorLine}},
      {"load failed, pressed again", {Ev::Tap, Ev::LoadError, Ev::Tap}, kNeedLoad, 0, true,
       {kNeedLoad, kLoadErrorLine, kNeedLoad}},
  };
  for (const Sequence& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case from the same start: no ad, no token, the control up.
    core->rewardAd.reset();
    // Together with the ad reset above this matters for the next Tap: with an ad still held, a
    // press would show it instead of loading.
    core->information->text.clear();
    gc->ClearDianjiangling();
    gc->adController->SetActive(true);
    app.Step();
    // Send uses the last load and the last ad, so leftovers from the previous case could otherwise
    // receive this case's events.
    fake->loads.clear();
    ads.clear();
    log.Clear();

    SendAll(c.events);
    EXPECT_EQ(Label(), c.label);
    EXPECT_EQ(SlotsFilled(), c.tokens);
    EXPECT_EQ(TokenObjects(), c.tokens);
    // The slots were emptied above, so the token has to land in the first one.
    if (c.tokens == 1) { EXPECT_TRUE(gc->dianjianglingLists[0]); }
    EXPECT_EQ(AdShown(), c.adShown);
    EXPECT_EQ(log.texts(), c.lines);
    for (const auto& l : log.lines()) {
      // The level is derived from the text: these three lines are errors and the rest of the log
      // is information.
      const bool error = l.text == kNeedLoad || l.text == kLoadErrorLine || l.text == kErrorLine;
      EXPECT_EQ(l.level, error ? Level::Error : Level::Info) << l.text;
    }
    // The cached event plays the ad it has; a video shows once per case.
    const bool cached = std::find(c.events.begin(), c.events.end(), Ev::Cached) != c.events.end();
    // The load-failed cases have no ad to ask. "loaded, not cached yet" expects 0 shows, and the
    // full sequences expect 1 even though CachedAd follows Cached.
    if (!ads.empty()) { EXPECT_EQ(ads.back()->shows, cached ? 1 : 0); }
  }
}

struct Single {
  Ev event;
  // Kept apart from the log line because the two often differ: Show writes a shorter label, and
  // Complete a label in another language.
  std::string label;
  std::string line;
  Level level;
};

// Loads an ad once and sends the playback and download events to it one by one. Close has no row,
// since it pays a token and drops the ad, which would break the checks and the rows after it.
TEST_F(AdCoreTest, EachEventOnTheMainThreadWritesItsLineThenItsText) {
  SendAll({Ev::Tap, Ev::Loaded});
  ASSERT_EQ(ads.size(), 1u);
  // The log line of the paused row ends in a space, which the exact comparison needs.
  const Single cases[] = {
      {Ev::Show, "rewardVideoAd show", kShowLine, Level::Info},
      {Ev::BarClick, "rewardVideoAd bar click", "rewardVideoAd bar click  on main thread: True", Level::Info},
      {Ev::Skip, "rewardVideoAd skip", kSkipLine, Level::Info},
      {Ev::Complete, "广告播放完成", kCompleteLine, Level::Info},
      {Ev::VideoError, "rewardVideoAd error", kErrorLine, Level::Error},
      {Ev::Verify, "verify:True amount:1 name:点将令 rewardType:2 rewardPropose:1.5", kVerifyLine, Level::Info},
      {Ev::Arrived, kArrivedLine, kArrivedLine, Level::Info},
      {Ev::ArrivedBare, "OnRewardArrived verify:False rewardType:0 extraInfo: on main thread: True",
       "OnRewardArrived verify:False rewardType:0 extraInfo: on main thread: True", Level::Info},
      {Ev::DlActive, "下载中，点击下载区域暂停", "下载中，点击下载区域暂停  on main thread: True", Level::Info},
      {Ev::DlPaused, "下载暂停，点击下载区域继续", "下载暂停，点击下载区域继续  on main thread: True ", Level::Info},
      {Ev::DlFailed, "下载失败，点击下载区域重新下载", "下载失败，点击下载区域重新下载  on main thread: True",
       Level::Error},
      {Ev::DlFinished, "下载完成", "下载完成  on main thread: True", Level::Info},
      {Ev::DlInstalled, "安装完成，点击下载区域打开", "安装完成，点击下载区域打开  on main thread: True", Level::Info},
  };
  for (const Single& c : cases) {
    SCOPED_TRACE(c.line);
    // A marker, so that an event which leaves the label alone is noticed instead of passing on the
    // text of the row before.
    core->information->text = "before";
    log.Clear();
    Send(c.event);
    EXPECT_EQ(Label(), c.label);
    // Stops here unless there is exactly one line, since the next two checks index it.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, c.line);
    EXPECT_EQ(log.lines()[0].level, c.level);
    // None of these events pays a token, not even Complete, Verify or Arrived.
    EXPECT_EQ(SlotsFilled(), 0);
    EXPECT_TRUE(AdShown());
  }
}

// ---------------------------------------------------------------- edge cases

TEST_F(AdCoreTest, ShowWithAnAdLoadedShowsItAndLoadsNothing) {
  // Without Cached the ad is held but not yet played, which leaves the showing to the second
  // press.
  SendAll({Ev::Tap, Ev::Loaded});
  ASSERT_EQ(ads.size(), 1u);
  log.Clear();
  Send(Ev::Tap);
  EXPECT_EQ(ads[0]->shows, 1);
  EXPECT_EQ(fake->loads.size(), 1u);
  EXPECT_FALSE(log.Contains(kNeedLoad));
  EXPECT_FALSE(ads[0]->released);
  // Still the text from loading: the press that shows the ad writes none of its own.
  EXPECT_EQ(Label(), "广告已开始加载");
}

// Two presses before any answer make two loads through one loader, each with its own listener and
// permission request. Both answers arrive in order, and the second ad replaces the first without
// releasing it.
TEST_F(AdCoreTest, ASecondShowDuringALoadLoadsAgainAndKeepsTheLaterAd) {
  Send(Ev::Tap);
  Send(Ev::Tap);
  ASSERT_EQ(fake->loads.size(), 2u);
  EXPECT_EQ(fake->loadersCreated, 1);  // the loader is kept
  EXPECT_EQ(fake->permissionRequests, 2);
  EXPECT_NE(fake->loads[0].listener, fake->loads[1].listener);

  auto first = std::make_shared<FakeAd>();
  auto second = std::make_shared<FakeAd>();
  // Answered by hand, because Send reaches no load but the latest.
  for (auto [i, ad] : {std::pair{0, first}, std::pair{1, second}}) {
    auto l = fake->loads[i].listener;
    // The copy ad = ad is needed: C++17 does not let a lambda capture a structured binding
    // directly.
    platform::DeliverAdEvent(true, [l, ad = ad] { l->OnRewardVideoAdLoad(ad); });
    app.Step();
  }
  EXPECT_EQ(core->rewardAd, second);
  EXPECT_FALSE(first->released);
  EXPECT_FALSE(second->released);
  // Each loaded ad got listeners of its own.
  EXPECT_NE(first->play, nullptr);
  EXPECT_NE(second->play, nullptr);
  EXPECT_NE(first->play, second->play);
}

// Close drops the ad, so the next press starts a second load instead of replaying the old one:
// loads goes from 1 to 2, while shows of the first ad stays at the 1 that Cached caused.
TEST_F(AdCoreTest, AfterACloseTheNextShowReportsAndLoadsANewAd) {
  SendAll({Ev::Tap, Ev::Loaded, Ev::Cached, Ev::Show, Ev::Close});
  EXPECT_EQ(core->rewardAd, nullptr);
  EXPECT_FALSE(ads[0]->released);  // cleared, not released
  gc->adController->SetActive(true);  // as after the next token is used
  log.Clear();
  Send(Ev::Tap);
  EXPECT_EQ(fake->loads.size(), 2u);
  EXPECT_EQ(ads[0]->shows, 1);
  EXPECT_EQ(log.texts(), std::vector<std::string>{kNeedLoad});
  EXPECT_EQ(Label(), kNeedLoad);
  EXPECT_TRUE(AdShown());
}

TEST_F(AdCoreTest, EventsOffTheMainThreadChangeNothingInTheGame) {
  Send(Ev::Tap);
  // Replaces the text the press wrote, so any change by the events below is visible.
  core->information->text = "before";
  SendAll({Ev::Loaded, Ev::Cached, Ev::CachedAd, Ev::Show, Ev::Skip, Ev::Verify, Ev::Arrived}, true);
  EXPECT_EQ(Label(), "before");
  EXPECT_EQ(ads[0]->shows, 0);  // the cached event plays only on the main thread
  EXPECT_EQ(core->rewardAd, ads[0]);  // kept all the same, through the main thread
  EXPECT_EQ(SlotsFilled(), 0);
  EXPECT_TRUE(AdShown());
  for (const std::string& line : log.texts())
    if (line != kNeedLoad && line != kLoadLine1) { EXPECT_NE(line.find("on main thread: False"), std::string::npos) << line; }

  // Unlike the events before it, Close does write the label from another thread. It pays no token
  // and leaves the control up, but still drops the ad, so the press below starts a new load.
  Send(Ev::Close, true);
  EXPECT_EQ(Label(), "广告看完了，但是非主线程");
  EXPECT_EQ(SlotsFilled(), 0);
  EXPECT_EQ(TokenObjects(), 0);
  EXPECT_TRUE(AdShown());
  EXPECT_EQ(core->rewardAd, nullptr);
  EXPECT_TRUE(log.Contains("rewardVideoAd close  on main thread: False"));

  // A failure off the main thread leaves the label alone too.
  Send(Ev::Tap);
  core->information->text = "before";
  Send(Ev::LoadError, true);
  EXPECT_EQ(Label(), "before");
  EXPECT_TRUE(log.Contains("OnRewardError: 没有可填充的广告  on main thread: False"));
}

// ---------------------------------------------------------------- around it

TEST_F(AdCoreTest, ARewardAfterARestartTakesTheFirstFreeSlot) {
  // Restarting fills two slots while the loaded ad is kept. The close then adds one token, 2 + 1 =
  // 3, and the loop checks that each token's index matches its slot, so the reward overwrote
  // neither of the other two.
  SendAll({Ev::Tap, Ev::Loaded});
  ASSERT_TRUE(app.Tap("Canvas/RestartButton"));  // two tokens again while the ad waits
  ASSERT_EQ(SlotsFilled(), 2);
  SendAll({Ev::Cached, Ev::Show, Ev::Close});
  EXPECT_EQ(SlotsFilled(), 3);
  EXPECT_EQ(TokenObjects(), 3);  // none untracked
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gc->dianjianglingLists[i]->GetComponent<Dianjiangling>()->index, i);
  EXPECT_FALSE(AdShown());
}

// The settings change after the scene has loaded and still reach the slot, so AdCore has to read
// them at the press and not at its start.
TEST_F(AdCoreTest, TheSlotComesFromTheSettings) {
  Config config = GetConfig();
  Config changed = config;
  changed.adCodeId = "945123456";
  changed.adUserId = "1234567";
  SetConfig(changed);
  Send(Ev::Tap);
  // Put back before the first ASSERT, which could leave the test early and let the changed
  // settings reach other tests.
  SetConfig(config);
  ASSERT_EQ(fake->loads.size(), 1u);
  const platform::AdSlot& s = fake->loads[0].slot;
  EXPECT_EQ(s.codeId, "945123456");
  EXPECT_EQ(s.userId, "1234567");
  EXPECT_TRUE(s.supportDeepLink);
  EXPECT_EQ(s.imageWidth, 1080);
  EXPECT_EQ(s.imageHeight, 1920);
  EXPECT_EQ(s.mediaExtra, "media_extra");
  EXPECT_EQ(s.orientation, platform::AdOrientation::Horizontal);
  // The load, playback and download listeners are each registered with a request for main-thread
  // delivery; Send relies on these flags.
  EXPECT_TRUE(fake->loads[0].onMain);
  Send(Ev::Loaded);
  EXPECT_TRUE(ads[0]->playOnMain);
  EXPECT_TRUE(ads[0]->downloadOnMain);
}

TEST_F(AdCoreTest, TheSdkIsInitialisedAtEverySceneStart) {
  ASSERT_EQ(fake->inits.size(), 1u);
  // The fake keeps the callback without calling it, so both outcomes can be given by hand.
  fake->inits[0](true, "ok");
  fake->inits[0](false, "网络不可用");
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"`````````````````初始化``````True-----ok",
                                                   "`````````````````初始化``````False-----网络不可用"}));
  // A failed start still lets a load be tried.
  Send(Ev::Tap);
  EXPECT_EQ(fake->loads.size(), 1u);

  // The constructor's load gave the first initialisation; this one has to give the second.
  Load(3);
  EXPECT_EQ(fake->inits.size(), 2u);
}

// Leaving for another scene removes AdCore while a load is under way. The late answer must neither
// play the ad nor attach listeners to it, which is why shows stays 0 and play stays null.
TEST_F(AdCoreTest, EventsForAComponentThatIsGoneAreOnlyLogged) {
  Send(Ev::Tap);
  // A copy of the listener, held past the scene change as an SDK would hold it.
  auto l = fake->loads.back().listener;
  ASSERT_TRUE(app.Load("MainPageScene"));
  auto ad = std::make_shared<FakeAd>();
  log.Clear();
  platform::DeliverAdEvent(true, [l, ad] {
    l->OnRewardVideoAdLoad(ad);
    l->OnRewardVideoCached();
  });
  app.Step();
  EXPECT_EQ(ad->shows, 0);
  EXPECT_EQ(ad->play, nullptr);
  EXPECT_TRUE(log.Contains(kCachedLine));
}

}  // namespace
}  // namespace zorvat::adtest
