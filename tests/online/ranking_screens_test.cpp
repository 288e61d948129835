/*
 * Tests the ranking list and the ranking history screens from the query text they send to the
 * label text they show. Serve passes each database command to a small fake that answers only the
 * exact wording it knows, so a changed command turns up as missing rows. Opening a screen or
 * turning a page merely queues a load, which is why tests look at the waiting state first, then
 * call Pump and look at the result. Several tests put a failing handler in front of the fake to
 * break one chosen exchange. Commands lists what was sent without probes and token requests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/game_app.h"
#include "online/cloud_fixture.h"
#include "online/ranking_history_map.h"
#include "online/ranking_list_map.h"
#include "online/ranking_rows.h"
#include "scenes/scenes.h"
#include "contract/scene_names.h"
#include "contract/child_paths.h"

namespace zorvat::testing {
namespace {

using nlohmann::json;

const std::string kPage0 = R"(db.collection("zorvat_ranking_list").limit(10).skip(0).orderBy('score', 'desc').get())";
// The skip is the number of records before the page: page 2 skips 10 and page 5 skips 40.
std::string PageCmd(int skip) {
  return "db.collection(\"zorvat_ranking_list\").limit(10).skip(" + std::to_string(skip) +
         ").orderBy('score', 'desc').get()";
}
// The caller passes the literal with its quotes and escapes, so that a test states exactly how an
// id must be written into the command.
std::string OwnCmd(const std::string& literal) {
  return "db.collection(\"zorvat_ranking_list\").where({userid:" + literal + "}).get()";
}
// Counts strictly higher scores. The rank is that count plus one, which gives players with equal
// scores the same rank.
std::string CountCmd(int s) {
  return "db.collection(\"zorvat_ranking_list\").where({score:_.gt(" + std::to_string(s) + ")}).count()";
}
std::string HistoryCmd(const std::string& literal) {
  return "db.collection(\"zorvat_rank_history\").where({userid:" + literal +
         "}).limit(12).orderBy('time', 'desc').get()";
}

// The `head` + part + `tail` of `s`: the part, when it is one of `kind`
// (digits, an optional minus and digits, or a double-quoted string).
enum class Part { Digits, Integer, Quoted };
// Returns the part as it stands in the command, a quoted one still with its quotes, or nullopt
// when anything differs.
std::optional<std::string> Between(const std::string& s, std::string_view head, std::string_view tail, Part kind) {
  // A length equal to head plus tail is refused as well. The two can then not overlap, and the
  // part has at least one character, which part[0] further down needs.
  if (s.size() <= head.size() + tail.size() || !s.starts_with(head) || !s.ends_with(tail)) return std::nullopt;
  std::string part = s.substr(head.size(), s.size() - head.size() - tail.size());
  if (kind == Part::Quoted) {
    // A lone quote would be both front and back, hence the check for two characters. Escapes are
    // not looked at here; the caller's json::parse reads them.
    if (part.size() < 2 || part.front() != '"' || part.back() != '"') return std::nullopt;
    return part;
  }
  // Steps over a leading minus for Integer only. "-5" passes as Integer and fails as Digits, and
  // "-" alone fails because nothing follows the sign.
  const size_t from = kind == Part::Integer && part[0] == '-' ? 1 : 0;
  if (part.size() == from || part.find_first_not_of("0123456789", from) != std::string::npos) return std::nullopt;
  return part;
}

// A database that understands exactly the commands of the two screens;
// anything else gets an error reply, so a wrong command shows as "-" rows.
struct FakeDb {
  std::vector<json> ranking, history;

  platform::HttpResponse operator()(const Sent& s) const {
    const std::string& c = s.command;
    const bool query = s.op == "databasequery";
    std::optional<std::string> m;
    // Each condition stores its match in m, so the branch works with the part that this very
    // command carried.
    if (query && (m = Between(c, R"(db.collection("zorvat_ranking_list").limit(10).skip()",
                              R"().orderBy('score', 'desc').get())", Part::Digits))) {
      // Sorts a copy, so the store keeps its order. The stable sort leaves equal scores in stored
      // order, which fixes their places across pages.
      auto sorted = ranking;
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const json& a, const json& b) { return a["score"].get<int>() > b["score"].get<int>(); });
      size_t skip = std::stoul(*m);
      std::vector<json> out;
      // A skip past the end gives no rows and no error: skipping 20 of 12 records answers with an
      // empty page.
      for (size_t i = skip; i < sorted.size() && out.size() < 10; ++i) out.push_back(sorted[i]);
      // The total is that of the whole collection and not of the page.
      return Rows(out, int(sorted.size()));
    }
    if (query && (m = Between(c, R"(db.collection("zorvat_ranking_list").where({userid:)", R"(}).get())",
                              Part::Quoted))) {
      std::string id = json::parse(*m).get<std::string>();
      // No limit and no order, as the command asks for neither: two records of one player both
      // come back, in stored order.
      std::vector<json> out;
      for (auto& r : ranking)
        if (r["userid"] == id) out.push_back(r);
      return Rows(out);
    }
    if (s.op == "databasecount" && (m = Between(c, R"(db.collection("zorvat_ranking_list").where({score:_.gt()",
                                                 R"()}).count())", Part::Integer))) {
      int above = 0, s0 = std::stoi(*m);
      // Each comparison adds 0 or 1. Equal scores add nothing, so a player is not counted above
      // themselves.
      for (auto& r : ranking) above += r["score"].get<int>() > s0;
      return Ok({{"count", above}});
    }
    if (query && (m = Between(c, R"(db.collection("zorvat_rank_history").where({userid:)",
                              R"(}).limit(12).orderBy('time', 'desc').get())", Part::Quoted))) {
      std::string id = json::parse(*m).get<std::string>();
      std::vector<json> out;
      for (auto& r : history)
        if (r["userid"] == id) out.push_back(r);
      // Newest first. The times are fixed-width text, so the greater string is the later time.
      std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
        return a["time"].get<std::string>() > b["time"].get<std::string>();
      });
      if (out.size() > 12) out.resize(12);
      return Rows(out);
    }
    return Reply(R"({"errcode":-502003,"errmsg":"unknown command"})");
  }
};

// n players p1..pn with scores 100, 99, ... (p1 best).
std::vector<json> Players(int n) {
  std::vector<json> out;
  // The score is 101 - i, so p11 has 90 and p41 has 60. The day is padded to two digits but runs
  // past 31 for larger n; the screens only have to show the text as it came.
  for (int i = 1; i <= n; ++i)
    out.push_back(Record("p" + std::to_string(i), "玩家" + std::to_string(i), 101 - i,
                         "2024-05-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " 10:00:00"));
  return out;
}

// One row as the player reads it. The stream operator lets a failed comparison print the four
// cells instead of raw bytes.
struct RowText {
  std::string order, nickname, score, time;
  friend bool operator==(const RowText&, const RowText&) = default;
  friend std::ostream& operator<<(std::ostream& o, const RowText& r) {
    return o << "{" << r.order << "|" << r.nickname << "|" << r.score << "|" << r.time << "}";
  }
};

RowText Read(eng::GameObject* row) {
  auto t = [row](const char* c) {
    eng::Label* l = online::RowLabel(row, c);
    return l ? l->text : std::string("<none>");
  };
  return {t(child::kRankOrder), t(child::kRankNickname), t(child::kRankScore), t(child::kRankTime)};
}

// Whether `want` appears in `lines` in this order (other lines between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  // k is the next wanted line. It moves on only at a match, so the wanted lines must come in this
  // order, and a line wanted twice must also be logged twice.
  size_t k = 0;
  for (const auto& l : lines)
    if (k < want.size() && l == want[k]) ++k;
  return k == want.size();
}

class RankingScreensTest : public CloudTest {
 protected:
  RankingScreensTest() {
    auto& e = app.engine();
    e.RegisterScene(zorvat::scene::kRankingList, scenes::BuildRankingListScene);
    e.RegisterScene(zorvat::scene::kRankingHistory, scenes::BuildRankingHistoryScene);
    e.RegisterScene(zorvat::scene::kMainPage, [](eng::GameObject& r) { r.CreateChild("Menu"); });
  }

  void ServeDb() {
    // The fake is reached through `this` at every request, so a test may change db.ranking or
    // db.history after calling this.
    Serve([this](const Sent& s) { return db(s); });
  }

  RankingListMap* OpenList() {
    EXPECT_TRUE(app.Load("RankingListScene"));
    auto* o = app.Find("RankingListMap");
    list = o ? o->GetComponent<RankingListMap>() : nullptr;
    EXPECT_NE(list, nullptr);
    return list;
  }
  RankingHistoryMap* OpenHistory() {
    EXPECT_TRUE(app.Load("RankingHistoryScene"));
    auto* o = app.Find("RankingHistoryMap");
    history = o ? o->GetComponent<RankingHistoryMap>() : nullptr;
    EXPECT_NE(history, nullptr);
    return history;
  }

  // i counts from 0 within the page shown, so Row(0) on page 3 is place 21.
  RowText Row(int i) const { return Read(list->numberList.at(i).get()); }
  RowText Mine() const { return Read(list->numberMine.get()); }
  RowText HistoryRow(int i) const { return Read(history->numberList.at(i).get()); }
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (auto& s : DbOps()) out.push_back(s.command);
    return out;
  }
  bool Interactable(const char* button) const {
    return app.Find(std::string("Canvas/") + button)->GetComponent<eng::Button>()->interactable;
  }

  FakeDb db;
  RankingListMap* list = nullptr;
  RankingHistoryMap* history = nullptr;
};

// The own row as the scene builds it. A load that fails before the player's record arrives must
// leave exactly these texts.
const RowText kSceneMine{"-", "暂未上榜", "-", "-"};

TEST_F(RankingScreensTest, StartLoadsThePageThenTheOwnRecordThenTheRankAndTiesShareARank) {
  // Two players tie above u1; the list orders them by position, the rank by score.
  db.ranking = {Record("a", "甲", 60, "2024-05-01 10:00:00"), Record("u1", "玩家一", 50, "2024-05-03 09:00:00"),
                Record("b", "乙", 60, "2024-05-02 10:00:00"), Record("c", "丙", 10, "2024-05-04 10:00:00")};
  ServeDb();
  OpenList();
  // Away: the rows say so, the own row keeps its scene texts, frames go on.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Row(i).nickname, online::kLoadingText) << i;
  EXPECT_EQ(Mine(), kSceneMine);
  app.Step(5);
  // Even the token request waits: the frames only queue the work, and the manual queue runs it
  // when Pump says so.
  EXPECT_TRUE(http->sent().empty()) << "nothing is sent from the frame loop";
  Pump();

  // The order is fixed by need: the count asks for scores above 50, a number known only once the
  // own record is there.
  EXPECT_EQ(Commands(), (std::vector<std::string>{kPage0, OwnCmd("\"u1\""), CountCmd(50)}));
  EXPECT_EQ(Row(0), (RowText{"1", "甲", "60", "2024-05-01 10:00:00"}));
  EXPECT_EQ(Row(1), (RowText{"2", "乙", "60", "2024-05-02 10:00:00"}));
  EXPECT_EQ(Row(2), (RowText{"3", "玩家一", "50", "2024-05-03 09:00:00"}));
  EXPECT_EQ(Row(3), (RowText{"4", "丙", "10", "2024-05-04 10:00:00"}));
  for (int i = 4; i < 10; ++i) EXPECT_EQ(Row(i), (RowText{std::to_string(i + 1), "-", "-", "-"})) << i;
  // Two scores lie above 50, so the rank is 2 + 1. By the same count 甲 and 乙 would both be first,
  // although their rows say 1 and 2.
  EXPECT_EQ(Mine(), (RowText{"3", "玩家一", "50", "2024-05-03 09:00:00"}));

  // The log: user id, the page's reply text, errcode, errmsg, then the own reply text.
  auto sent = http->sent();
  // Asks the fake the same question again to get the reply text word for word, since the log is
  // expected to hold that text unchanged.
  auto replyOf = [&](const std::string& cmd) { return db(Sent{{}, "databasequery", "", cmd, ""}).body; };
  EXPECT_TRUE(InOrder(log.texts(), {"u1", replyOf(kPage0), "0", "ok", replyOf(OwnCmd("\"u1\""))}));
  EXPECT_FALSE(log.Contains("查询排行榜出错了"));
}

TEST_F(RankingScreensTest, TheTopThreePlacesWearMedalsOnlyOnTheFirstPage) {
  db.ranking = Players(15);
  ServeDb();
  OpenList();
  Pump();
  auto medal = [&](int i) { return list->numberList[i]->Find("Medal")->activeSelf(); };
  // Rows 0 to 2 are places 1 to 3. On the next page the same row objects hold places 11 to 13, so
  // their medals must be switched off again.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(medal(i), i < 3) << i;
  list->NextPage();
  Pump();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(medal(i)) << i;
}

TEST_F(RankingScreensTest, PagingStaysWithinOneToFiveAndSendsNothingAtTheEnds) {
  // 55 records would fill a sixth page, so the stop at page 5 comes from the screen's own limit
  // and not from a lack of records.
  db.ranking = Players(55);
  ServeDb();
  OpenList();
  Pump();
  http->Clear();
  EXPECT_FALSE(Interactable("BTN_PreviousPage"));
  EXPECT_TRUE(Interactable("BTN_NextPage"));

  struct Step {
    const char* action;  // "prev", "next", or a tap on a button
    int page;
    std::vector<std::string> sent;  // the page commands this step sends
  };
  // A press at either end has an empty list: the page must neither change nor be asked for again.
  // Calls and taps are mixed because a tap also passes through the button's enabled state, while a
  // call does not.
  const std::vector<Step> steps{
      {"prev", 1, {}},
      {"tap:BTN_PreviousPage", 1, {}},
      {"next", 2, {PageCmd(10)}},
      {"tap:BTN_NextPage", 3, {PageCmd(20)}},
      {"next", 4, {PageCmd(30)}},
      {"next", 5, {PageCmd(40)}},
      {"next", 5, {}},
      {"tap:BTN_NextPage", 5, {}},
      {"prev", 4, {PageCmd(30)}},
  };
  for (const Step& s : steps) {
    // An action other than "prev" and "next" starts with "tap:", and substr(4) leaves the button's
    // name.
    std::string a = s.action;
    if (a == "prev") list->PreviousPage();
    else if (a == "next") list->NextPage();
    else app.Tap("Canvas/" + a.substr(4));
    // The page number follows the answer and not the press, so the exchange has to finish before
    // page() is compared.
    Pump();
    EXPECT_EQ(list->page(), s.page) << a;
    EXPECT_EQ(Commands(), s.sent) << a << " to page " << s.page;
    EXPECT_EQ(app.Text("Canvas/PageText"), "第 " + std::to_string(s.page) + " 页");
    EXPECT_EQ(Interactable("BTN_PreviousPage"), s.page > 1);
    EXPECT_EQ(Interactable("BTN_NextPage"), s.page < 5);
    // The first place on a page is page * 10 - 9, for example 21 on page 3.
    if (!s.sent.empty()) { EXPECT_EQ(Row(0).order, std::to_string(s.page * 10 - 9)); }
    http->Clear();
  }
  // Page 5 shows records 41 to 50; paging never reloads the own row.
  list->NextPage();
  Pump();
  // The steps ended on page 4, so this is page 5. Its first record is p41 with 101 - 41 = 60
  // points.
  EXPECT_EQ(Row(0), (RowText{"41", "玩家41", "60", Players(41)[40]["time"].get<std::string>()}));
  EXPECT_EQ(Row(9).order, "50");
}

TEST_F(RankingScreensTest, RowsWithoutARecordShowDashUnderTheirPositionalNumber) {
  db.ranking = Players(12);
  ServeDb();
  OpenList();
  Pump();
  list->NextPage();
  Pump();
  // Of twelve records, page 2 holds the eleventh and twelfth; the eight rows below keep their
  // numbers 13 to 20 and show dashes.
  EXPECT_EQ(Row(0), (RowText{"11", "玩家11", "90", "2024-05-11 10:00:00"}));
  EXPECT_EQ(Row(1).order, "12");
  for (int i = 2; i < 10; ++i) EXPECT_EQ(Row(i), (RowText{std::to_string(11 + i), "-", "-", "-"})) << i;
  list->NextPage();  // page 3: beyond the records
  Pump();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Row(i), (RowText{std::to_string(21 + i), "-", "-", "-"})) << i;
}

TEST_F(RankingScreensTest, AnOwnRowWithoutARecordOrWithoutAnOkReplyKeepsItsSceneTexts) {
  struct Case {
    const char* name;
    bool hasRecord;
    bool ownOk, countOk;
    RowText mine;
    size_t ops;       // database operations made
    bool saysFailed;  // the screen says the ranking could not be had
  };
  // A missing record is a normal answer and not a failure. A refused exchange is one, and whatever
  // had already arrived stays on the screen: the record with its score, only without a rank.
  const std::vector<Case> cases{
      // Without a record there is no rank: nothing is counted.
      {"no record", false, true, true, {"-", "暂未上榜", "-", "-"}, 2, false},
      {"count refused", true, true, false, {"-", "玩家一", "97", "2024-05-09 10:00:00"}, 3, true},
      {"own query refused", true, false, true, kSceneMine, 2, true},
      {"neither", false, true, false, {"-", "暂未上榜", "-", "-"}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // DbOps is compared by number below, so the requests of the previous case must go first.
    http->Clear();
    db.ranking = Players(3);
    db.ranking.push_back(Record("z", "零分", 0, "2024-05-05 10:00:00"));
    if (c.hasRecord) db.ranking.push_back(Record("u1", "玩家一", 97, "2024-05-09 10:00:00"));
    // The handler refers to the case of this turn of the loop. It is replaced at the next turn,
    // and Pump has finished this turn's exchanges by then.
    Serve([&](const Sent& s) {
      // The refusal carries a count all the same. The rank must stay "-", so a count may be used
      // only after the reply has been found to be a success.
      if (!c.countOk && s.op == "databasecount") return Reply(R"({"errcode":-1,"errmsg":"OK","count":3})");
      if (!c.ownOk && s.command.find("where({userid") != std::string::npos) {
        auto r = nlohmann::json::parse(db(s).body);
        // errcode stays 0 and only the case of the errmsg differs, so a success needs both the 0
        // and exactly "ok".
        r["errmsg"] = "OK";  // the record is there, but the reply is not a success
        return Reply(r.dump());
      }
      return db(s);
    });
    OpenList();
    Pump();
    EXPECT_EQ(Mine(), c.mine);
    ASSERT_EQ(DbOps().size(), c.ops);
    // The third operation is the count, made with the score 97 of the record that had just been
    // read.
    if (c.ops == 3) { EXPECT_EQ(DbOps()[2].command, CountCmd(97)); }
    EXPECT_EQ(list->status.shown(), c.saysFailed);
    EXPECT_FALSE(log.Contains("查询排行榜出错了"));
  }
}

TEST_F(RankingScreensTest, AFailureAtStartIsLoggedOnceAndSkipsTheRest) {
  db.ranking = Players(4);
  db.ranking.push_back(Record("u1", "玩家一", 98, "2024-05-09 10:00:00"));
  const RowText firstRow{"1", "玩家1", "100", "2024-05-01 10:00:00"};
  const RowText sceneRow{"1", "-", "-", "-"};
  struct Case {
    const char* name;
    const char* failing;  // the op that fails
    platform::HttpResponse reply;
    bool transportDown;
    size_t sent;  // database operations made
    RowText row0, mine;
  };
  // The number of operations shows where the chain broke: 1 when the page fails, 2 for the own
  // record, 3 for the count. What earlier steps delivered stays visible, and the steps after the
  // failure are not tried.
  const std::vector<Case> cases{
      {"page: HTTP 500", "page", Reply("oops", 500), false, 1, sceneRow, kSceneMine},
      {"page: not JSON", "page", Reply("<html>"), false, 1, sceneRow, kSceneMine},
      {"page: no connection", "page", {}, true, 1, sceneRow, kSceneMine},
      {"page: a record that is not JSON", "page", Ok({{"data", {"{", "{}"}}}), false, 1, {"1", "-", "-", "-"},
       kSceneMine},
      {"own: truncated", "own", Reply(R"({"errcode":0,"errmsg":"ok","data":[)"), false, 2, firstRow, kSceneMine},
      {"count: HTTP 502", "count", Reply("", 502), false, 3, firstRow, {"-", "玩家一", "98", "2024-05-09 10:00:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http->Clear();
    log.Clear();
    Serve([&](const Sent& s) {
      // The count is recognised by its operation first, because its command contains "where" too
      // and would otherwise pass for the own query.
      std::string which = s.op == "databasecount" ? "count" : s.command.find("where") != std::string::npos ? "own" : "page";
      if (which == c.failing) {
        // Stands for a transport that got no reply at all, unlike the cases that answer with a bad
        // status or bad text.
        if (c.transportDown) throw platform::HttpFailure("connection refused");
        return c.reply;
      }
      return db(s);
    });
    OpenList();
    Pump();
    EXPECT_EQ(DbOps().size(), c.sent);
    EXPECT_EQ(Row(0), c.row0);
    EXPECT_EQ(Row(1).nickname, c.row0.nickname == "-" ? "-" : "玩家2") << "no row is left saying 加载中…";
    EXPECT_EQ(Mine(), c.mine);
    auto lines = log.texts();
    // Exactly one: the failure ends the whole start, so the steps it skipped must not add lines of
    // their own.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "查询排行榜出错了"), 1);
    // On the screen too, with 重试.
    EXPECT_TRUE(app.Visible("Canvas/StatusPanel"));
    EXPECT_EQ(app.Text("Canvas/StatusPanel/StatusText"), online::kRankingUnreachable);
    EXPECT_TRUE(app.Visible("Canvas/StatusPanel/BTN_Retry"));
  }
}

TEST_F(RankingScreensTest, APageReplyThatIsNotOkShowsResetRowsAndTheOwnRowStillLoads) {
  db.ranking = {Record("u1", "玩家一", 40, "2024-05-09 10:00:00")};
  Serve([&](const Sent& s) {
    // The prefix without the skip catches every page. The refusal brings a record along, and none
    // of its fields may reach the rows.
    if (s.command.rfind("db.collection(\"zorvat_ranking_list\").limit(10)", 0) == 0)
      return Reply(R"({"errcode":-1,"errmsg":"busy","data":["{\"nickname\":\"x\",\"score\":1}"]})");
    return db(s);
  });
  OpenList();
  Pump();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Row(i), (RowText{std::to_string(i + 1), "-", "-", "-"})) << i;
  // Nobody is above 40, so the rank is 0 + 1. An answered refusal of the page does not stop the
  // own record from loading, while a page that fails outright does.
  EXPECT_EQ(Mine(), (RowText{"1", "玩家一", "40", "2024-05-09 10:00:00"}));
  EXPECT_TRUE(InOrder(log.texts(), {"-1", "busy"}));
  EXPECT_FALSE(log.Contains("查询排行榜出错了"));
  EXPECT_EQ(app.Text("Canvas/StatusPanel/StatusText"), online::kRankingUnreachable);
}

TEST_F(RankingScreensTest, AFailedPageChangeIsLoggedAndIgnored) {
  db.ranking = Players(25);
  // Read by the handler at every request, so the service can go down and come back without a new
  // handler.
  bool down = false;
  Serve([&](const Sent& s) {
    if (down) throw platform::HttpFailure("timed out");
    return db(s);
  });
  OpenList();
  Pump();
  // Both rows are remembered as shown, to prove later that the failed change put back the old
  // texts and not empty rows.
  const RowText first = Row(0);
  const RowText mine = Mine();
  down = true;
  list->NextPage();
  // The rows turn to the loading text at the press, so a failure has to restore them actively.
  EXPECT_EQ(Row(0).nickname, online::kLoadingText);
  Pump();
  // No rows came: the page, its label and its rows stay; the screen says so.
  EXPECT_EQ(list->page(), 1);
  EXPECT_EQ(app.Text("Canvas/PageText"), "第 1 页");
  EXPECT_FALSE(Interactable("BTN_PreviousPage"));
  EXPECT_EQ(Row(0), first);
  EXPECT_EQ(Mine(), mine);
  EXPECT_EQ(app.Text("Canvas/StatusPanel/StatusText"), online::kPageUnreachable);
  auto lines = log.texts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "查询排行榜出错了"), 0) << "not the screen's start failure";
  // Only the start of the line is compared; the words after it may differ.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("翻页查询排行榜出错了", 0) == 0; }));
  // A refusal inside a normal reply is no page either.
  down = false;
  Serve([&](const Sent& s) {
    if (s.command == PageCmd(10)) return Reply(R"({"errcode":-501001,"errmsg":"system error"})");
    return db(s);
  });
  list->NextPage();
  Pump();
  EXPECT_EQ(list->page(), 1);
  EXPECT_EQ(Row(0), first);
  // The next 下一页 goes to page 2, not 3.
  ServeDb();
  http->Clear();
  list->NextPage();
  Pump();
  // Two failed presses have come before. Had either moved the page forward, this one would ask for
  // skip 20.
  EXPECT_EQ(Commands(), std::vector<std::string>{PageCmd(10)});
  EXPECT_EQ(list->page(), 2);
  EXPECT_EQ(app.Text("Canvas/PageText"), "第 2 页");
  EXPECT_EQ(Row(0), (RowText{"11", "玩家11", "90", Players(11)[10]["time"].get<std::string>()}));
  EXPECT_FALSE(list->status.shown());
}

TEST_F(RankingScreensTest, QuickPagePressesShowOnlyTheLastAnswer) {
  db.ranking = Players(40);
  bool lastFails = false;
  Serve([&](const Sent& s) {
    // Both requests for page 3 fail, the second and the last press, while those for page 2 are
    // answered.
    if (lastFails && s.command == PageCmd(20)) throw platform::HttpFailure("timed out");
    return db(s);
  });
  OpenList();
  Pump();
  // Page 1 as shown before any press, which is what must return when the last answer fails.
  const RowText first = Row(0);
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the last answer fails" : "all answer");
    lastFails = fails;
    http->Clear();
    log.Clear();
    // 1 -> 2 -> 3 -> 2 -> 3, or back to 1 first.
    while (list->page() > 1) {
      // The first pass ends on page 3, so the second needs two steps back to start from page 1
      // like the first.
      list->PreviousPage();
      Pump();
    }
    http->Clear();
    list->NextPage();
    list->NextPage();
    list->PreviousPage();
    list->NextPage();
    // Nothing has been pumped, so all four loads are still out. Each press counts from the page
    // last asked for and not from the one shown; otherwise the second press would ask for page 2
    // again.
    EXPECT_EQ(list->loadsAway(), 4);
    EXPECT_EQ(list->page(), 1) << "the rows of page 1 are still shown";
    Pump();
    EXPECT_EQ(list->loadsAway(), 0);
    // With a failed last answer the screen falls back to page 1, the last one really shown, and
    // not to page 2, whose answer did arrive but was out of date.
    EXPECT_EQ(list->page(), fails ? 1 : 3);
    // The overtaken requests are still sent; only their answers are ignored.
    EXPECT_EQ(Commands(), (std::vector<std::string>{PageCmd(10), PageCmd(20), PageCmd(10), PageCmd(20)}));
    // Older answers never reach the rows: either page 3, or what was shown before.
    EXPECT_EQ(Row(0), fails ? first : (RowText{"21", "玩家21", "80", Players(21)[20]["time"].get<std::string>()}));
    for (int i = 1; i < 10; ++i) EXPECT_NE(Row(i).nickname, online::kLoadingText);
  }
}

TEST_F(RankingScreensTest, AnswersAfterTheScreenIsGoneAreDropped) {
  db.ranking = Players(3);
  ServeDb();
  OpenList();
  // Pressed before any Pump, so the page request is still queued when the screen goes.
  app.engine().PressBack();
  app.Step();
  ASSERT_EQ(app.engine().currentScene(), "MainPageScene");
  log.Clear();
  Pump();
  // The queue outlives the scene and still sends the page request. The own query would follow only
  // from taking that answer, so its absence shows that the answer was dropped.
  EXPECT_EQ(Commands(), std::vector<std::string>{kPage0}) << "no own-record load after the screen went";
  EXPECT_TRUE(log.texts().empty());

  // A history answer that would log its failure line, were it taken.
  Serve([&](const Sent& s) {
    // A failure status, because a dropped good answer would leave no trace in the log to tell it
    // from one that was taken.
    if (s.command.find("zorvat_rank_history") != std::string::npos) return Reply("down", 503);
    return db(s);
  });
  OpenHistory();
  app.engine().PressBack();
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "RankingListScene");
  log.Clear();
  // One round of the queue in place of Pump, which would go on until the new list screen had
  // finished loading.
  queue->RunAll();  // the history's answer, then the new list's loads
  app.Step();
  EXPECT_FALSE(log.Contains("查询上榜历史出错了"));
}

TEST_F(RankingScreensTest, ButtonsAndBackLeadWhereTheyShould) {
  ServeDb();
  struct Case {
    const char* from;
    const char* tap;  // "" presses Escape
    const char* to;
  };
  const std::vector<Case> cases{{"RankingListScene", "", "MainPageScene"},
                                {"RankingListScene", "Canvas/BackButton", "MainPageScene"},
                                {"RankingListScene", "Canvas/BTN_RankHistory", "RankingHistoryScene"},
                                {"RankingHistoryScene", "", "RankingListScene"},
                                {"RankingHistoryScene", "Canvas/BackButton", "RankingListScene"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(app.Load(c.from));
    // An empty string means the back key in place of a tap.
    if (*c.tap)
      ASSERT_TRUE(app.Tap(c.tap));
    else
      app.engine().PressBack();
    app.Step();
    EXPECT_EQ(app.engine().currentScene(), c.to) << c.from << " " << c.tap;
    // Empties the queue, so that loads of the screens just visited do not run during the next
    // case.
    Pump();
  }
}

TEST_F(RankingScreensTest, UserIdsReachBothScreensOnlyAsLiterals) {
  // The replacement character U+FFFD as its three UTF-8 bytes. The string is split before the b
  // because b is a hex digit and would be read into the escape.
  const std::string replaced = "a\xEF\xBF\xBD" "b";
  struct Case {
    const char* name;
    std::string id;
    std::string literal;
    std::string stored;  // the id as the database holds it
  };
  // Each id has to arrive inside one quoted literal, whatever it contains. The "breakout" id would
  // close the literal and turn the query into a removal if it were pasted in raw; escaped, it is
  // merely an odd name. The invalid byte becomes a replacement character, so that the command
  // stays valid text.
  const std::vector<Case> cases{
      {"plain", "889310644", R"("889310644")", "889310644"},
      {"quote", "a\"b", R"("a\"b")", "a\"b"},
      {"backslash", "a\\b", R"("a\\b")", "a\\b"},
      {"newline", "a\nb", R"("a\nb")", "a\nb"},
      {"breakout", "x\"}).remove()", R"lit("x\"}).remove()")lit", "x\"}).remove()"},
      {"Chinese", "玩家", "\"玩家\"", "玩家"},
      {"emoji", "🐉", "\"🐉\"", "🐉"},
      {"invalid UTF-8", "a\xff" "b", "\"" + replaced + "\"", replaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoginIdentity::userId = c.id;
    http->Clear();
    // The fake reads the literal back: finding the record shows it was one.
    db.ranking = {Record(c.stored, "本人", 5, "2024-01-01 00:00:00")};
    db.history = {Record(c.stored, "本人", 5, "2024-01-01 00:00:00")};
    ServeDb();
    OpenList();
    Pump();
    OpenHistory();
    Pump();
    // Four commands for the two screens: page, own record, count above its 5 points, then history.
    // The page command carries no id, and the two that do must use the same literal.
    EXPECT_EQ(Commands(), (std::vector<std::string>{kPage0, OwnCmd(c.literal), CountCmd(5), HistoryCmd(c.literal)}));
    EXPECT_EQ(HistoryRow(0).nickname, "本人");
  }
}

TEST_F(RankingScreensTest, HistoryShowsTheLatestTwelveAndLeavesOtherRowsAlone) {
  // Fifteen submissions of u1, stored out of time order, and one of another player.
  std::vector<json> all;
  // Days are shuffled so that stored order and time order differ. The score is 20 plus the day,
  // which ties each row to its date, and the padding makes text order equal time order.
  for (int day : {7, 2, 15, 11, 1, 9, 4, 13, 6, 10, 3, 14, 8, 5, 12})
    all.push_back(Record("u1", "玩家一", 20 + day, "2024-03-" + std::string(day < 10 ? "0" : "") +
                                                      std::to_string(day) + " 08:00:00"));
  // The latest time and the highest score of all: without the filter on the player this record
  // would take the first row.
  const json other = Record("other", "别人", 999, "2099-01-01 00:00:00");
  const RowText scene{"<none>", "-", "-", "-"};
  struct Case {
    const char* name;
    size_t keep;      // u1's records kept in the store
    const char* bad;  // a reply that replaces the store's, or null
    size_t shown;
    bool failureLine;
  };
  const std::vector<Case> cases{
      {"more than twelve", 15, nullptr, 12, false},
      {"three", 3, nullptr, 3, false},
      {"none", 0, nullptr, 0, false},
      {"not ok", 15, R"({"errcode":-1,"errmsg":"OK","data":["{\"nickname\":\"x\"}"]})", 0, false},
      {"not JSON", 15, "<html>", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    // Takes the first `keep` of the shuffled list. With 3 these are days 7, 2 and 15, to be shown
    // as 15, 7, 2.
    std::vector<json> mine(all.begin(), all.begin() + c.keep);
    db.history = mine;
    db.history.push_back(other);
    Serve([&](const Sent& s) { return c.bad ? Reply(c.bad) : db(s); });
    OpenHistory();
    EXPECT_TRUE(history->loading());
    EXPECT_EQ(HistoryRow(0).nickname, online::kLoadingText);
    Pump();
    EXPECT_FALSE(history->loading());
    // The expected order is worked out separately from the fake: newest first. With all fifteen
    // kept, the rows show days 15 down to 4, and days 3, 2 and 1 fall off.
    std::sort(mine.begin(), mine.end(), [](const json& a, const json& b) { return a["time"] > b["time"]; });
    for (size_t i = 0; i < 12; ++i) {
      // Rows past the last record must keep the scene's own texts, and no loading text may be left
      // in them.
      if (i < c.shown)
        EXPECT_EQ(HistoryRow(int(i)), (RowText{"<none>", "玩家一", std::to_string(mine[i]["score"].get<int>()),
                                               mine[i]["time"].get<std::string>()}))
            << i;
      else
        EXPECT_EQ(HistoryRow(int(i)), scene) << i;
    }
    // Only the reply that cannot be read logs the failure line. The refused one is a proper answer
    // and appears on the screen alone.
    EXPECT_EQ(log.Contains("查询上榜历史出错了"), c.failureLine);
    // Empty says so instead of twelve rows of dashes; a failure says so with 重试.
    const std::string said = c.keep == 0 ? online::kHistoryEmpty : c.bad ? online::kHistoryUnreachable : "";
    EXPECT_EQ(history->status.shown(), !said.empty());
    if (!said.empty()) { EXPECT_EQ(app.Text("Canvas/StatusPanel/StatusText"), said); }
    EXPECT_EQ(app.Visible("Canvas/StatusPanel/BTN_Retry"), c.bad != nullptr);
    // The rows are hidden only when the player has no history. After a failure they stay, under
    // the message with 重试.
    EXPECT_EQ(app.Visible("Canvas/HistoryPanel/Row1"), c.keep > 0 || c.bad);
    EXPECT_TRUE(log.Contains("u1"));
  }
}

TEST_F(RankingScreensTest, AFailedLoadSaysSoAndOneTouchOnRetryLoadsAgain) {
  db.ranking = Players(3);
  db.ranking.push_back(Record("u1", "玩家一", 50, "2024-05-09 10:00:00"));
  db.history = {Record("u1", "玩家一", 50, "2024-05-09 10:00:00")};
  bool down = true;
  Serve([&](const Sent& s) {
    // Token requests are answered before this handler is reached, so it is the database exchange
    // that fails.
    if (down) throw platform::HttpFailure("connection refused");
    return db(s);
  });
  struct Screen {
    const char* scene;
    const char* line;
  } screens[] = {{"RankingListScene", online::kRankingUnreachable}, {"RankingHistoryScene", online::kHistoryUnreachable}};
  for (const Screen& sc : screens) {
    SCOPED_TRACE(sc.scene);
    // The first screen's pass ended with the service back, so it is taken down again for the
    // second.
    down = true;
    http->Clear();
    // The two functions return different pointer types; the casts to void give the conditional one
    // common type.
    std::string(sc.scene) == "RankingListScene" ? (void)OpenList() : (void)OpenHistory();
    EXPECT_FALSE(app.Visible("Canvas/StatusPanel")) << "nothing is said while the load is away";
    Pump();
    EXPECT_TRUE(app.Visible("Canvas/StatusPanel"));
    EXPECT_EQ(app.Text("Canvas/StatusPanel/StatusText"), sc.line);
    // Still down: the touch tries again and says so again.
    ASSERT_TRUE(app.Tap("Canvas/StatusPanel/BTN_Retry"));
    Pump();
    EXPECT_TRUE(app.Visible("Canvas/StatusPanel"));
    down = false;
    ASSERT_TRUE(app.Tap("Canvas/StatusPanel/BTN_Retry"));
    Pump();
    EXPECT_FALSE(app.Visible("Canvas/StatusPanel"));
    if (list && std::string(sc.scene) == "RankingListScene") {
      EXPECT_EQ(Row(0).nickname, "玩家1");
      // The three other players have 100, 99 and 98 points, all above 50, so the rank is 4.
      EXPECT_EQ(Mine(), (RowText{"4", "玩家一", "50", "2024-05-09 10:00:00"}));
    } else {
      EXPECT_EQ(HistoryRow(0).score, "50");
    }
  }
}

TEST_F(RankingScreensTest, OfTwoOwnRecordsTheNewestIsShownAndTheOlderIsRemovedById) {
  // A submission stopped after its add: the older record came first.
  db.ranking = {Record("u1", "玩家一", 30, "2024-05-01 10:00:00"), Record("p", "别人", 60, "2024-05-02 10:00:00"),
                Record("u1", "玩家一", 45, "2024-06-01 10:00:00")};
  // Both ids are copied now, since the delete below shifts the records and the indexes with them.
  const std::string older = db.ranking[0]["_id"], newer = db.ranking[2]["_id"];
  std::vector<std::string> removals;
  // Records the removal command and takes out the first record, which is the older one of u1.
  // Everything else goes to the fake.
  Serve([&](const Sent& s) {
    if (s.op == "databasedelete") {
      removals.push_back(s.command);
      db.ranking.erase(db.ranking.begin());
      return Ok({{"deleted", 1}});
    }
    return db(s);
  });
  OpenList();
  Pump();
  // Only 别人 with 60 points is above 45, so the rank is 2. It is counted from the newer record;
  // that the older one lies lower makes no difference.
  EXPECT_EQ(Mine(), (RowText{"2", "玩家一", "45", "2024-06-01 10:00:00"}));
  // The removal names the player and the id together: by the player alone it would take the newer
  // record too.
  EXPECT_EQ(removals, std::vector<std::string>{"db.collection(\"zorvat_ranking_list\").where({userid:\"u1\",_id:_.in([\"" +
                                               older + "\"])}).remove()"});
  ASSERT_EQ(db.ranking.size(), 2u);
  EXPECT_EQ(db.ranking[1]["_id"], newer);
  // Once removed, the next look finds one record and removes nothing.
  OpenList();
  Pump();
  EXPECT_EQ(removals.size(), 1u);
}

TEST_F(RankingScreensTest, NoQueryNamesNobodyAndARememberedLoginIsWaitedFor) {
  db.ranking = Players(3);
  db.ranking.push_back(Record("u1", "玩家一", 50, "2024-05-09 10:00:00"));
  db.history = {Record("u1", "玩家一", 50, "2024-05-09 10:00:00")};
  ServeDb();
  struct Case {
    const char* name;
    bool isLogin;
    // Being logged in and having an id must both hold. Each case lacks at least one of them, and
    // the last shows that an id left over from earlier is not enough.
    std::string userId;
  } nobody[] = {{"logged out", false, ""}, {"logged in without an id", true, ""}, {"an id but logged out", false, "u1"}};
  for (const Case& c : nobody) {
    SCOPED_TRACE(c.name);
    LoginIdentity::isLogin = c.isLogin;
    LoginIdentity::userId = c.userId;
    http->Clear();
    OpenList();
    Pump();
    EXPECT_EQ(Commands(), std::vector<std::string>{kPage0}) << "the page names nobody; nothing else goes";
    EXPECT_EQ(Mine().nickname, online::kNotLoggedIn);
    EXPECT_EQ(Mine().order, "-");
    OpenHistory();
    Pump();
    // The history is about one player only, so without an identity its screen sends nothing and
    // the list's page remains the sole command.
    EXPECT_EQ(Commands(), std::vector<std::string>{kPage0});
    EXPECT_EQ(app.Text("Canvas/StatusPanel/StatusText"), online::kHistoryNotLoggedIn);
  }

  // While the remembered login is asked for, the screens wait for its id.
  LoginIdentity::isLogin = false;
  LoginIdentity::userId.clear();
  // A login that is still being recalled is not the same as none. The list holds back even the
  // page, which it would load at once for somebody logged out.
  LoginIdentity::recalling = true;
  http->Clear();
  OpenList();
  Pump();
  EXPECT_TRUE(http->sent().empty());
  LoginIdentity::isLogin = true;
  LoginIdentity::userId = "u1";
  LoginIdentity::recalling = false;
  // One frame lets the waiting screen notice that the recall is over and queue its loads; Pump
  // then runs them.
  app.Step();
  Pump();
  EXPECT_EQ(Commands(), (std::vector<std::string>{kPage0, OwnCmd("\"u1\""), CountCmd(50)}));
  EXPECT_EQ(Mine().score, "50");
}

TEST_F(RankingScreensTest, LongNicknamesEndInAnEllipsisInsideTheirColumn) {
  const std::string longName = "天下第一的超级无敌点将棋大师兄";
  db.ranking = {Record("a", longName, 90, "2024-05-01 10:00:00"), Record("b", "短名", 80, "2024-05-01 10:00:00"),
                Record("u1", longName, 70, "2024-05-01 10:00:00")};
  // Two of the three names are the long one, in a list row and in the own row, since both places
  // must shorten it.
  ServeDb();
  OpenList();
  Pump();
  for (const std::string& shown : {Row(0).nickname, Mine().nickname}) {
    ASSERT_GE(shown.size(), 3u);
    // The ellipsis is one character of three bytes in UTF-8, so three bytes are cut off to look at
    // it.
    EXPECT_EQ(shown.substr(shown.size() - 3), "…");
    // What comes before the ellipsis must be the unchanged beginning of the name, which also rules
    // out a character cut in half.
    EXPECT_EQ(longName.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << shown;
    EXPECT_LT(shown.size(), longName.size());
  }
  EXPECT_EQ(Row(1).nickname, "短名");
}

// The log keeps its lines word for word; the terminal says each failed load
// once, in plain words with the reason.
TEST_F(RankingScreensTest, AFailedLoadIsOneLineOnTheTerminal) {
  std::string terminal;
  // The sink writes into a local string, so it is taken away again below, before the string goes
  // out of scope.
  eng::log::SetTerminalSink([&terminal](const std::string& s) { terminal += s; });
  eng::log::SetStderr(true);
  Serve([&](const Sent&) -> platform::HttpResponse { throw platform::HttpFailure("connection refused"); });
  OpenList();
  Pump();
  // Copied and then cleared, so that each screen's output is judged by itself.
  const std::string listSaid = terminal;
  terminal.clear();
  OpenHistory();
  Pump();
  eng::log::SetStderr(false);
  eng::log::SetTerminalSink(nullptr);
  EXPECT_EQ(listSaid.rfind("zorvat: the ranking could not be loaded: ", 0), 0u) << listSaid;
  EXPECT_EQ(terminal.rfind("zorvat: the ranking history could not be loaded: ", 0), 0u) << terminal;
  for (const std::string& said : {listSaid, terminal}) {
    // One line break means one line, although a failed load of the list involves several steps
    // that might each have complained.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("connection refused"), std::string::npos) << said;
  }
  EXPECT_TRUE(log.Contains("查询排行榜出错了"));
  EXPECT_TRUE(log.Contains("查询上榜历史出错了"));
}

TEST(RankingCells, FitOneLineWithWholeCodePointsAndNoControlCharacters) {
  zorvat::testing::GameHeadless app;  // the engine's text metrics: CJK one em, ASCII half
  eng::GameObject* row = app.engine().sceneRoot()->CreateChild("Row");
  eng::GameObject* cell = row->CreateChild(child::kRankNickname);
  // A hundred wide at font size 20 is five em: five Chinese characters of 20 or ten ASCII ones of
  // 10. The table below works with these numbers.
  cell->AddComponent<eng::RectTransform>()->rect = {0, 0, 100, 30};
  cell->AddComponent<eng::Label>()->fontSize = 20;
  struct Case {
    std::string text;
    float width;
    std::string want;
  };
  // The ellipsis takes one em, and room is made for it only when the text does not fit. Six
  // characters need 120, so four stay: 80 + 20 = 100. Eleven letters need 110, so eight stay: 80 +
  // 20 = 100. In a cell of width 10 not even the ellipsis fits, and it is shown alone.
  const std::vector<Case> cases{
      {"", 100, ""},
      {"一二三四五", 100, "一二三四五"},   // exactly five em
      {"一二三四五六", 100, "一二三四…"},  // one too many: four and the ellipsis
      {"abcdefghij", 100, "abcdefghij"},
      {"abcdefghijk", 100, "abcdefgh…"},
      {"🐉🐉🐉🐉🐉🐉", 100, "🐉🐉🐉🐉…"},
      // Nicknames are outside text: tab, CR, LF and BEL draw as spaces, never as boxes.
      {"ab\ncd", 100, "ab cd"},
      {"a\tb\rc\ad", 100, "a b c d"},
      {"\x1b[31m红\x7f", 100, " [31m红 "},
      {"一二", 10, "…"},
  };
  for (const Case& c : cases) {
    // Set for each case before the text, because the fitting works from the width the cell has at
    // the time of the call.
    cell->GetComponent<eng::RectTransform>()->rect.w = c.width;
    online::SetRowTextFitted(row, child::kRankNickname, c.text);
    EXPECT_EQ(online::RowLabel(row, child::kRankNickname)->text, c.want) << c.text;
  }
}

}  // namespace
}  // namespace zorvat::testing
