/*
 * Simulates a network's rewarded videos on a desktop: engine timers stand for loading and caching,
 * and a full-window overlay plays the show. The service owns the shared StandIn, while loaders and
 * ads hold it weakly. A load yields a DesktopAd; its Show builds a VideoPlayer, which advances in
 * Update and sends its events back through the ad. Load, playback and download events all pass
 * through StandIn::Deliver, which picks the thread. Listeners belong on the ad before Show, since
 * an event without a listener is dropped.
 */
#include "platform/ads_desktop.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "assets/art.h"
#include "assets/palette.h"
#include "contract/screen.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/ui.h"

namespace zorvat::platform {

// The match is exact and case-sensitive: "Normal" or "load_error" gives nullopt, so the caller can
// tell a misspelt setting from a valid one and report it.
std::optional<AdStandInMode> ParseAdStandInMode(const std::string& text) {
  if (text == "normal") return AdStandInMode::Normal;
  if (text == "load-error") return AdStandInMode::LoadError;
  if (text == "video-error") return AdStandInMode::VideoError;
  if (text == "off-main-thread") return AdStandInMode::OffMainThread;
  if (text == "download") return AdStandInMode::Download;
  return std::nullopt;
}

namespace {

constexpr float kW = screen::kWidth, kH = screen::kHeight;
constexpr int kLoadErrorCode = 20001;
const char* const kLoadErrorMessage = "没有可播放的广告（桌面模拟的加载失败）";
const char* const kAppName = "Zorvat";
const char* const kAppFile = "dianjiangqi.apk";
// Divides evenly by four, so each quarter of the download is a whole 12,582,912 bytes.
constexpr int64_t kAppBytes = 48 * 1024 * 1024;
constexpr float kDownloadStep = 0.5f;  // seconds per quarter of the download

using palette::kGold, palette::kInk, palette::kIvory, palette::kRed;

// The SDK's own thread, for the mode that delivers events off the main
// thread. Joined when the service goes.
class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) {}
  // The flag is set under the lock so that Loop cannot miss it between testing its condition and
  // going to sleep. The join waits for an event already running; those still queued are dropped,
  // because Loop tests stop_ before it takes one.
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Run(std::function<void()> f) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      queue_.push_back(std::move(f));
    }
    cv_.notify_one();
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> f;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        f = std::move(queue_.front());
        queue_.pop_front();
      }
      // Runs outside the lock, so an event may itself call Run and other threads can queue more
      // while it works.
      f();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the rest is built
};

// What the service, its loaders and its ads share. Ads and loaders hold it
// weakly: once the service is gone their timers and buttons do nothing.
struct StandIn {
  AdStandInMode mode = AdStandInMode::Normal;
  // Set only in OffMainThread mode; its presence alone decides the route in Deliver.
  std::unique_ptr<Worker> worker;
  bool showing = false;  // one video on screen at a time

  // The worker wins over onMainThread: in that mode even a listener that asked for the main thread
  // is called from the worker.
  void Deliver(bool onMainThread, std::function<void()> event) {
    if (worker)
      worker->Run(std::move(event));
    else
      DeliverAdEvent(onMainThread, std::move(event));
  }
};
using StandInRef = std::weak_ptr<StandIn>;

// Drops the event once the service is gone. The locked pointer keeps the StandIn alive until the
// event is queued or, when called directly, has returned.
void Deliver(const StandInRef& ref, bool onMainThread, std::function<void()> event) {
  if (auto s = ref.lock()) s->Deliver(onMainThread, std::move(event));
}

// One loaded ad: it keeps the listeners with their thread choices and turns the player's calls
// into deliveries. Show needs shared_from_this to make the player a co-owner, so the ad survives a
// caller that lets go of it during the video.
class DesktopAd : public RewardVideoAd, public std::enable_shared_from_this<DesktopAd> {
 public:
  DesktopAd(StandInRef standIn, AdExtra extra) : standIn_(std::move(standIn)), extra_(std::move(extra)) {}

