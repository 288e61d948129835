/*
 * Exercises the settings panel as a player would: store preferences, load the scene, open the
 * panel, tap, and compare the controller's flags, the visible widgets, the stored values and the
 * recorded audio. The four switches share one rule, so a table drives the checks common to them: a
 * missing value or 0 means on, and a toggle writes 0 for on and -1 for off. The remaining tests
 * cover sound timing, log-out, the panel's layout, the join-us panel and the handover between
 * scenes. A test that needs its own stored values or audio device sets them after NewApp and
 * before Load, so they are in place when the scene starts.
 */
#include <functional>

#include "platform/account.h"
#include "settings_fixture.h"

namespace zorvat::testing {
namespace {

// One switch seen from all its sides, so that the flag, the button pair, the stored value and the
// panel can be checked to agree.
struct SwitchCase {
  const char* name;   // row / button name stem
  const char* key;    // preference key
  const char* panel;  // the canvas child it shows and hides, if any
  // Takes the controller as an argument because every Load brings a new one; a stored pointer
  // would go stale.
  std::function<bool(const SetController&)> flag;
};

// The first two have no panel of their own, so their panel is null and the visibility checks skip
// them.
const SwitchCase kSwitches[] = {
    {"BGMusic", "BGMusicSwitch", nullptr, [](const SetController& c) { return c.isOpenBGMusicValue(); }},
    {"SoundEffect", "SoundEffectSwitch", nullptr, [](const SetController& c) { return c.isOpenSoundEffect; }},
    {"ScorePanel", "ScorePanelSwitch", "Canvas/ScorePanel", [](const SetController& c) { return c.isOpenScorePanel; }},
    {"TucaoPanel", "TucaoPanelSwitch", "Canvas/TucaoPanel", [](const SetController& c) { return c.isOpenTucaoPanel; }},
};

TEST_F(SettingsTest, FirstRunTurnsEverySwitchOn) {
  NewApp();
  Load();
  // Fatal, because the checks that follow go through this pointer.
  ASSERT_NE(sc(), nullptr);
  EXPECT_FALSE(sc()->isSetPanelOpenValue());
  OpenPanel();
  for (const auto& s : kSwitches) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(s.flag(*sc()));
    EXPECT_TRUE(app->Visible(SwitchButton(s.name, true)));
    EXPECT_FALSE(app->Visible(SwitchButton(s.name, false)));
    if (s.panel) { EXPECT_TRUE(app->Visible(s.panel)); }
    // On is the default for a missing key, and loading must leave the key missing and not save
    // that default.
    EXPECT_FALSE(app->prefs().HasKey(s.key)) << "opening the scene wrote a switch";
  }
  EXPECT_FALSE(app->Visible(kUserInfo)) << "nobody is logged in";
  EXPECT_FALSE(app->Visible(kSetController + "/JoinUsPanel"));
}

// Every stored value but 0 reads as off; the next toggle turns it on and writes 0.
TEST_F(SettingsTest, NonZeroStoredValueReadsOffAndToggleWritesZero) {
  for (const auto& s : kSwitches) {
    for (int stored : {-1, 1, 42}) {
      SCOPED_TRACE(std::string(s.name) + " stored " + std::to_string(stored));
      // NewApp must come first, since each app has its own store and a value set earlier would go
      // to the old one. Each of the 12 combinations thus starts clean.
      NewApp();
      app->prefs().SetInt(s.key, stored);
      Load();
      OpenPanel();
      EXPECT_FALSE(s.flag(*sc()));
      EXPECT_FALSE(app->Visible(SwitchButton(s.name, true)));
      EXPECT_TRUE(app->Visible(SwitchButton(s.name, false)));
      if (s.panel) { EXPECT_FALSE(app->Visible(s.panel)); }
      EXPECT_EQ(app->prefs().GetInt(s.key), stored) << "reading changed the store";

      // The visible button shows the present state, so tapping the off-button turns the switch on.
      ASSERT_TRUE(app->Tap(SwitchButton(s.name, false)));
      EXPECT_TRUE(s.flag(*sc()));
      EXPECT_TRUE(app->prefs().HasKey(s.key));
      EXPECT_EQ(app->prefs().GetInt(s.key), 0);
      EXPECT_TRUE(app->Visible(SwitchButton(s.name, true)));
      EXPECT_FALSE(app->Visible(SwitchButton(s.name, false)));
      if (s.panel) { EXPECT_TRUE(app->Visible(s.panel)); }

      ASSERT_TRUE(app->Tap(SwitchButton(s.name, true)));
      EXPECT_FALSE(s.flag(*sc()));
      // Off is written as -1 whatever the value was before: a stored 42 becomes 0 with the first
      // tap and -1 with this one.
      EXPECT_EQ(app->prefs().GetInt(s.key), -1);
      if (s.panel) { EXPECT_FALSE(app->Visible(s.panel)); }
    }
  }
}

TEST_F(SettingsTest, ToggleClicksOnlyWhenEffectsAreOnAfterIt) {
  NewApp();
  Load();
  OpenPanel();
  const auto click = sounds::Click();

  struct Step {
    // The path names the button that is visible before the tap, so each row depends on the state
    // the rows above have left.
    std::string button;
    int clicks;  // heard after this tap
  };
  // The effects switch decides by its new state: turning it off is silent although effects were on
  // at the tap, and turning it on is heard although they were off.
  const Step steps[] = {
      {SwitchButton("ScorePanel", true), 1},    // effects on
      {SwitchButton("SoundEffect", true), 0},   // effects now off: silent
      {SwitchButton("ScorePanel", false), 0},   // effects off
      {SwitchButton("TucaoPanel", true), 0},
      {SwitchButton("BGMusic", true), 0},
      {SwitchButton("SoundEffect", false), 1},  // effects now on: heard
      {SwitchButton("TucaoPanel", false), 1},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.button);
    // Cleared before every tap so that the count belongs to that tap alone.
    audio().Clear();
    ASSERT_TRUE(app->Tap(st.button));
    EXPECT_EQ(Plays(click), st.clicks);
  }
  // With effects off, closing the panel is silent as well.
  ASSERT_TRUE(app->Tap(SwitchButton("SoundEffect", true)));
  // Clears what the switch-off tap recorded, so the count covers only the close button.
  audio().Clear();
  ASSERT_TRUE(app->Tap(kCloseButton));
  EXPECT_EQ(Plays(click), 0);
  EXPECT_FALSE(app->Visible(kSetPanel));
}

