// Commands against a small store, compared as parsed JSON.
#include <gtest/gtest.h>

#include "store.h"

namespace cloud {
namespace {

constexpr const char* kSeed =
    R"(db.collection("zorvat_ranking_list").add({data: [
  {_id: "r1", userid: "u1", score: 31, time: "2024-01-01", name: "甲"},
  {_id: "r2", userid: "u2", score: 50, time: "2024-01-03"},
  {_id: "r3", userid: "u3", score: 31, time: "2024-01-02", flag: true},
  {_id: "r4", userid: "u4", score: 7.5, time: "2024-01-04", tag: null},
  {_id: "r5", userid: "u5", score: "n/a"},
  {_id: "r6", userid: "u6"}
]}))";

// Replies carry each record as JSON text; decode them so cases read as plain JSON.
Json decoded(Json reply) {
  if (reply.contains("data"))
    for (auto& d : reply["data"]) d = Json::parse(d.get<std::string>());
  return reply;
}

Json run(Store& s, Op op, const std::string& cmd) {
  try {
    return decoded(s.execute(op, cmd));
  } catch (const CloudError& e) {
    return Json{{"errcode", e.code}, {"errmsg", e.what()}};
  }
}

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : store(":memory:", {"zorvat_ranking_list", "zorvat_rank_history"}) {
    store.execute(Op::Add, kSeed);
  }
  // The seeded records by id, as the reply holds them.
  static Json rec(const std::string& id) {
    static const Json all = [] {
      Json m;
      for (auto& r : Json::parse(R"([
        {"_id":"r1","userid":"u1","score":31,"time":"2024-01-01","name":"甲"},
        {"_id":"r2","userid":"u2","score":50,"time":"2024-01-03"},
        {"_id":"r3","userid":"u3","score":31,"time":"2024-01-02","flag":true},
        {"_id":"r4","userid":"u4","score":7.5,"time":"2024-01-04","tag":null},
        {"_id":"r5","userid":"u5","score":"n/a"},
        {"_id":"r6","userid":"u6"}])"))
        m[r["_id"].get<std::string>()] = r;
      return m;
    }();
    return all.at(id);
  }
  Store store;
};

struct QueryCase {
  const char* tail;  // after db.collection("zorvat_ranking_list")
  std::vector<const char*> ids;
  int64_t offset, limit, total;
};