  void SetPlayListener(std::shared_ptr<RewardVideoPlayListener> listener, bool onMain) override {
    std::lock_guard<std::mutex> lock(mu_);
    play_ = std::move(listener);
    playOnMain_ = onMain;
  }
  void SetDownloadListener(std::shared_ptr<AppDownloadListener> listener, bool onMain) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      download_ = std::move(listener);
      downloadOnMain_ = onMain;
    }
    // Sent after the lock is released, since EmitDownload takes the same non-recursive mutex and
    // would deadlock.
    if (Mode() == AdStandInMode::Download) EmitDownload([](AppDownloadListener& l) { l.OnIdle(); });
  }
  void Show() override;
  // Only blocks later calls to Show; a video already playing goes on and its listeners stay set.
  void Release() override {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
  }
  AdExtra GetMediaExtraInfo() const override { return extra_; }

  // Falls back to Normal when the service is gone, so a player still on screen runs on as an
  // ordinary video whose events go nowhere.
  AdStandInMode Mode() const {
    auto s = standIn_.lock();
    return s ? s->mode : AdStandInMode::Normal;
  }
  // Copies the listener and its thread choice under the lock, then delivers without it, so a
  // listener called directly may set a new one without deadlock. The event holds its own shared
  // pointer: replacing the listener does not redirect events already sent.
  void EmitPlay(std::function<void(RewardVideoPlayListener&)> call) {
    std::shared_ptr<RewardVideoPlayListener> l;
    bool onMain;
    {
      std::lock_guard<std::mutex> lock(mu_);
      l = play_;
      onMain = playOnMain_;
    }
    if (l) Deliver(standIn_, onMain, [l, call] { call(*l); });
  }
  void EmitDownload(std::function<void(AppDownloadListener&)> call) {
    std::shared_ptr<AppDownloadListener> l;
    bool onMain;
    {
      std::lock_guard<std::mutex> lock(mu_);
      l = download_;
      onMain = downloadOnMain_;
    }
    if (l) Deliver(standIn_, onMain, [l, call] { call(*l); });
  }
  void Hidden() {
    if (auto s = standIn_.lock()) s->showing = false;
  }

 private:
  StandInRef standIn_;
  // Const, so GetMediaExtraInfo can read it without the lock.
  const AdExtra extra_;
  // Guards the two listeners, their thread choices and released_.
  mutable std::mutex mu_;
  std::shared_ptr<RewardVideoPlayListener> play_;
  std::shared_ptr<AppDownloadListener> download_;
  bool playOnMain_ = true, downloadOnMain_ = true;
  bool released_ = false;

  friend class VideoPlayer;
};

// ---------------------------------------------------------------- the video

eng::GameObject* Node(eng::GameObject* parent, const std::string& name, eng::Rect rect) {
  eng::GameObject* o = parent->CreateChild(name);
  o->AddComponent<eng::RectTransform>()->rect = rect;
  return o;
}

eng::Label* Text(eng::GameObject* parent, const std::string& name, eng::Rect rect, const std::string& text,
                 float size, eng::Color color, bool bold = false) {
  eng::Label* l = Node(parent, name, rect)->AddComponent<eng::Label>();
  l->text = text;
  l->fontSize = size;
  l->color = color;
  l->bold = bold;
  l->shadow = true;
  return l;
}

// Type 0, used for the standing pieces, takes the default branch along with any unknown number.
const char* Glyph(int type) {
  switch (type) {
    case 1: return "车";
    case 2: return "马";
    case 3: return "炮";
    default: return "卒";
  }
}

// One piece of the little show: it hops between two holes two apart, over a
// soldier standing between them.
struct Hopper {
  int type;
  int ax, ay, bx, by;
};
// Start and end share one coordinate and differ by two in the other, so the midpoint is a whole
// hole for the standing soldier: {1, 1, 2, 1, 4} puts it at (1, 3).
constexpr Hopper kHoppers[] = {
    {1, 1, 2, 1, 4}, {2, 2, 5, 4, 5}, {3, 5, 4, 5, 2}, {0, 4, 1, 2, 1},
};
constexpr float kHopBeat = 0.9f;  // seconds between hops
// Shorter than the beat: a piece lands 0.3 seconds before the next one leaves, so only one is in
// the air at a time.
constexpr float kHopTime = 0.6f;

constexpr eng::Rect kBoardRect{50, 250, 440, 440};
constexpr float kCell = kBoardRect.w / 7.6f;
constexpr float kDisc = 50;

// Hole (3, 3) is the middle of the board, at (270, 470). Hole rows count upwards while screen y
// grows downwards, hence the minus: hole (1, 2) lies at about (154.2, 527.9). Fractions are fine,
// as for a piece in mid-hop.
eng::Vec2 HoleCentre(float x, float y) {
  return {kBoardRect.x + kBoardRect.w / 2 + (x - 3) * kCell, kBoardRect.y + kBoardRect.h / 2 - (y - 3) * kCell};
}