TEST_F(SettingsTest, MusicStopsAtOnceAndRestartsFromItsBeginning) {
  NewApp();
  Load();
  OpenPanel();
  auto* bg = SoundManager::Instance()->bgSource();
  ASSERT_TRUE(bg->isPlaying());
  // Moves playback away from the start, so that resuming and restarting would be different things.
  app->Advance(2.0f);

  audio().Clear();
  ASSERT_TRUE(app->Tap(SwitchButton("BGMusic", true)));
  auto ev = EventsOf(sounds::BgMusic());
  // Exactly one event: the stop must come with the tap itself, without a fade or a repeated call.
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].kind, eng::RecordingAudioDevice::Event::Stop);
  EXPECT_FALSE(bg->isPlaying());
  EXPECT_EQ(app->prefs().GetInt("BGMusicSwitch"), -1);

  // Time passes with the switch off, in case something run each frame would start the music again.
  app->Advance(1.0f);
  EXPECT_FALSE(bg->isPlaying()) << "music came back by itself";
  audio().Clear();
  ASSERT_TRUE(app->Tap(SwitchButton("BGMusic", false)));
  ev = EventsOf(sounds::BgMusic());
  ASSERT_EQ(ev.size(), 1u);
  // A Play on the device starts the clip from its first sample.
  EXPECT_EQ(ev[0].kind, eng::RecordingAudioDevice::Event::Play);
  EXPECT_TRUE(ev[0].loop);
  // The volume has to be right on the restart itself, as no later event would correct it.
  EXPECT_FLOAT_EQ(ev[0].volume, 0.6f);
  EXPECT_TRUE(bg->isPlaying());
  EXPECT_EQ(app->prefs().GetInt("BGMusicSwitch"), 0);
}

