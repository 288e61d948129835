// Commands against a small store, compared as parsed JSON.
#include <gtest/gtest.h>

#include "store.h"

namespace cloud {
namespace {

// The score member covers the mixed cases: a tie at 31 in r1 and r3, a fraction in r4, a text in
// r5 and nothing at all in r6. Only r4 has a tag, and it is null, so null and missing can be
// compared. Every record has a userid. Insertion order r1 to r6 is what ties fall back on. A
// change here must be repeated in StoreTest::rec and in the expected ids and counts below.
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
  // Count, add, delete and error replies have no data member and pass through unchanged. Each
  // element is overwritten in place, and get<std::string>() throws if a record did not arrive as
  // text, so the encoding is checked too.
  if (reply.contains("data"))
    for (auto& d : reply["data"]) d = Json::parse(d.get<std::string>());
  return reply;
}

// Turns a thrown CloudError into the same errcode/errmsg shape a successful reply has, so one
// table can hold both outcomes. Exceptions of other types are not caught and fail the test that
// called.
Json run(Store& s, Op op, const std::string& cmd) {
  try {
    return decoded(s.execute(op, cmd));
  } catch (const CloudError& e) {
    return Json{{"errcode", e.code}, {"errmsg", e.what()}};
  }
}

// GoogleTest builds a new fixture for each TEST_F, so every test starts from the six seeded
// records and may delete or add freely.
class StoreTest : public ::testing::Test {
 protected:
  // The store lives in memory and is gone with the fixture. The two names make collections that
  // exist from the start: the second stays empty after seeding, yet a count on it answers 0 and
  // not kNoCollection.
  StoreTest() : store(":memory:", {"zorvat_ranking_list", "zorvat_rank_history"}) {
    // Calls execute directly and not run(): a refused seed then throws out of the constructor,
    // where run() would return an error reply that nobody looks at.
    store.execute(Op::Add, kSeed);
  }
  // The seeded records by id, as the reply holds them.
  static Json rec(const std::string& id) {
    // Built once, on the first call, and shared by later calls. The literal repeats kSeed as
    // strict JSON with quoted names because it goes to Json::parse, not through the store's own
    // command parser; that keeps the expected values independent of the code under test.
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
    // at() throws for an unknown id, so a typing error in a case's id list does not pass as a null
    // record.
    return all.at(id);
  }
  Store store;
};

// One query and the page it must give. The ids are listed in reply order, so a case checks sorting
// as well as matching.
struct QueryCase {
  const char* tail;  // after db.collection("zorvat_ranking_list")
  std::vector<const char*> ids;
  // These are the values the pager reports, not always the ones written in the command: with no
  // limit it reports 10, limit(5000) is cut to 1000, and doc() reports 1. The total counts matches
  // before paging, so skip(10) over six records gives an empty page with total 6.
  int64_t offset, limit, total;
};

TEST_F(StoreTest, QueriesMatchOrderAndPage) {
  // To trace a paged case: score descending gives r5 (text), r2 (50), r1 and r3 (both 31,
  // insertion order), r4 (7.5), r6 (missing). skip(2).limit(2) then leaves r1 and r3. The same
  // page is expected when limit and skip are written before orderBy, so the order of the calls
  // must not matter.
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
    // All cases fail on the same source line; the trace puts the command's tail into the message
    // to tell them apart.
    SCOPED_TRACE(c.tail);
    Json want = {{"errcode", 0}, {"errmsg", "ok"}, {"pager", {{"Offset", c.offset}, {"Limit", c.limit}, {"Total", c.total}}}};
    // Set to an empty array before the loop, so a case without ids expects "data": [] and not a
    // missing or null member.
    want["data"] = Json::array();
    for (auto* id : c.ids) want["data"].push_back(rec(id));
    // The whole reply is compared, so an unexpected extra member, a wrong pager value or a
    // different record order fails the case.
    EXPECT_EQ(run(store, Op::Query, std::string("db.collection(\"zorvat_ranking_list\")") + c.tail), want);
  }
}