// Plays one ad on the screen: the show, the countdown, skip from the fifth
// second, close at the end, and the events in the network's order.
class VideoPlayer : public eng::Component {
 public:
  // Show sets this before Build; sharing ownership keeps the ad alive as long as the player.
  std::shared_ptr<DesktopAd> ad;

  void Build(eng::GameObject* self) {
    const AdStandInMode mode = ad->Mode();
    // The whole window takes every tap: nothing behind plays along.
    eng::UiImage* back = Node(self, "Backdrop", {0, 0, kW, kH})->AddComponent<eng::UiImage>();
    back->image = art::Background(int(kW), int(kH));
    back->color = {0.42f, 0.36f, 0.32f, 1};
    // Tokens take presses through widgets; this takes them first.
    eng::GameObject* catcher = self->CreateChild("WorldCatcher");
    auto* col = catcher->AddComponent<eng::Collider>();
    col->shape = eng::Collider::Shape::Box;
    col->size = {1000, 1000};
    auto* sr = catcher->AddComponent<eng::SpriteRenderer>();
    sr->color = {0, 0, 0, 0};
    // The sprite is fully transparent and serves only its sorting order, which nothing can exceed.
    sr->sortingOrder = INT_MAX;

    Text(self, "AdTag", {16, 18, 70, 36}, "广告", 20, kGold, true);
    countdown_ = Text(self, "Countdown", {230, 18, 180, 40}, "", 22, kIvory, true);
    skipHint_ = Text(self, "SkipHint", {410, 18, 120, 40}, "", 18, kIvory);

    // The button callbacks hold a handle and test it, so a tap that arrives after the player is
    // destroyed does nothing.
    eng::Handle<VideoPlayer> h(this);
    skip_ = Node(self, "Skip", {424, 14, 100, 48});
    skip_->SetActive(false);
    BuildButton(skip_, "跳过", art::ButtonStyle::Secondary, [h] {
      if (h) h->Skip();
    });
    // Shares its rectangle with Skip; End hides one as it shows the other, so they are never both
    // visible.
    close_ = Node(self, "Close", {424, 14, 100, 48});
    close_->SetActive(false);
    BuildButton(close_, "关闭", art::ButtonStyle::Primary, [h] {
      if (h) h->Close();
    });

    eng::Label* title = Text(self, "Title", {20, 100, 500, 64}, "点将令 · 无尽战场", 44, kGold, true);
    title->serif = true;
    Text(self, "Subtitle", {20, 168, 500, 40}, "看完视频，领取点将令一枚", 24, kIvory);

    eng::UiImage* board = Node(self, "Board", kBoardRect)->AddComponent<eng::UiImage>();
    board->image = art::Board();
    for (const Hopper& hp : kHoppers) {
      AddDisc(self, 0, float(hp.ax + hp.bx) / 2, float(hp.ay + hp.by) / 2);
      // Only moving pieces are stored, in table order, because Animate pairs hoppers_[i] with
      // kHoppers[i].
      hoppers_.push_back(AddDisc(self, hp.type, float(hp.ax), float(hp.ay)));
    }

    progressBack_ = Node(self, "ProgressBack", {40, 716, 460, 8});
    progressBack_->AddComponent<eng::UiImage>()->color = {1, 1, 1, 0.25f};
    progress_ = Node(self, "Progress", {40, 716, 0, 8});
    progress_->AddComponent<eng::UiImage>()->color = kGold;

    endCard_ = Node(self, "EndCard", {70, 360, 400, 200});
    endCard_->AddComponent<eng::UiImage>()->image = art::Panel(400, 200, art::PanelStyle::Lacquer);
    endText_ = Text(endCard_, "Text", {20, 30, 360, 80}, "", 30, kGold, true);
    Text(endCard_, "Hint", {20, 120, 360, 40}, "点击右上角“关闭”返回游戏", 20, kIvory);
    endCard_->SetActive(false);

    // In the other modes barState_ stays null, which SetDl checks before writing to it.
    if (mode == AdStandInMode::Download) {
      eng::GameObject* bar = Node(self, "DownloadBar", {40, 780, 460, 84});
      bar->AddComponent<eng::UiImage>()->image = art::Panel(460, 84, art::PanelStyle::Paper);
      bar->AddComponent<eng::Button>()->AddListener([h] {
        if (h) h->TapBar();
      });
      Text(bar, "App", {20, 0, 240, 84}, std::string(kAppName) + " · 免费下载", 24, kInk, true)->shadow = false;
      barState_ = Text(bar, "State", {270, 0, 170, 84}, "下载", 24, kRed, true);
      barState_->shadow = false;
    }
    // Needs the labels, buttons and progress node made above; it sets the opening texts, 15
    // seconds left and 5 until skipping.
    Refresh();
  }