// Records whether the set panel was shown at the moment the click started.
class PanelProbeDevice : public eng::RecordingAudioDevice {
 public:
  std::string clickName;
  std::vector<bool> panelShownAtClick;
  // Looks at the panel before passing the call on, so the recording shows the state at the instant
  // the sound was asked for. A missing panel counts as hidden, and sounds other than the click are
  // ignored.
  void Play(int voice, const eng::ClipPtr& clip, float volume, bool loop) override {
    if (clip && clip->name == clickName) {
      auto* p = eng::Engine::Get().Find(kSetPanel);
      panelShownAtClick.push_back(p && p->activeSelf());
    }
    RecordingAudioDevice::Play(voice, clip, volume, loop);
  }
};

TEST_F(SettingsTest, SetAndCloseButtonsBothToggleAndClickFirst) {
  NewApp();
  auto dev = std::make_unique<PanelProbeDevice>();
  // The engine takes ownership of the device below, so this plain pointer is kept to read the
  // results; it is valid as long as the engine keeps the device.
  auto* probe = dev.get();
  probe->clickName = sounds::Click()->name;
  // Installed before the load so that the scene's sounds reach it from the start.
  app->engine().SetAudioDevice(std::move(dev));
  Load();

  struct Step {
    std::string button;
    bool shownAfter;
  };
  const Step steps[] = {
      {kSetButton, true}, {kSetButton, false}, {kSetButton, true}, {kCloseButton, false}};
  std::vector<bool> expectedAtClick;
  for (const auto& st : steps) {
    SCOPED_TRACE(st.button);
    // The click comes before the panel changes, so at that moment the panel is still in the
    // opposite state. The four steps end shown, hidden, shown, hidden, and the clicks must have
    // seen hidden, shown, hidden, shown.
    expectedAtClick.push_back(!st.shownAfter);
    ASSERT_TRUE(app->Tap(st.button));
    EXPECT_EQ(app->Visible(kSetPanel), st.shownAfter);
    EXPECT_EQ(sc()->isSetPanelOpenValue(), st.shownAfter);
  }
  // Comparing whole lists also proves one click per tap, since a doubled or missing click would
  // change the length.
  EXPECT_EQ(probe->panelShownAtClick, expectedAtClick);
}

TEST_F(SettingsTest, ApplyingPanelSwitchesAgainChangesNothing) {
  for (int stored : {0, -1}) {
    SCOPED_TRACE(stored);
    NewApp();
    app->prefs().SetInt("ScorePanelSwitch", stored);
    app->prefs().SetInt("TucaoPanelSwitch", stored);
    Load();
    const bool on = stored == 0;
    // The game controller applies these a second time at its start.
    sc()->InitScorePanel();
    sc()->InitTucaoPanel();
    app->Step();
    EXPECT_EQ(app->Visible("Canvas/ScorePanel"), on);
    EXPECT_EQ(app->Visible("Canvas/TucaoPanel"), on);
    EXPECT_EQ(sc()->isOpenScorePanel, on);
    EXPECT_EQ(sc()->isOpenTucaoPanel, on);
    // Applying a stored switch must only read it; writing here could flip or replace the player's
    // choice.
    EXPECT_EQ(app->prefs().GetInt("ScorePanelSwitch"), stored);

    // Still wired once: one tap flips once.
    OpenPanel();
    // A listener added twice would flip the switch twice and leave it as it was, which the next
    // checks would catch.
    ASSERT_TRUE(app->Tap(SwitchButton("ScorePanel", on)));
    EXPECT_EQ(sc()->isOpenScorePanel, !on);
    EXPECT_EQ(app->Visible("Canvas/ScorePanel"), !on);
  }
}