TEST_F(StoreTest, CountsAndRemoves) {
  // gt(-1.5e1) means above -15 and takes the four numeric scores, leaving out the text in r5 and
  // the missing score in r6. In the case with two members, r1, r2 and r3 have a score of at least
  // 31, but r2's time equals the bound "2024-01-03" and lt excludes it, which leaves 2.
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
  // A collection that exists but holds nothing counts 0; only an unknown name is an error.
  EXPECT_EQ(run(store, Op::Count, "db.collection('zorvat_rank_history').count()")["count"], 0);

  // skip and limit do not apply to remove
  EXPECT_EQ(run(store, Op::Delete, "db.collection('zorvat_ranking_list').where({score: 31}).limit(1).remove()"),
            (Json{{"errcode", 0}, {"errmsg", "ok"}, {"deleted", 2}}));
  // The steps from here on depend on the removals before them. r1 and r3 are already gone, and
  // this takes r2, so r4, r5 and r6 remain.
  EXPECT_EQ(run(store, Op::Delete, "db.collection('zorvat_ranking_list').doc('r2').remove()")["deleted"], 1);
  // Removing a record that is no longer there is a success with 0 deleted. An error reply would
  // have no deleted member and would not equal 0.
  EXPECT_EQ(run(store, Op::Delete, "db.collection('zorvat_ranking_list').doc('r2').remove()")["deleted"], 0);
  EXPECT_EQ(run(store, Op::Count, "db.collection('zorvat_ranking_list').count()")["count"], 3);
  // Of the three left, only r4 has a number. Scores of removed records that were still being found
  // would raise this to as much as 4.
  EXPECT_EQ(run(store, Op::Count, "db.collection('zorvat_ranking_list').where({score: _.gte(0)}).count()")["count"], 1);
  // Once a member is gone from some records, an order on it must still list everyone.
  EXPECT_EQ(run(store, Op::Query, "db.collection('zorvat_ranking_list').orderBy('userid', 'asc').get()")["pager"]["Total"], 3);
  auto page = run(store, Op::Query, "db.collection('zorvat_ranking_list').orderBy('score', 'desc').get()");
  // Stops the test here if the page is short, since the lines below index into it. The expected
  // order is r5 (text), r4 (7.5), r6 (missing).
  ASSERT_EQ(page["data"].size(), 3u);
  EXPECT_EQ(page["data"][0]["_id"], "r5");
  EXPECT_EQ(page["data"][2]["_id"], "r6");
}

TEST_F(StoreTest, AddsOneOrManyAndKeepsTextExactly) {
  // A single object as data is treated as a list of one: the reply still carries id_list, with one
  // generated id.
  Json one = run(store, Op::Add, "db.collection('zorvat_rank_history').add({data: {userid: 'u1', score: -3}})");
  ASSERT_EQ(one["errcode"], 0);
  ASSERT_EQ(one["id_list"].size(), 1u);
  std::string id = one["id_list"][0];
  // A generated id is 32 lowercase hex digits. The id is printed on failure because it differs
  // from run to run.
  EXPECT_TRUE(id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) << id;
  // dump() adds the quotes, so the id can be put straight into the command as a text literal.
  Json got = run(store, Op::Query, "db.collection('zorvat_rank_history').doc(" + Json(id).dump() + ").get()");
  EXPECT_EQ(got["data"], Json::parse(R"([{"_id":")" + id + R"(","userid":"u1","score":-3}])"));

  // The collection 'fresh' was not named in the constructor, so add has to create it, while a
  // query on an unknown name is refused with kNoCollection. The ids come back in the order of the
  // records, and an _id given by the caller is kept as it is.
  Json many = run(store, Op::Add, "db.collection('fresh').add({data: [{a: 1}, {a: 2}, {_id: 'mine', a: 3}]})");
  ASSERT_EQ(many["id_list"].size(), 3u);
  EXPECT_EQ(many["id_list"][2], "mine");
  EXPECT_NE(many["id_list"][0], many["id_list"][1]);
  EXPECT_EQ(run(store, Op::Count, "db.collection('fresh').where({a: _.gte(2)}).count()")["count"], 2);

  // Escapes, single quotes, a surrogate pair and raw Chinese text survive the round trip.
  const char* cmd = R"(db.collection('fresh').add({data: {_id: 'esc', "q": "say \"hi\"", 's': 'it\'s',
      b: "back\\slash", n: "line\nbreak", u: "\u4e2d文", e: "\ud83d\ude00", nested: {list: [1, 2.5, true, null, {k: 'v'}]}}}))";
  // The command is a raw string literal, so C++ leaves the backslashes alone and it is the store's
  // parser that has to decode them.
  ASSERT_EQ(run(store, Op::Add, cmd)["errcode"], 0);
  Json rec = run(store, Op::Query, "db.collection('fresh').doc('esc').get()")["data"][0];
  // The expected text is written decoded. For e, the pair d83d de00 is 0x10000 + (0x3d << 10) +
  // 0x200 = 0x1F600, one character whose UTF-8 form is the four bytes F0 9F 98 80; storing the two
  // halves separately would not compare equal.
  EXPECT_EQ(rec, (Json{{"_id", "esc"}, {"q", "say \"hi\""}, {"s", "it's"}, {"b", "back\\slash"}, {"n", "line\nbreak"},
                       {"u", "中文"}, {"e", "\xF0\x9F\x98\x80"},
                       {"nested", {{"list", Json::parse(R"([1, 2.5, true, null, {"k":"v"}])")}}}}));
  // Stored through escapes, searched as raw text: both spellings must end up as the same bytes or
  // the filter finds nothing.
  EXPECT_EQ(run(store, Op::Query, "db.collection('fresh').where({e: '😀'}).get()")["pager"]["Total"], 1);
}