TEST_F(StoreTest, QueriesMatchOrderAndPage) {
  const QueryCase cases[] = {
      {".get()", {"r1", "r2", "r3", "r4", "r5", "r6"}, 0, 10, 6},
      {".where({userid: \"u2\"}).get()", {"r2"}, 0, 10, 1},
      {".where({score: 31}).get()", {"r1", "r3"}, 0, 10, 2},
      {".where({score: _.eq(31)}).get()", {"r1", "r3"}, 0, 10, 2},
      // a text "n/a" is neither above nor below a number
      {".where({score: _.gt(31)}).get()", {"r2"}, 0, 10, 1},
      {".where({score: _.gte(31)}).get()", {"r1", "r2", "r3"}, 0, 10, 3},
      {".where({score: _.lt(31)}).get()", {"r4"}, 0, 10, 1},
      {".where({score: _.lte(7.5)}).get()", {"r4"}, 0, 10, 1},
      // neq and nin also match records without the member
      {".where({score: _.neq(31)}).get()", {"r2", "r4", "r5", "r6"}, 0, 10, 4},
      {".where({score: _.in([31, \"n/a\"])}).get()", {"r1", "r3", "r5"}, 0, 10, 3},
      {".where({score: _.nin([31, 50])}).get()", {"r4", "r5", "r6"}, 0, 10, 3},
      {".where({score: _.in([])}).get()", {}, 0, 10, 0},
      {".where({score: _.in([null, 50])}).get()", {"r2", "r6"}, 0, 10, 2},
      {".where({tag: null}).get()", {"r1", "r2", "r3", "r4", "r5", "r6"}, 0, 10, 6},
      {".where({tag: _.neq(null)}).get()", {}, 0, 10, 0},
      {".where({flag: true}).get()", {"r3"}, 0, 10, 1},
      {".where({flag: 1}).get()", {}, 0, 10, 0},
      {".where({time: _.gt('2024-01-02')}).get()", {"r2", "r4"}, 0, 10, 2},
      {".where({score: 31, userid: \"u3\"}).get()", {"r3"}, 0, 10, 1},
      {".where({name: \"甲\"}).get()", {"r1"}, 0, 10, 1},
      {".where({name: \"\\u7532\"}).get()", {"r1"}, 0, 10, 1},
      {".where({_id: \"r4\"}).get()", {"r4"}, 0, 10, 1},
      {".where({}).get()", {"r1", "r2", "r3", "r4", "r5", "r6"}, 0, 10, 6},
      // mixed types order: missing < null < numbers < texts; ties keep insertion order
      {".orderBy('score', 'desc').get()", {"r5", "r2", "r1", "r3", "r4", "r6"}, 0, 10, 6},
      {".orderBy('score', 'asc').limit(3).get()", {"r6", "r4", "r1"}, 0, 3, 6},
      {".orderBy('score', 'desc').orderBy('time', 'desc').get()", {"r5", "r2", "r3", "r1", "r4", "r6"}, 0, 10, 6},
      {".orderBy('score', 'desc').skip(2).limit(2).get()", {"r1", "r3"}, 2, 2, 6},
      {".limit(2).skip(2).orderBy('score', 'desc').get()", {"r1", "r3"}, 2, 2, 6},
      // every record has userid: this order is read off the index
      {".orderBy('userid', 'desc').skip(1).limit(3).get()", {"r5", "r4", "r3"}, 1, 3, 6},
      {".where({score: _.gte(31)}).orderBy('time', 'desc').get()", {"r2", "r3", "r1"}, 0, 10, 3},
      {".skip(10).get()", {}, 10, 10, 6},
      {".limit(5000).get()", {"r1", "r2", "r3", "r4", "r5", "r6"}, 0, 1000, 6},
      {".limit(0).get()", {}, 0, 0, 6},
      {".doc(\"r2\").get()", {"r2"}, 0, 1, 1},
      {".doc(\"nope\").get()", {}, 0, 1, 0},
      {"\n  .where( { 'userid' : 'u1' } )\n\t.get( )", {"r1"}, 0, 10, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.tail);
    Json want = {{"errcode", 0}, {"errmsg", "ok"}, {"pager", {{"Offset", c.offset}, {"Limit", c.limit}, {"Total", c.total}}}};
    want["data"] = Json::array();
    for (auto* id : c.ids) want["data"].push_back(rec(id));
    EXPECT_EQ(run(store, Op::Query, std::string("db.collection(\"zorvat_ranking_list\")") + c.tail), want);
  }
}

TEST_F(StoreTest, CountsAndRemoves) {
  const std::pair<const char*, int64_t> counts[] = {
      {".count()", 6},
      {".where({score: _.gt(31)}).count()", 1},
      {".where({score: _.gt(-1.5e1)}).count()", 4},
      {".where({score: _.neq(31)}).count()", 4},
      {".where({score: _.gte(31), time: _.lt(\"2024-01-03\")}).count()", 2},
      {".where({userid: \"nobody\"}).count()", 0},
      // limit/skip/orderBy do not narrow a count
      {".where({score: 31}).limit(1).skip(1).count()", 2},
  };
  for (auto& [tail, n] : counts) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(run(store, Op::Count, std::string("db.collection('zorvat_ranking_list')") + tail),
              (Json{{"errcode", 0}, {"errmsg", "ok"}, {"count", n}}));
  }
  EXPECT_EQ(run(store, Op::Count, "db.collection('zorvat_rank_history').count()")["count"], 0);

  // skip and limit do not apply to remove
  EXPECT_EQ(run(store, Op::Delete, "db.collection('zorvat_ranking_list').where({score: 31}).limit(1).remove()"),
            (Json{{"errcode", 0}, {"errmsg", "ok"}, {"deleted", 2}}));
  EXPECT_EQ(run(store, Op::Delete, "db.collection('zorvat_ranking_list').doc('r2').remove()")["deleted"], 1);
  EXPECT_EQ(run(store, Op::Delete, "db.collection('zorvat_ranking_list').doc('r2').remove()")["deleted"], 0);
  EXPECT_EQ(run(store, Op::Count, "db.collection('zorvat_ranking_list').count()")["count"], 3);
  EXPECT_EQ(run(store, Op::Count, "db.collection('zorvat_ranking_list').where({score: _.gte(0)}).count()")["count"], 1);
  // Once a member is gone from some records, an order on it must still list everyone.
  EXPECT_EQ(run(store, Op::Query, "db.collection('zorvat_ranking_list').orderBy('userid', 'asc').get()")["pager"]["Total"], 3);
  auto page = run(store, Op::Query, "db.collection('zorvat_ranking_list').orderBy('score', 'desc').get()");
  ASSERT_EQ(page["data"].size(), 3u);
  EXPECT_EQ(page["data"][0]["_id"], "r5");
  EXPECT_EQ(page["data"][2]["_id"], "r6");
}

