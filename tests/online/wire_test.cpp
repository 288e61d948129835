// The game's client against the real stand-in over TLS, and against a
// faulty server that speaks TLS with the stand-in's own certificate.
#ifdef ZORVAT_CLOUD_BIN
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT  // the library's pkg-config file may define it already
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/backend/headless/headless.h"
#include "support/game_app.h"
#include "engine/log.h"
#include "game/board/game_controller.h"
#include "platform/identity.h"
#include "online/cloud_fixture.h"
#include "online/cloud_queue.h"
#include "online/http_utils.h"
#include "online/score_submission.h"
#include "online/daily_map.h"
#include "online/daily_ranking.h"
#include "game/records/daily_attempt.h"
#include "game/solver/adviser.h"
#include "contract/pref_keys.h"
#include "contract/scene_names.h"
#include "online/ranking_history_map.h"
#include "online/ranking_list_map.h"
#include "online/ranking_rows.h"
#include "platform/config.h"
#include "platform/http.h"
#include "scenes/scenes.h"
#include "contract/child_paths.h"

namespace zorvat::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stand-in, started for the test in a fresh data directory.
class StandIn {
 public:
  explicit StandIn(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir);
    const fs::path ready = dir / "ready";
    pid_ = fork();
    if (pid_ == 0) {
      setenv("ZORVAT_CLOUD_DATA_DIR", dir.c_str(), 1);
      // These tests send hundreds of requests a second from one address;
      // the rate limits have tests of their own in the server's.
      execl(ZORVAT_CLOUD_BIN, ZORVAT_CLOUD_BIN, "--listen", "127.0.0.1:0", "--data-dir", dir.c_str(),
            "--ready-file", ready.c_str(), "--rate-per-address", "0", "--rate-per-token", "0",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (auto until = Clock::now() + std::chrono::seconds(15); Clock::now() < until;) {
      url_ = ReadFile(ready);
      if (!url_.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    while (!url_.empty() && (url_.back() == '\n' || url_.back() == '\r')) url_.pop_back();
  }
  ~StandIn() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& url() const { return url_; }
  fs::path cert() const { return dir_ / "cert.pem"; }
  fs::path key() const { return dir_ / "key.pem"; }
  std::string secret() const {
    std::string s = ReadFile(dir_ / "app-secret");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  std::string url_;
};

// Scenes of the game on the real worker and the real libcurl transport.
class WireTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("zorvat-wire-" + std::to_string(getpid()));
    cloud_ = new StandIn(root_ / "cloud");
    other_ = new StandIn(root_ / "other");  // a second certificate, not trusted
  }
  static void TearDownTestSuite() {
    delete cloud_;
    delete other_;
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void SetUp() override {
    ASSERT_FALSE(cloud_->url().empty()) << "the stand-in did not start";
    auto& e = app.engine();
    scenes::RegisterAll(e);
    LoginIdentity::isLogin = true;
    LoginIdentity::userId = "wire-" + std::to_string(counter_++);
    LoginIdentity::userNickName = "线上\"玩家\\";
    LoginIdentity::token.clear();
    Use(cloud_->url(), cloud_->secret(), 10000);
  }
  void TearDown() override { ForgetCloudState(); }

  void Use(const std::string& host, const std::string& secret, long totalMs) {
    online::SetCloud(nullptr);
    Config c;
    c.cloudApiHost = host;
    c.cloudAppId = "zorvat-local";
    c.cloudAppSecret = secret;
    c.cloudEnvId = "zorvat-local-env";
    SetConfig(c);
    platform::HttpSettings s;
    s.caFile = cloud_->cert().string();
    s.connectTimeoutMs = 2000;
    s.totalTimeoutMs = totalMs;
    platform::SetHttp(platform::MakeCurlTransport(s));
    online::SetCloud(online::MakeWorkerQueue());
    LoginIdentity::token.clear();
  }

  // Steps frames until the cloud queue is empty and its answers are in;
  // returns the frames drawn meanwhile.
  int Settle(int seconds = 20) {
    int frames = 0;
    auto until = Clock::now() + std::chrono::seconds(seconds);
    do {
      app.Step();
      ++frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while ((online::Cloud().Pending() > 0 || app.engine().Busy()) && Clock::now() < until && frames < 100000);
    app.Step(3);
    return frames;
  }

  std::string Line() { return GameController::Get()->tucaoText->text; }

  GameController* Submit(int best) {
    app.prefs().SetInt("BS3", 0);  // each submission is of a new best
    EXPECT_TRUE(app.Load("EndlessModeScene"));
    GameController* gc = GameController::Get();
    gc->AddScore(best);
    gc->ClickRecordRankingListButton();
    return gc;
  }

  static std::string Cell(eng::ObjectHandle row, const char* name) {
    auto* o = row.get() ? row->Find(name) : nullptr;
    auto* l = o ? o->GetComponent<eng::Label>() : nullptr;
    return l ? l->text : "?";
  }

  static inline fs::path root_;
  static inline StandIn* cloud_ = nullptr;
  static inline StandIn* other_ = nullptr;
  static inline int counter_ = 0;
  zorvat::testing::GameHeadless app;
  eng::log::Capture log;
};

TEST_F(WireTest, SubmissionsRankingAndHistoryOverTls) {
  for (int best : {120, 95}) {  // a lower later score still replaces the record
    // Timestamps have whole seconds: let the second one be later.
    for (std::time_t t0 = std::time(nullptr); best == 95 && std::time(nullptr) == t0;)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Submit(best);
    Settle();
    ASSERT_EQ(Line(), "启禀主公，排行榜恭喜提交成功") << best;
  }
  // Another player above, and one level with the player.
  std::string me = LoginIdentity::userId, nick = LoginIdentity::userNickName;
  for (auto [id, score] : {std::pair{"rival-a", 500}, std::pair{"rival-b", 95}}) {
    LoginIdentity::userId = id;
    LoginIdentity::userNickName = id;
    Submit(score);
    Settle();
    ASSERT_EQ(Line(), "启禀主公，排行榜恭喜提交成功");
  }
  LoginIdentity::userId = me;
  LoginIdentity::userNickName = nick;

  ASSERT_TRUE(app.Load("RankingListScene"));
  Settle();
  auto* map = app.Find("RankingListMap")->GetComponent<RankingListMap>();
  std::vector<std::string> nicknames;
  for (auto& row : map->numberList) nicknames.push_back(Cell(row, child::kRankNickname));
  EXPECT_EQ(nicknames[0], "rival-a");
  EXPECT_EQ(Cell(map->numberMine, child::kRankNickname), nick) << "the quote and backslash are stored as they are";
  EXPECT_EQ(Cell(map->numberMine, child::kRankScore), "95");
  // Only rival-a scores above 95 (other tests' players may too).
  int above = 0;
  for (auto& row : map->numberList)
    if (Cell(row, child::kRankScore) != "-" && Cell(row, child::kRankScore) != "?" && std::stoi(Cell(row, child::kRankScore)) > 95) ++above;
  EXPECT_EQ(Cell(map->numberMine, child::kRankOrder), std::to_string(above + 1));
  int mine = 0;
  for (auto& row : map->numberList) mine += Cell(row, child::kRankNickname) == nick;
  EXPECT_EQ(mine, 1) << "exactly one ranking record of the player";

  ASSERT_TRUE(app.Load("RankingHistoryScene"));
  Settle();
  auto* hist = app.Find("RankingHistoryMap")->GetComponent<RankingHistoryMap>();
  EXPECT_EQ(Cell(hist->numberList[0], child::kRankScore), "95") << "latest first";
  EXPECT_EQ(Cell(hist->numberList[1], child::kRankScore), "120");
  EXPECT_FALSE(log.Contains(cloud_->secret()));
  EXPECT_FALSE(log.Contains(LoginIdentity::token.empty() ? "no-token" : LoginIdentity::token));
}

// The records of `userid` in the ranking, straight from the service.
std::vector<std::string> RankingRecordsOf(const std::string& userid) {
  auto r = online::Query(online::OwnRecordsCommand(userid));
  EXPECT_TRUE(IsOk(r.errmsg));
  return r.data;
}

// One player on two devices submits at the same moment: two processes of
// their own (own token, own connection) released together. However the
// exchanges interleave, the player keeps one or two ranking records, never
// none; the next look at the ranking leaves one, the newest.
TEST_F(WireTest, TwoDevicesSubmittingAtOnceNeverLeaveThePlayerWithoutARecord) {
  constexpr int kRounds = 20;
  int two = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string user = LoginIdentity::userId + "-r" + std::to_string(round);
    // A record from before, which both devices see and remove.
    online::Submit({"旧设备", 20, user, "2024-01-01 00:00:00"});
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
      kids[k] = fork();
      if (kids[k] == 0) {
        close(go[1]);
        char c;
        (void)!read(go[0], &c, 1);  // released when the parent closes its end
        usleep(useconds_t((round * 7 + k * 3) % 5) * 1000);  // 0 to 4 ms apart
        platform::HttpSettings hs;
        hs.caFile = cloud_->cert().string();
        platform::SetHttp(platform::MakeCurlTransport(hs));
        LoginIdentity::token.clear();
        try {
          online::Submit({k == 0 ? "手机" : "平板", 100 + k, user, "2024-02-0" + std::to_string(k + 1) + " 00:00:00"});
        } catch (...) {
          _exit(1);
        }
        _exit(0);
      }
    }
    close(go[0]);
    close(go[1]);
    for (pid_t kid : kids) {
      int status = 0;
      waitpid(kid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a device's submission failed";
    }
    const auto left = RankingRecordsOf(user);
    ASSERT_GE(left.size(), 1u) << "both new records were removed";
    EXPECT_LE(left.size(), 2u);
    for (const auto& text : left) EXPECT_NE(HttpUtils::RankingListDo::Parse(text).nickname, "旧设备");
    if (left.size() == 2) {
      ++two;
      // The ranking screen shows the newest and removes the other, by _id.
      LoginIdentity::userId = user;
      ASSERT_TRUE(app.Load("RankingListScene"));
      Settle();
      auto* map = app.Find("RankingListMap")->GetComponent<RankingListMap>();
      EXPECT_EQ(Cell(map->numberMine, child::kRankScore), "101");
      EXPECT_EQ(RankingRecordsOf(user).size(), 1u);
    }
  }
  std::printf("two devices at once: %d of %d rounds left two records (then repaired), none left zero\n", two,
              kRounds);
}

// A TLS server with the stand-in's certificate that misbehaves in one way.
class FaultServer {
 public:
  using Route = std::function<void(const httplib::Request&, httplib::Response&)>;
  FaultServer(const fs::path& cert, const fs::path& key, Route route)
      : server_(cert.c_str(), key.c_str()) {
    server_.set_keep_alive_max_count(1);  // so that stop() need not wait out an idle connection
    server_.Get(".*", route);
    server_.Post(".*", route);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~FaultServer() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
};

int FreePort() {
  httplib::Server s;
  return s.bind_to_any_port("127.0.0.1");  // closed again when s goes
}

// Passes `req` on to the stand-in at `target` and its answer back.
void Forward(const std::string& target, const fs::path& cert, const httplib::Request& req, httplib::Response& res) {
  httplib::SSLClient up(target.substr(8, target.rfind(':') - 8), std::stoi(target.substr(target.rfind(':') + 1)));
  up.set_ca_cert_path(cert.c_str());
  std::string pathAndQuery = req.target;
  auto r = req.method == "GET" ? up.Get(pathAndQuery) : up.Post(pathAndQuery, req.body, "application/json");
  if (!r) {
    res.status = 504;
    return;
  }
  res.status = r->status;
  res.set_content(r->body, "application/json");
}

TEST_F(WireTest, AHalfDoneSubmissionIsRepairedAtTheNextExchange) {
  // A stand-in that passes everything through but drops the connection on
  // the first removal: the new record is in, the older one stays.
  const std::string target = cloud_->url();
  std::atomic<int> removals{0};
  FaultServer relay(cloud_->cert(), cloud_->key(), [&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/tcb/databasedelete" && removals++ == 0) {
      res.status = 502;
      return;
    }
    Forward(target, cloud_->cert(), req, res);
  });
  const std::string me = LoginIdentity::userId;
  Submit(60);
  Settle();
  ASSERT_EQ(Line(), "启禀主公，排行榜恭喜提交成功");
  Use(relay.url(), cloud_->secret(), 10000);
  Submit(70);
  Settle();
  EXPECT_EQ(Line(), "启禀主公，排行榜提交貌似出错了");
  Use(cloud_->url(), cloud_->secret(), 10000);
  ASSERT_EQ(RankingRecordsOf(me).size(), 2u) << "the half-done submission left both";
  // The game remembers; its next exchange that succeeds removes the older.
  Use(relay.url(), cloud_->secret(), 10000);
  ASSERT_TRUE(app.Load("RankingHistoryScene"));
  Settle();
  Use(cloud_->url(), cloud_->secret(), 10000);
  const auto left = RankingRecordsOf(me);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(HttpUtils::RankingListDo::Parse(left[0]).score, 70);
}

TEST_F(WireTest, EveryKindOfFailureGivesTheFailureTextsAndTheFramesGoOn) {
  using Route = FaultServer::Route;
  struct Case {
    const char* name;
    Route route;          // null: nothing listens
    bool untrustedCert;   // served with the other stand-in's certificate
  } cases[] = {
      {"nothing listens", nullptr, false},
      {"wrong certificate", [](auto&, auto& res) { res.set_content(R"({"errmsg":"ok"})", "application/json"); }, true},
      {"HTTP 500", [](auto&, auto& res) { res.status = 500; res.set_content("{}", "application/json"); }, false},
      {"not JSON", [](auto&, auto& res) { res.set_content("<html>bad gateway</html>", "text/html"); }, false},
      {"truncated",
       [](auto&, auto& res) {
         res.set_content_provider(200, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
           sink.write("{\"access_tok", 12);
           return false;  // hang up before the promised length
         });
       },
       false},
      {"never answers", [](auto&, auto& res) {
         std::this_thread::sleep_for(std::chrono::milliseconds(2500));
         res.set_content("{}", "application/json");
       }, false},
      {"token refused",
       [](const httplib::Request& req, httplib::Response& res) {
         res.set_content(req.path == "/cgi-bin/token" ? R"({"errcode":40125,"errmsg":"invalid appsecret"})"
                                                      : R"({"errcode":41001,"errmsg":"access_token missing"})",
                         "application/json");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FaultServer> server;
    std::string host;
    if (c.route) {
      server = std::make_unique<FaultServer>(c.untrustedCert ? other_->cert() : cloud_->cert(),
                                             c.untrustedCert ? other_->key() : cloud_->key(), c.route);
      host = server->url();
    } else {
      host = "https://127.0.0.1:" + std::to_string(FreePort());
    }
    Use(host, "0123456789abcdef0123456789abcdef", 1000);
    log.Clear();

    Submit(120);
    int frames = Settle();
    EXPECT_EQ(Line(), "启禀主公，排行榜提交貌似出错了");
    EXPECT_TRUE(GameController::Get()->recordRankingListButton->gameObject()->activeSelf());
    EXPECT_GE(frames, 2) << "answers come in later frames";

    ASSERT_TRUE(app.Load("RankingListScene"));
    Settle();
    if (std::string(c.name) != "token refused") { EXPECT_TRUE(log.Contains("查询排行榜出错了")); }
    auto* map = app.Find("RankingListMap")->GetComponent<RankingListMap>();
    if (std::string(c.name) == "token refused") { EXPECT_EQ(Cell(map->numberList[0], child::kRankNickname), "-"); }
    // The screen says so, whatever the fault, with 重试 one touch away.
    EXPECT_TRUE(app.Visible("Canvas/StatusPanel"));
    EXPECT_EQ(app.Text("Canvas/StatusPanel/StatusText"), online::kRankingUnreachable);
    EXPECT_TRUE(app.Visible("Canvas/StatusPanel/BTN_Retry"));

    ASSERT_TRUE(app.Load("RankingHistoryScene"));
    Settle();
    if (std::string(c.name) != "token refused") { EXPECT_TRUE(log.Contains("查询上榜历史出错了")); }
    EXPECT_EQ(app.Text("Canvas/StatusPanel/StatusText"), online::kHistoryUnreachable);
    EXPECT_FALSE(log.Contains("0123456789abcdef0123456789abcdef")) << "the secret never reaches the log";
  }
}

TEST_F(WireTest, RepliesPastTheBoundEndTheExchangeAtOnceHoweverFramed) {
  constexpr size_t kBound = platform::kMaxReplyBytes;
  std::atomic<size_t> streamed{0};
  FaultServer server(cloud_->cert(), cloud_->key(), [&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/fits") return res.set_content(std::string(kBound, 'x'), "text/plain");
    if (req.path == "/length") return res.set_content(std::string(kBound + 1, 'x'), "text/plain");
    // Chunked and endless (a gibibyte at most): only the client can stop it.
    const bool honest = req.path == "/chunked-small";
    res.set_chunked_content_provider("text/plain", [&, honest](size_t, httplib::DataSink& sink) {
      const std::string piece(honest ? 1000 : 64 * 1024, 'y');
      if (honest && streamed >= 10 * 1000) {
        sink.done();
        return true;
      }
      if (streamed > (size_t(1) << 30) || !sink.write(piece.data(), piece.size())) return false;
      streamed += piece.size();
      return true;
    });
  });
  platform::HttpSettings settings;
  settings.caFile = cloud_->cert().string();
  settings.totalTimeoutMs = 20000;
  auto http = platform::MakeCurlTransport(settings);
  struct Case {
    const char* path;
    bool fails;
  } cases[] = {{"/fits", false}, {"/chunked-small", false}, {"/length", true}, {"/chunked-endless", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    streamed = 0;
    platform::HttpRequest req{"GET", server.url() + c.path, "", ""};
    if (!c.fails) {
      auto res = http->Send(req);
      EXPECT_EQ(res.status, 200);
      EXPECT_LE(res.body.size(), kBound);
      continue;
    }
    try {
      http->Send(req);
      ADD_FAILURE() << "a reply past the bound was taken";
    } catch (const platform::HttpFailure& e) {
      EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
    }
    // The sender was cut off near the bound, not after its gibibyte
    // (what sits in the socket buffers on both ends comes on top).
    EXPECT_LT(streamed.load(), 32 * kBound) << streamed.load();
  }
  // The same transport goes on with the next exchange.
  EXPECT_EQ(http->Send({"GET", server.url() + "/fits", "", ""}).body.size(), kBound);
}

TEST_F(WireTest, AHangingExchangeNeverHoldsTheFrameLoop) {
  std::atomic<bool> release{false};
  FaultServer slow(cloud_->cert(), cloud_->key(), [&](auto&, auto& res) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    res.set_content(R"({"errcode":40013,"errmsg":"invalid appid"})", "application/json");
  });
  Use(slow.url(), "x", 10000);
  ASSERT_TRUE(app.Load("RankingListScene"));
  // While the worker waits on the network, frames keep coming.
  long before = app.engine().frameCount();
  for (int i = 0; i < 60; ++i) app.Step();
  EXPECT_EQ(app.engine().frameCount() - before, 60);
  EXPECT_GT(online::Cloud().Pending(), 0) << "the exchange is still out";
  release = true;
  Settle();
  EXPECT_EQ(online::Cloud().Pending(), 0);
}

// 每日一局 over TLS: the day's records of the player, of rivals and of
// another day, by the same rule as the endless ranking.
class DailyWireTest : public WireTest {
 protected:
  static constexpr int64_t kMorning = 1798164000;  // 2026-12-25 10:00 in China
  void SetUp() override {
    WireTest::SetUp();
    records::SetDailyClock([] { return kMorning; });
  }
  void TearDown() override {
    records::SetDailyClock(nullptr);
    WireTest::TearDown();
  }

  // The day's ranked game from the screen: a few moves, then left.
  void PlayRanked(int moves) {
    ASSERT_TRUE(app.Load(scene::kDaily));
    Settle();
    ASSERT_TRUE(app.Tap("Canvas/AttemptPanel/BTN_StartDaily"));
    app.Step(2);
    GameController* gc = GameController::Get();
    ASSERT_NE(gc, nullptr);
    for (int i = 0; i < moves; ++i) ASSERT_TRUE(gc->Play(solver::LegalMoves(gc->Record().board).front()));
    ASSERT_TRUE(app.Load(scene::kMainPage));
    Settle();
  }

  static std::vector<online::DailyEntry> DayOf(const std::string& userid, const std::string& day) {
    auto r = online::Query(online::DailyOwnCommand(userid, day));
    EXPECT_TRUE(IsOk(r.errmsg));
    std::vector<online::DailyEntry> out;
    for (auto& t : r.data) out.push_back(online::ParseDailyEntry(t));
    return out;
  }
};

TEST_F(DailyWireTest, TheDaysTopTenAndThePlayersPlace) {
  const std::string me = LoginIdentity::userId, day = "2026-12-25";
  online::SubmitDaily({"我昨天", me, "2026-12-24", 20, 5, "2026-12-24 12:00:00"});
  PlayRanked(4);  // 28 left at 10:00:00
  auto mine = DayOf(me, day);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].left, 28);
  EXPECT_EQ(mine[0].time, day + " 10:00:00");
  EXPECT_EQ(mine[0].nickname, LoginIdentity::userNickName) << "the quote and backslash are stored as they are";
  // Rivals around the player: fewer left; level on pieces with a higher
  // score; level on both, earlier and later; and a better one of another day.
  const int score = mine[0].score;
  for (const online::DailyEntry& e : std::vector<online::DailyEntry>{
           {"少一子", me + "-a", day, 27, 0, day + " 09:00:00"},
           {"同子高分", me + "-b", day, 28, score + 5, day + " 11:00:00"},
           {"同分更早", me + "-c", day, 28, score, day + " 09:59:59"},
           {"同分更晚", me + "-d", day, 28, score, day + " 10:00:01"},
           {"昨日", me + "-e", "2026-12-24", 1, 99, "2026-12-24 10:00:00"}})
    online::SubmitDaily(e);
  EXPECT_EQ(DayOf(me, "2026-12-24").size(), 1u) << "another day's record stays";

  ASSERT_TRUE(app.Load(scene::kDaily));
  Settle();
  auto* map = app.Find("DailyMap")->GetComponent<DailyMap>();
  std::vector<std::string> names;
  for (auto& row : map->numberList) names.push_back(Cell(row, child::kRankNickname));
  const std::vector<std::string> want = {"少一子", "同子高分", "同分更早", LoginIdentity::userNickName, "同分更晚", "-"};
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6), want);
  EXPECT_EQ(Cell(map->numberMine, child::kRankOrder), "4");
  EXPECT_EQ(Cell(map->numberMine, child::kRankScore), "剩28子");
  EXPECT_FALSE(app.Visible("Canvas/StatusPanel"));