  void Update() override {
    const float dt = eng::Engine::Get().deltaTime();
    if (playing_) {
      t_ += dt;
      eng::Engine::Get().KeepAwake();
      // Comes ahead of the normal end, and at 3 seconds also ahead of the 5-second skip. This
      // branch sends no reward events.
      if (ad->Mode() == AdStandInMode::VideoError && t_ >= kAdVideoErrorAtSeconds) {
        End("视频播放出错");
        ad->EmitPlay([](RewardVideoPlayListener& l) { l.OnVideoError(); });
      } else if (t_ >= kAdVideoSeconds) {
        // Takes off the last frame's overshoot, say 15.02 to 15, so the final picture is drawn at
        // exactly the end.
        t_ = kAdVideoSeconds;
        End("奖励已到账：点将令 ×1");
        ad->EmitPlay([](RewardVideoPlayListener& l) { l.OnVideoComplete(); });
        Reward(true);
      }
      Animate();
      Refresh();
    }
    // Outside the playing branch, so a download goes on behind the end card until the overlay is
    // closed.
    StepDownload(dt);
  }

  // Covers an overlay torn down without Close; otherwise showing would stay true and Show would
  // refuse every later ad.
  void OnDestroy() override {
    if (ad) ad->Hidden();
  }

  // The back key: the close control, once there is one.
  void Back() {
    // While the video plays close_ is inactive, so the press has no effect.
    if (close_ && close_->activeSelf()) Close();
  }

  // Tests the time itself instead of relying on the hidden button, so an early call or one after
  // the end is ignored.
  void Skip() {
    if (!playing_ || t_ < kAdSkipAfterSeconds) return;
    End("视频已跳过");
    ad->EmitPlay([](RewardVideoPlayListener& l) { l.OnVideoSkip(); });
    Reward(false);
  }

  // The button and the back key both lead here; closed_ lets OnAdClose go out and the earlier back
  // action return only once.
  void Close() {
    if (closed_) return;
    closed_ = true;
    ad->EmitPlay([](RewardVideoPlayListener& l) { l.OnAdClose(); });
    eng::Engine& e = eng::Engine::Get();
    e.SetBackAction(previousBack);
    ad->Hidden();
    e.Destroy(gameObject());
  }

  std::function<void()> previousBack;

 private:
  // Takes its size from the RectTransform on `o`, so `o` must come from Node.
  void BuildButton(eng::GameObject* o, const std::string& caption, art::ButtonStyle style, std::function<void()> f) {
    const eng::Rect r = o->GetComponent<eng::RectTransform>()->rect;
    o->AddComponent<eng::UiImage>()->image = art::ButtonImage(int(r.w), int(r.h), style);
    o->AddComponent<eng::Button>()->AddListener(std::move(f));
    eng::Label* l = Text(o, "Text", {0, 0, r.w, r.h}, caption, 22, style == art::ButtonStyle::Primary ? kIvory : kInk,
                         true);
    l->shadow = false;
    l->wrap = false;
  }

  eng::GameObject* AddDisc(eng::GameObject* self, int type, float x, float y) {
    const eng::Vec2 c = HoleCentre(x, y);
    eng::GameObject* o = Node(self, "Piece", {c.x - kDisc / 2, c.y - kDisc / 2, kDisc, kDisc});
    o->AddComponent<eng::UiImage>()->image = art::PieceDisc(type);
    eng::Label* g = Text(o, "Glyph", {0, 0, kDisc, kDisc}, Glyph(type), 30, type == 0 ? kInk : kRed, true);
    g->serif = true;
    g->shadow = false;
    return o;
  }