TEST_F(StoreTest, RefusedCommandsChangeNothing) {
  // The code tells the kinds of refusal apart: kInvalidCommand for text or arguments that are not
  // accepted, kNoCollection for an unknown name, kRequestFailed for an _id already taken. A few
  // cases turn on numbers: 99999999999999999999 does not fit 64 bits, 1e400 is beyond a double,
  // and C0 AF is an overlong UTF-8 form. Where a list holds one good record and one duplicate, the
  // good one must not be kept either. remove() needs a condition, and where({}) does not count as
  // one.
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
  // Taken once, before the loop, so every case is compared with the seeded state. If one case
  // leaves something behind, the ones after it fail as well; look at the first failure.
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
  // The 30 brackets sit inside two objects, the argument of add and the record, which makes the 32
  // levels. The refused case above has 40 brackets.
  EXPECT_EQ(run(store, Op::Add, deep)["errcode"], 0);
}

// The game's hot commands must be index lookups, never a pass over all records.
TEST(StorePlan, HotCommandsUseIndexes) {
  Store store(":memory:", {"zorvat_ranking_list", "zorvat_rank_history"});
  std::string add = "db.collection('zorvat_ranking_list').add({data: [";
  std::string hist = "db.collection('zorvat_rank_history').add({data: [";
  // The ranking gets 200 different users, and since 7 and 300 share no factor, i * 7 % 300 gives
  // 200 different scores (i = 50 gives 350 % 300 = 50). The history gets 20 users with ten records
  // each, so a filter on userid still leaves several records to sort by time.
  for (int i = 0; i < 200; ++i) {
    // The comma goes before each record except the first, because the parser refuses a trailing
    // one. 10 + i % 20 stays within 10 to 29, so the day always has two digits.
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
    // Without this an empty plan would pass the loop below, which would have nothing to check.
    ASSERT_FALSE(plan.empty());
    // The joined plan serves twice: it is searched for the index name and printed with a failure,
    // since one line alone rarely explains the choice.
    std::string all;
    for (auto& line : plan) all += line + "\n";
    for (auto& line : plan) {
      // rfind with position 0 tests whether the line starts with SCAN, SQLite's word for walking a
      // whole table or index; a lookup by key starts with SEARCH. A walk over a complete index is
      // therefore refused too.
      EXPECT_EQ(line.rfind("SCAN", 0), std::string::npos) << all;
    }
    EXPECT_NE(all.find("fields_by_value"), std::string::npos) << all;
    // Set SHOW_PLAN in the environment, to any value, to print the plans of passing commands.
    if (getenv("SHOW_PLAN")) std::cout << cmd << "\n" << all;
  }
}

}  // namespace
}  // namespace cloud