TEST_F(StoreTest, AddsOneOrManyAndKeepsTextExactly) {
  Json one = run(store, Op::Add, "db.collection('zorvat_rank_history').add({data: {userid: 'u1', score: -3}})");
  ASSERT_EQ(one["errcode"], 0);
  ASSERT_EQ(one["id_list"].size(), 1u);
  std::string id = one["id_list"][0];
  EXPECT_TRUE(id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) << id;
  Json got = run(store, Op::Query, "db.collection('zorvat_rank_history').doc(" + Json(id).dump() + ").get()");
  EXPECT_EQ(got["data"], Json::parse(R"([{"_id":")" + id + R"(","userid":"u1","score":-3}])"));

  Json many = run(store, Op::Add, "db.collection('fresh').add({data: [{a: 1}, {a: 2}, {_id: 'mine', a: 3}]})");
  ASSERT_EQ(many["id_list"].size(), 3u);
  EXPECT_EQ(many["id_list"][2], "mine");
  EXPECT_NE(many["id_list"][0], many["id_list"][1]);
  EXPECT_EQ(run(store, Op::Count, "db.collection('fresh').where({a: _.gte(2)}).count()")["count"], 2);

  // Escapes, single quotes, a surrogate pair and raw Chinese text survive the round trip.
  const char* cmd = R"(db.collection('fresh').add({data: {_id: 'esc', "q": "say \"hi\"", 's': 'it\'s',
      b: "back\\slash", n: "line\nbreak", u: "\u4e2d文", e: "\ud83d\ude00", nested: {list: [1, 2.5, true, null, {k: 'v'}]}}}))";
  ASSERT_EQ(run(store, Op::Add, cmd)["errcode"], 0);
  Json rec = run(store, Op::Query, "db.collection('fresh').doc('esc').get()")["data"][0];
  EXPECT_EQ(rec, (Json{{"_id", "esc"}, {"q", "say \"hi\""}, {"s", "it's"}, {"b", "back\\slash"}, {"n", "line\nbreak"},
                       {"u", "中文"}, {"e", "\xF0\x9F\x98\x80"},
                       {"nested", {{"list", Json::parse(R"([1, 2.5, true, null, {"k":"v"}])")}}}}));
  EXPECT_EQ(run(store, Op::Query, "db.collection('fresh').where({e: '😀'}).get()")["pager"]["Total"], 1);
}