  // The shared way out of playback for completion, skip and error. Clearing playing_ stops the
  // clock in Update and makes Skip ignore later taps; the closing Refresh then blanks the
  // countdown.
  void End(const std::string& text) {
    playing_ = false;
    skip_->SetActive(false);
    skipHint_->text.clear();
    close_->SetActive(true);
    endText_->text = text;
    endCard_->SetActive(true);
    Refresh();
  }

  // Both events carry the same flag, so a skipped video still reports them, with false, after
  // OnVideoSkip.
  void Reward(bool completed) {
    ad->EmitPlay([completed](RewardVideoPlayListener& l) { l.OnRewardVerify(completed, 1, "点将令", 0, 1.0f); });
    AdExtra extra{{"rewardName", "点将令"}, {"rewardAmount", "1"}, {"completed", completed ? "true" : "false"}};
    ad->EmitPlay([completed, extra](RewardVideoPlayListener& l) { l.OnRewardArrived(completed, 0, extra); });
  }

  // Works out each position from t_ alone, with nothing carried between frames, so uneven frame
  // times cannot make the pieces drift.
  void Animate() {
    const int n = int(std::size(kHoppers));
    for (int i = 0; i < n; ++i) {
      const Hopper& hp = kHoppers[i];
      // Piece i hops at (k n + i) beats, k = 0, 1, ...: A to B, back, ...
      const float first = i * kHopBeat, cycle = n * kHopBeat;
      // Counts hops begun so far. Piece 1 at t_ = 4.8 has first 0.9 and cycle 3.6, so started is 2
      // and into is 0.3: it is flying, with one landing behind it. It is halfway from B (4, 5) to
      // A (2, 5), at lift 60 and scale 1.35.
      const int started = t_ < first ? 0 : int(std::floor((t_ - first) / cycle)) + 1;
      const float into = started ? t_ - (first + (started - 1) * cycle) : 0;
      const bool flying = started && into < kHopTime;
      const int landed = flying ? started - 1 : started;
      // An odd number of landings leaves the piece at B, an even one at A; a flight heads for the
      // other end.
      float fx = landed % 2 ? hp.bx : hp.ax, fy = landed % 2 ? hp.by : hp.ay;
      float lift = 0, scale = 1;
      if (flying) {
        const float p = into / kHopTime, arc = std::sin(p * 3.14159265f);
        const float tx = landed % 2 ? hp.ax : hp.bx, ty = landed % 2 ? hp.ay : hp.by;
        fx += (tx - fx) * p;
        fy += (ty - fy) * p;
        lift = arc * 60;
        scale = 1 + arc * 0.35f;
      }
      const eng::Vec2 c = HoleCentre(fx, fy);
      // Lift is subtracted because screen y grows downwards.
      hoppers_[i]->GetComponent<eng::RectTransform>()->rect = {c.x - kDisc / 2, c.y - kDisc / 2 - lift, kDisc, kDisc};
      hoppers_[i]->localScale = {scale, scale, 1};
    }
  }

  void Refresh() {
    // The small term absorbs rounding just above a whole second: with 10.00005 left, ceil alone
    // would show 11 instead of 10.
    const int left = int(std::ceil(kAdVideoSeconds - t_ - 1e-4f));
    countdown_->text = playing_ ? "剩余 " + std::to_string(left) + " 秒" : "";
    if (playing_) {
      const bool canSkip = t_ >= kAdSkipAfterSeconds;
      skip_->SetActive(canSkip);
      skipHint_->text =
          canSkip ? "" : std::to_string(int(std::ceil(kAdSkipAfterSeconds - t_ - 1e-4f))) + " 秒后可跳过";
    }
    // Grows in step with the clock: 7.5 of 15 seconds gives a width of 230.
    progress_->GetComponent<eng::RectTransform>()->rect.w = 460 * std::min(1.0f, t_ / kAdVideoSeconds);
  }