  // A later submission of the same day replaces the player's record.
  online::SubmitDaily({"再来", me, day, 26, 3, day + " 12:00:00"});
  mine = DayOf(me, day);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].left, 26);
  EXPECT_FALSE(log.Contains(cloud_->secret()));
}

TEST_F(DailyWireTest, AnErrorReplyInTheMiddleLeavesTheOldRecordAndTheResultGoesLater) {
  const std::string me = LoginIdentity::userId, day = "2026-12-25";
  online::SubmitDaily({"旧", me, day, 30, 0, day + " 08:00:00"});
  const std::string target = cloud_->url();
  std::atomic<int> adds{0};
  std::atomic<bool> refuse{true};
  FaultServer relay(cloud_->cert(), cloud_->key(), [&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/tcb/databaseadd" && refuse) {
      ++adds;
      res.set_content(R"({"errcode":-501002,"errmsg":"database request timeout"})", "application/json");
      return;
    }
    Forward(target, cloud_->cert(), req, res);
  });
  Use(relay.url(), cloud_->secret(), 10000);
  PlayRanked(3);
  EXPECT_EQ(adds.load(), 1);
  auto mine = DayOf(me, day);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].left, 30) << "the old record stays";
  EXPECT_FALSE(app.prefs().GetText(prefkey::kDailyUnsent).empty());

  refuse = false;
  ASSERT_TRUE(app.Load(scene::kDaily));
  Settle();
  EXPECT_EQ(app.Text("Canvas/SubmitText"), "今日成绩已提交");
  mine = DayOf(me, day);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].left, 29);
  EXPECT_TRUE(app.prefs().GetText(prefkey::kDailyUnsent).empty());
  auto* map = app.Find("DailyMap")->GetComponent<DailyMap>();
  EXPECT_EQ(Cell(map->numberMine, child::kRankScore), "剩29子");
}

}  // namespace
}  // namespace zorvat::testing
#endif