// An account service without a user: both lookups answer at once with nothing, and only log-outs
// are counted.
class FakeAccounts : public platform::AccountService {
 public:
  // Points to a counter in the test, because the service itself is handed over to the platform
  // layer. The counter must outlive the service.
  int* logouts;
  explicit FakeAccounts(int* counter) : logouts(counter) {}
  void Initialize(const platform::AccountConfig&) override {}
  void GetCurrentUser(UserCallback done) override { done(std::nullopt); }
  void LoginWithPlatformAccount(LoginCallback done) override { done(std::nullopt, std::nullopt); }
  // The completion callback is dropped on purpose of the count alone, so the identity cleared in
  // the test cannot have waited for the service to answer.
  void Logout(std::function<void()>) override { ++*logouts; }
};

TEST_F(SettingsTest, UserLinesShowIdentityAndLogoutClearsIt) {
  int logouts = 0;
  platform::SetAccounts(std::make_unique<FakeAccounts>(&logouts));
  // The identity is static state, so it is set before the scene loads and the panel finds a user
  // already logged in.
  LoginIdentity::isLogin = true;
  LoginIdentity::userId = "65f1c0ffee";
  LoginIdentity::userNickName = "棋圣小明";
  LoginIdentity::token = "cached-token";
  NewApp();
  Load();
  OpenPanel();
  EXPECT_TRUE(app->Visible(kUserInfo));
  EXPECT_EQ(app->Text(kUserInfo + "/UserIdText"), "用户Id：65f1c0ffee");
  EXPECT_EQ(app->Text(kUserInfo + "/UserNickNameText"), "用户昵称：棋圣小明");

  audio().Clear();
  ASSERT_TRUE(app->Tap(kUserInfo + "/LogoutButton"));
  EXPECT_FALSE(LoginIdentity::isLogin);
  EXPECT_EQ(LoginIdentity::userId, "");
  EXPECT_EQ(LoginIdentity::userNickName, "");
  EXPECT_EQ(LoginIdentity::token, "cached-token") << "log-out leaves the cloud token";
  EXPECT_FALSE(app->Visible(kUserInfo));
  // Only the user lines go away; the panel stays open and the scene is not left.
  EXPECT_TRUE(app->Visible(kSetPanel));
  EXPECT_EQ(logouts, 1);
  EXPECT_TRUE(audio().played().empty()) << "log-out plays no sound";
  EXPECT_EQ(app->engine().currentScene(), "SettingsScene");

  // With no account service at all our identity is still cleared.
  platform::SetAccounts(nullptr);
  // From here the service is gone, along with its pointer to the local counter. The identity is
  // set again because the first log-out has cleared it.
  LoginIdentity::isLogin = true;
  LoginIdentity::userId = "again";
  sc()->Logout();
  EXPECT_FALSE(LoginIdentity::isLogin);
  EXPECT_EQ(LoginIdentity::userId, "");
}