  // The app on offer: tap to start, pause or resume; the first try breaks
  // off half way so that every download event can be seen.
  enum class Dl { Idle, Active, Paused, Failed, Installing, Installed };
  // The click is reported for each tap, even when Installing or Installed leaves the state as it
  // is.
  void TapBar() {
    ad->EmitPlay([](RewardVideoPlayListener& l) { l.OnAdVideoBarClick(); });
    switch (dl_) {
      case Dl::Idle:
      case Dl::Paused:
      case Dl::Failed: SetDl(Dl::Active); break;
      case Dl::Active: SetDl(Dl::Paused); break;
      default: break;
    }
  }
  // Enters a state, reports it and rewrites the label. Entering Active again is also how progress
  // is reported after a quarter. The clock restarts each time, so pausing 0.4 seconds into a
  // quarter means waiting the full 0.5 after resuming.
  void SetDl(Dl s) {
    dl_ = s;
    dlClock_ = 0;
    // Counts finished quarters only: at the first failure quarters_ is 2, so this is 25,165,824 of
    // 50,331,648 bytes.
    const int64_t cur = kAppBytes * quarters_ / 4;
    switch (s) {
      case Dl::Active:
        ad->EmitDownload([cur](AppDownloadListener& l) { l.OnDownloadActive(kAppBytes, cur, kAppFile, kAppName); });
        break;
      case Dl::Paused:
        ad->EmitDownload([cur](AppDownloadListener& l) { l.OnDownloadPaused(kAppBytes, cur, kAppFile, kAppName); });
        break;
      case Dl::Failed:
        ad->EmitDownload([cur](AppDownloadListener& l) { l.OnDownloadFailed(kAppBytes, cur, kAppFile, kAppName); });
        break;
      case Dl::Installing:
        ad->EmitDownload([](AppDownloadListener& l) { l.OnDownloadFinished(kAppBytes, kAppFile, kAppName); });
        break;
      case Dl::Installed:
        ad->EmitDownload([](AppDownloadListener& l) { l.OnInstalled(kAppFile, kAppName); });
        break;
      default: break;
    }
    if (barState_) {
      const std::string pct = std::to_string(quarters_ * 25) + "%";
      switch (s) {
        case Dl::Active: barState_->text = "下载中 " + pct; break;
        case Dl::Paused: barState_->text = "继续 " + pct; break;
        case Dl::Failed: barState_->text = "重试"; break;
        case Dl::Installing: barState_->text = "安装中"; break;
        case Dl::Installed: barState_->text = "打开"; break;
        default: barState_->text = "下载"; break;
      }
    }
  }
  // Only Active and Installing use up time; a paused or failed download waits for a tap.
  void StepDownload(float dt) {
    if (dl_ != Dl::Active && dl_ != Dl::Installing) return;
    eng::Engine::Get().KeepAwake();
    dlClock_ += dt;
    if (dlClock_ < kDownloadStep) return;
    if (dl_ == Dl::Installing) {
      SetDl(Dl::Installed);
      return;
    }
    ++quarters_;
    // The count stays at 2 after the failure, so a retry resumes at 50% and its next step makes it
    // 3.
    if (quarters_ == 2 && !failedOnce_) {
      failedOnce_ = true;
      SetDl(Dl::Failed);
    } else if (quarters_ >= 4) {
      SetDl(Dl::Installing);
    } else {
      SetDl(Dl::Active);
    }
  }

  float t_ = 0;
  // True from the start, so the first Update begins the show; End clears it and nothing sets it
  // again.
  bool playing_ = true;
  bool closed_ = false;
  eng::Label* countdown_ = nullptr;
  eng::Label* skipHint_ = nullptr;
  eng::Label* endText_ = nullptr;
  eng::Label* barState_ = nullptr;
  eng::GameObject* skip_ = nullptr;
  eng::GameObject* close_ = nullptr;
  eng::GameObject* endCard_ = nullptr;
  eng::GameObject* progress_ = nullptr;
  eng::GameObject* progressBack_ = nullptr;
  std::vector<eng::GameObject*> hoppers_;
  Dl dl_ = Dl::Idle;
  float dlClock_ = 0;
  int quarters_ = 0;
  bool failedOnce_ = false;
};