TEST_F(StoreTest, RefusedCommandsChangeNothing) {
  const std::tuple<Op, std::string, int> cases[] = {
      {Op::Query, "", kInvalidCommand},
      {Op::Query, "db", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list')", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').get() x", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').get();", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').get().get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').count()", kInvalidCommand},
      {Op::Count, "db.collection('zorvat_ranking_list').get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').update({data: {a: 1}})", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: 1}).where({b: 2}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: _.inc(1)}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: {b: 1}}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: 1, a: 2}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({'a.b': 1}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: _.gt(null)}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: _.in(3)}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').limit(-1).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').limit(1.5).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').limit('3').get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').limit(99999999999999999999).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: 1e400}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: 01}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').orderBy('score', 'up').get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: '\xff'}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: '\xc0\xaf'}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: '\\ud800'}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: '\\udc00x'}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: '\\x41'}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: 'open}).get()", kInvalidCommand},
      {Op::Query, "db.collection('zorvat_ranking_list').where({a: 'raw\nnewline'}).get()", kInvalidCommand},
      {Op::Query, "db.collection('a b').get()", kInvalidCommand},
      {Op::Query, "db.collection('nope').get()", kNoCollection},
      {Op::Count, "db.collection('nope').count()", kNoCollection},
      {Op::Delete, "db.collection('zorvat_ranking_list').remove()", kInvalidCommand},
      {Op::Delete, "db.collection('zorvat_ranking_list').where({}).remove()", kInvalidCommand},
      {Op::Add, "db.collection('zorvat_ranking_list').add({data: {_id: 'r1', a: 1}})", kRequestFailed},
      {Op::Add, "db.collection('zorvat_ranking_list').add({data: [{_id: 'n1'}, {_id: 'n1'}]})", kRequestFailed},
      {Op::Add, "db.collection('zorvat_ranking_list').add({data: [{a: 1}, {_id: 'r2'}]})", kRequestFailed},
      {Op::Add, "db.collection('zorvat_ranking_list').add({data: []})", kInvalidCommand},
      {Op::Add, "db.collection('zorvat_ranking_list').add({data: 5})", kInvalidCommand},
      {Op::Add, "db.collection('zorvat_ranking_list').add({data: {_id: 5}})", kInvalidCommand},
      {Op::Add, "db.collection('zorvat_ranking_list').add({data: {a: _.gt(1)}})", kInvalidCommand},
      {Op::Add, "db.collection('zorvat_ranking_list').add({data: {a: 1}, more: 2})", kInvalidCommand},
      {Op::Add, "db.collection('zorvat_ranking_list').where({a: 1}).add({data: {a: 1}})", kInvalidCommand},
      {Op::Add, "db.collection('zorvat_ranking_list').add({data: {a: 1,}})", kInvalidCommand},
      {Op::Add, "db.collection('zorvat_ranking_list').add({data: {a: 1}}).get()", kInvalidCommand},
      {Op::Add, "db.collection('zorvat_ranking_list').add({data: {a: " + std::string(40, '[') + std::string(40, ']') + "}})",
       kInvalidCommand},
  };
  uint64_t before = store.checksum();
  for (auto& [op, cmd, code] : cases) {
    SCOPED_TRACE(cmd);
    Json r = run(store, op, cmd);
    EXPECT_EQ(r["errcode"], code);
    EXPECT_NE(r["errmsg"], "ok");
    EXPECT_EQ(store.checksum(), before);
  }
  // 32 levels of nesting are still fine.
  std::string deep = "db.collection('zorvat_rank_history').add({data: {a: " + std::string(30, '[') + std::string(30, ']') + "}})";
  EXPECT_EQ(run(store, Op::Add, deep)["errcode"], 0);
}

// The game's hot commands must be index lookups, never a pass over all records.
TEST(StorePlan, HotCommandsUseIndexes) {
  Store store(":memory:", {"zorvat_ranking_list", "zorvat_rank_history"});
  std::string add = "db.collection('zorvat_ranking_list').add({data: [";
  std::string hist = "db.collection('zorvat_rank_history').add({data: [";
  for (int i = 0; i < 200; ++i) {
    add += (i ? "," : "") + std::string("{userid: 'u") + std::to_string(i) + "', score: " + std::to_string(i * 7 % 300) +
           ", time: '2024-01-" + std::to_string(10 + i % 20) + "'}";
    hist += (i ? "," : "") + std::string("{userid: 'u") + std::to_string(i % 20) + "', score: 1, time: 't" +
            std::to_string(i) + "'}";
  }
  store.execute(Op::Add, add + "]})");
  store.execute(Op::Add, hist + "]})");
  const std::pair<Op, const char*> hot[] = {
      {Op::Query, R"(db.collection("zorvat_ranking_list").limit(10).skip(40).orderBy('score', 'desc').get())"},
      {Op::Query, R"(db.collection("zorvat_ranking_list").where({userid:"u17"}).get())"},
      {Op::Count, R"(db.collection("zorvat_ranking_list").where({score:_.gt(31)}).count())"},
      {Op::Query, R"(db.collection("zorvat_rank_history").where({userid:"u3"}).limit(12).orderBy('time','desc').get())"},
  };
  for (auto& [op, cmd] : hot) {
    SCOPED_TRACE(cmd);
    auto plan = store.explain(op, cmd);
    ASSERT_FALSE(plan.empty());
    std::string all;
    for (auto& line : plan) all += line + "\n";
    for (auto& line : plan) {
      EXPECT_EQ(line.rfind("SCAN", 0), std::string::npos) << all;
    }
    EXPECT_NE(all.find("fields_by_value"), std::string::npos) << all;
    if (getenv("SHOW_PLAN")) std::cout << cmd << "\n" << all;
  }
}

}  // namespace
}  // namespace cloud