// Whether the user lines are shown or not, the lower buttons sit just under
// what is above them and the panel ends just under the buttons; the switches
// stay where they are.
TEST_F(SettingsTest, PanelLeavesNoHoleWhereTheUserLinesAreHidden) {
  struct Case {
    const char* what;
    bool loggedIn;
    bool logOut;
  };
  // The third case starts like the first but hides the user lines while the panel is open, so the
  // layout has to be redone after the load as well.
  for (const Case c : {Case{"logged in", true, false}, Case{"nobody logged in", false, false},
                       Case{"logged out in the panel", true, true}}) {
    SCOPED_TRACE(c.what);
    platform::SetAccounts(nullptr);
    LoginIdentity::isLogin = c.loggedIn;
    LoginIdentity::userId = c.loggedIn ? "65f1c0ffee" : "";
    NewApp();
    Load();
    OpenPanel();
    if (c.logOut) { ASSERT_TRUE(app->Tap(kUserInfo + "/LogoutButton")); }
    app->Step();
    const bool userShown = c.loggedIn && !c.logOut;
    ASSERT_EQ(app->Visible(kUserInfo), userShown);
    auto rect = [&](const std::string& path) {
      eng::GameObject* o = app->Find(path);
      // Not fatal, because a fatal assertion cannot be used in a function that returns a value. A
      // missing widget gives an empty rectangle.
      EXPECT_NE(o, nullptr) << path;
      return o ? o->GetComponent<eng::RectTransform>()->ScreenRect() : eng::Rect{};
    };
    const eng::Rect panel = rect(kSetPanel + "/Panel");
    // The lowest thing still shown above the buttons: the user lines, or without them the last
    // switch row.
    const eng::Rect above = rect(userShown ? kUserInfo : kSetPanel + "/TucaoPanelRow");
    // The same constant in all three cases, 242, which is what shows that the switches do not
    // move.
    EXPECT_FLOAT_EQ(rect(kSetPanel + "/BGMusicRow").y, 150 + 92);
    for (const char* button : {"/JoinUsButton", "/CloseButton"}) {
      const eng::Rect b = rect(kSetPanel + button);
      // Each button must start 0 to 60 below what is above it and end 0 to 30 above the panel's
      // bottom. If that part ends at 500, a button may start anywhere from 500 to 560.
      EXPECT_GE(b.y, above.y + above.h) << button;
      EXPECT_LE(b.y - (above.y + above.h), 60) << button << ": a hole above the button";
      EXPECT_GE(panel.y + panel.h, b.y + b.h) << button;
      EXPECT_LE(panel.y + panel.h - (b.y + b.h), 30) << button;
    }
    // The panel's picture is made for its height, not stretched.
    EXPECT_EQ(app->Find(kSetPanel + "/Panel")->GetComponent<eng::UiImage>()->picture()->height, int(panel.h));
  }
}

TEST_F(SettingsTest, JoinUsOpensAboveThePanelAndCloses) {
  NewApp();
  Load();
  OpenPanel();
  const std::string join = kSetController + "/JoinUsPanel";
  ASSERT_TRUE(app->Tap(kSetPanel + "/JoinUsButton"));
  EXPECT_TRUE(app->Visible(join));
  // Only some text is required, so the wording can change freely.
  EXPECT_FALSE(app->Text(join + "/Text").empty());
  // The join-us panel covers the set panel: a tap on the close button's
  // place lands on the join-us panel instead.
  auto* closeRt = app->Find(kCloseButton)->GetComponent<eng::RectTransform>();
  // The hits come with the topmost first, so the front one is what a tap at this point would
  // reach.
  auto hits = app->engine().RaycastAll(closeRt->ScreenRect().Center());
  ASSERT_FALSE(hits.empty());
  bool underJoin = false;
  // The hit may be a child of the join-us panel, so the search climbs through the parents until it
  // meets the panel or runs out.
  for (auto* o = hits.front(); o; o = o->parent())
    if (o == app->Find(join)) underJoin = true;
  EXPECT_TRUE(underJoin);

  ASSERT_TRUE(app->Tap(join + "/CloseButton"));
  EXPECT_FALSE(app->Visible(join));
  // Closing the upper panel must not close the one beneath it.
  EXPECT_TRUE(app->Visible(kSetPanel));
}

TEST_F(SettingsTest, NextSceneTakesOverTheRegistration) {
  NewApp();
  Load();
  // The second scene has the same shape, so a new controller registers while the old one goes
  // away. If the old one cleared the registration after the new one had set it, Get would return
  // null.
  app->engine().LoadScene("OtherScene");
  app->Step(2);
  ASSERT_EQ(app->engine().currentScene(), "OtherScene");
  ASSERT_NE(sc(), nullptr);
  // Checks the object and not just for non-null, as a pointer left from the first scene would pass
  // the null check.
  EXPECT_EQ(sc()->gameObject(), app->Find(kSetController));
}

}  // namespace
}  // namespace zorvat::testing