// Returns without any event if the service is gone, the ad was released, another video is up or
// the scene has no root, so a caller must not count on OnAdClose after every Show.
void DesktopAd::Show() {
  auto s = standIn_.lock();
  if (!s) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (released_) {
      eng::log::Error("桌面模拟广告：广告已释放，无法播放");
      return;
    }
  }
  if (s->showing) {
    eng::log::Info("桌面模拟广告：已有一段视频在播放");
    return;
  }
  eng::Engine& e = eng::Engine::Get();
  eng::GameObject* root = e.sceneRoot();
  if (!root) return;
  // Set after the last early return, because only a player clears it again.
  s->showing = true;

  eng::GameObject* overlay = root->CreateChild(kAdVideoName);
  overlay->AddComponent<eng::RectTransform>()->rect = {0, 0, kW, kH};
  overlay->AddComponent<eng::Canvas>()->sortingOrder = 2000;
  auto* player = overlay->AddComponent<VideoPlayer>();
  // Must come before Build, which asks the ad for its mode.
  player->ad = shared_from_this();
  player->Build(overlay);
  // Read before SetBackAction below replaces it, or Close would restore the player's own action.
  player->previousBack = e.backAction();
  eng::Handle<VideoPlayer> h(player);
  e.SetBackAction([h] {
    if (h) h->Back();
  });
  // Sent last, so a listener called directly finds the overlay complete.
  EmitPlay([](RewardVideoPlayListener& l) { l.OnAdShow(); });
}

// Answers a request by timer. The slot's settings are not read, so the mode alone decides the
// outcome.
class DesktopLoader : public RewardVideoLoader {
 public:
  explicit DesktopLoader(StandInRef standIn) : standIn_(std::move(standIn)) {}

  void LoadRewardVideoAd(const AdSlot&, std::shared_ptr<RewardVideoLoadListener> listener,
                         bool onMain) override {
    if (!listener) return;
    StandInRef ref = standIn_;
    eng::Engine::Get().Invoke(nullptr, kAdLoadSeconds, [ref, listener, onMain] {
      auto s = ref.lock();
      if (!s) return;
      if (s->mode == AdStandInMode::LoadError) {
        s->Deliver(onMain, [listener] { listener->OnError(kLoadErrorCode, kLoadErrorMessage); });
        return;
      }
      // One hour ahead in whole seconds of the system clock, counted from when the timer fires,
      // not from the request.
      const auto expires = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch() + std::chrono::hours(1))
                               .count();
      auto ad = std::make_shared<DesktopAd>(
          ref, AdExtra{{"expireTimestamp", std::to_string(expires)}, {"materialMetaIsFromPreload", "false"}});
      s->Deliver(onMain, [listener, ad] { listener->OnRewardVideoAdLoad(ad); });
      // Started only after the loaded event is handed over, so the cached events follow it; the
      // capture keeps the ad alive meanwhile.
      eng::Engine::Get().Invoke(nullptr, kAdCacheSeconds, [ref, listener, ad, onMain] {
        Deliver(ref, onMain, [listener] { listener->OnRewardVideoCached(); });
        Deliver(ref, onMain, [listener, ad] { listener->OnRewardVideoCached(ad); });
      });
    });
  }

 private:
  StandInRef standIn_;
};

// Holds the lasting strong reference to the StandIn that loaders and ads watch; letting it go also
// ends the worker.
class DesktopAdService : public AdService {
 public:
  explicit DesktopAdService(AdStandInMode mode) : standIn_(std::make_shared<StandIn>()) {
    standIn_->mode = mode;
    if (mode == AdStandInMode::OffMainThread) standIn_->worker = std::make_unique<Worker>();
  }

  void Initialize(InitCallback done) override {
    if (!done) return;
    StandInRef ref = standIn_;
    // Uses a timer with zero delay instead of calling `done` directly, and reports nothing if the
    // service has gone by then.
    eng::Engine::Get().Invoke(nullptr, 0, [ref, done] {
      if (ref.lock()) done(true, "桌面模拟广告已就绪");
    });
  }
  std::shared_ptr<RewardVideoLoader> CreateRewardVideoLoader() override {
    return std::make_shared<DesktopLoader>(standIn_);
  }
  void RequestPermissionIfNecessary() override {}  // a desktop needs none

 private:
  std::shared_ptr<StandIn> standIn_;
};

}  // namespace

std::unique_ptr<AdService> MakeDesktopAdService(AdStandInMode mode) {
  return std::make_unique<DesktopAdService>(mode);
}

std::unique_ptr<AdService> MakeDesktopAdService(const zorvat::Config& config) {
  auto mode = ParseAdStandInMode(config.adStandInMode);
  if (!mode) {
    eng::log::Error("adStandInMode \"" + config.adStandInMode +
                    "\" is not one of normal, load-error, video-error, off-main-thread, download; using normal");
    // Fills the empty optional so that the dereference below has a value.
    mode = AdStandInMode::Normal;
  }
  return std::make_unique<DesktopAdService>(*mode);
}

}  // namespace zorvat::platform