namespace cloud {
namespace {

// Joins n copies with the separator between them and none at the end: ("'x'", 3) gives
// 'x','x','x', and n = 0 gives an empty string.
std::string repeated(const std::string& piece, size_t n, const char* sep = ",") {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i ? sep : "") + piece;
  return out;
}

// Each bound: at the bound a command runs (SQLite never fails on it), one
// past it gets the parameter error and changes nothing. 32 orderBy keys once
// crashed SQLite itself; 64 keys or ~990 where members gave a system error.
TEST_F(StoreTest, BoundsOfOneCommand) {
  const std::string c = "db.collection('zorvat_ranking_list')";
  // The names m0, m1 and so on are all different and occur in none of the seeded records, so the
  // keys decide nothing and the case is about their number alone.
  auto orders = [](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += ".orderBy('m" + std::to_string(i) + "', 'desc')";
    return s;
  };
  // Builds {m0: v,m1: v} with numbered names, because a repeated member in where is refused as
  // kInvalidCommand and would hide the bound being tested.
  auto members = [](size_t n, const std::string& value) {
    std::string s = "{";
    for (size_t i = 0; i < n; ++i) s += (i ? ",m" : "m") + std::to_string(i) + ": " + value;
    return s + "}";
  };
  auto in_list = [](size_t n) { return "_.in([" + repeated("'x'", n) + "])"; };
  const std::string rec = "{userid: 'u', score: 1}";
  const std::string wide = members(19, "1");  // 20 values
  // Plain ASCII, so the length is the same whether it is counted in bytes or in characters.
  const std::string text_at = "'" + std::string(kMaxFilterText, 'a') + "'";
  const std::string text_over = "'" + std::string(kMaxFilterText + 1, 'a') + "'";
  const std::string name_at(kMaxMemberName, 'n'), name_over(kMaxMemberName + 1, 'n');
  // The 40 bytes held back leave room for the rest of the record around the value. The case over
  // the bound appends 41 more, so the value alone is then kMaxRecordBytes + 1 long and the record
  // is too large however the rest is counted.
  const std::string big_value(kMaxRecordBytes - 40, 'b');
  // Each case pairs a command that must run with one that must be refused. Most pairs are one step
  // apart; a few go far past the bound on purpose, such as 990 members or 200000 elements. For the
  // values in one command the step is a whole record. In the case with all bounds, each repeated
  // piece holds four elements, hence kMaxInValues / 4.
  struct Case {
    const char* what;
    Op op;
    std::string at, over;
  } cases[] = {
      {"orderBy keys", Op::Query, c + orders(kMaxOrderKeys) + ".get()", c + orders(kMaxOrderKeys + 1) + ".get()"},
      {"32 orderBy keys (crashed SQLite)", Op::Query, c + orders(kMaxOrderKeys) + ".get()", c + orders(32) + ".get()"},
      {"where members", Op::Query, c + ".where(" + members(kMaxWhereMembers, "_.neq(1)") + ").orderBy('score','asc').get()",
       c + ".where(" + members(kMaxWhereMembers + 1, "_.neq(1)") + ").get()"},
      {"990 where members", Op::Count, c + ".where(" + members(kMaxWhereMembers, "1") + ").count()",
       c + ".where(" + members(990, "1") + ").count()"},
      {"_.in elements", Op::Query, c + ".where({userid: " + in_list(kMaxInValues) + "}).get()",
       c + ".where({userid: " + in_list(kMaxInValues + 1) + "}).get()"},
      {"_.nin elements in every member", Op::Count,
       c + ".where(" + members(kMaxWhereMembers, "_.nin([" + repeated("1", kMaxInValues) + "])") + ").count()",
       c + ".where({a: _.nin([" + repeated("1", 200000) + "])}).count()"},
      {"text in where", Op::Count, c + ".where({userid: " + text_at + "}).count()",
       c + ".where({userid: " + text_over + "}).count()"},
      {"text in _.in", Op::Count, c + ".where({userid: _.in([" + text_at + "])}).count()",
       c + ".where({userid: _.in([" + text_over + "])}).count()"},
      {"member name", Op::Count, c + ".where({" + name_at + ": 1}).count()", c + ".where({" + name_over + ": 1}).count()"},
      {"member name in orderBy", Op::Query, c + ".orderBy('" + name_at + "', 'asc').get()",
       c + ".orderBy('" + name_over + "', 'asc').get()"},
      {"records in add", Op::Add, "db.collection('zorvat_rank_history').add({data: [" + repeated(rec, kMaxRecords) + "]})",
       "db.collection('zorvat_rank_history').add({data: [" + repeated(rec, kMaxRecords + 1) + "]})"},
      {"record size", Op::Add, "db.collection('zorvat_rank_history').add({data: {v: '" + big_value + "'}})",
       "db.collection('zorvat_rank_history').add({data: {v: '" + big_value + std::string(41, 'b') + "'}})"},
      {"member name in a record", Op::Add, "db.collection('zorvat_rank_history').add({data: {" + name_at + ": 1}})",
       "db.collection('zorvat_rank_history').add({data: {" + name_over + ": 1}})"},
      {"every bound at once", Op::Query,
       c + ".where(" + members(kMaxWhereMembers, "_.nin([" + repeated("1, 'a', true, null", kMaxInValues / 4) + "])") +
           ")" + orders(kMaxOrderKeys) + ".skip(1).limit(1000).get()",
       c + ".where(" + members(kMaxWhereMembers, "_.nin([1])") + ")" + orders(kMaxOrderKeys + 1) + ".get()"},
      {"values in one command", Op::Add,
       "db.collection('zorvat_rank_history').add({data: [" + repeated(wide, kMaxValues / 20 - 1) + "]})",
       "db.collection('zorvat_rank_history').add({data: [" + repeated(wide, kMaxValues / 20) + "]})"},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    Json ok = run(store, k.op, k.at);
    // The reply is cut to 200 characters in the message, because a page at the bound can be very
    // long.
    EXPECT_EQ(ok["errcode"], 0) << ok.dump().substr(0, 200);
    // Taken anew for each case, after the first command: the add cases at the bound really store
    // records, so one checksum from before the loop would not hold.
    uint64_t before = store.checksum();
    Json r = run(store, k.op, k.over);
    // These commands are well formed but too large, so the code is kInvalidParameter and not the
    // kInvalidCommand of a syntax error.
    EXPECT_EQ(r["errcode"], kInvalidParameter) << r.dump().substr(0, 200);
    EXPECT_EQ(store.checksum(), before);
  }
}

// limit(1000) over large records once built a reply of hundreds of MB.
TEST(StoreReply, RecordsOfOneReplyAreBounded) {
  Store store(":memory:", {"zorvat_rank_history"});
  // 64 bytes less than a full record, which leaves room for the members around the text.
  const std::string big(kMaxRecordBytes - 64, 'x');
  // The division rounds down, so n texts together are certain to exceed the bound. With a bound of
  // 100 and texts of 30, n is 3 + 1 = 4 and 4 * 30 = 120. As a limit is cut to 1000, the refusal
  // below is only certain while n is at most 1000.
  size_t n = kMaxReplyBytes / big.size() + 1;
  for (size_t i = 0; i < n; ++i)
    store.execute(Op::Add, "db.collection('zorvat_rank_history').add({data: {i: " + std::to_string(i) + ", v: '" + big + "'}})");
  // n - 2 records stay below the bound by at least the length of one text, which has to cover the
  // rest of each record and the reply. In the example above that is 2 * 30 = 60 out of 100.
  Json fits = store.execute(Op::Query, "db.collection('zorvat_rank_history').limit(" + std::to_string(n - 2) + ").get()");
  EXPECT_EQ(fits["data"].size(), n - 2);
  // Written out and not as EXPECT_THROW, because the code inside the exception is checked as well
  // as its type.
  try {
    store.execute(Op::Query, "db.collection('zorvat_rank_history').limit(1000).get()");
    ADD_FAILURE() << "a reply over the bound was built";
  } catch (const CloudError& e) {
    EXPECT_EQ(e.code, kInvalidParameter);
  }
}

}  // namespace
}  // namespace cloud
