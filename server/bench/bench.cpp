// The game's hot commands at 100,000 records through the executor, and
// requests per second over TLS with keep-alive.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "server.h"
#include "store.h"

using namespace cloud;

namespace {

// Filled in whole batches of 1000, so it has to stay a multiple of 1000; the own-record query also
// draws its ids from this range.
constexpr int kRecords = 100000;

// mkdtemp replaces the X's inside tmpl and returns a pointer to that same array, so the name is
// copied into the returned string before the array goes out of scope.
std::string temp_dir() {
  char tmpl[] = "/tmp/zorvat-cloud-bench-XXXXXX";
  return mkdtemp(tmpl);
}

// Built on the first call and then shared by the query and count benchmarks. Each of them calls it
// before its timing loop, so the fill is never part of a measured iteration. Those benchmarks only
// read, which keeps their results independent of the order they run in.
Store& ranking_store() {
  static std::string dir = temp_dir();
  static std::unique_ptr<Store> store = [] {
    auto s = std::make_unique<Store>(dir + "/cloud.sqlite3", std::vector<std::string>{"zorvat_ranking_list"});
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> score(0, 5000);
    // 100 commands of 1000 records each. The generator's fixed seed gives the same scores on every
    // run with the same library.
    for (int batch = 0; batch < kRecords / 1000; ++batch) {
      std::string cmd = "db.collection('zorvat_ranking_list').add({data: [";
      for (int i = 0; i < 1000; ++i) {
        int n = batch * 1000 + i;
        // The day is 10 + n % 20, so it runs from 10 to 29 and always has two digits: n = 25 gives
        // 2024-05-15.
        cmd += (i ? "," : "") + std::string("{userid: 'player-") + std::to_string(n) + "', nickname: 'P" +
               std::to_string(n) + "', score: " + std::to_string(score(rng)) + ", time: '2024-05-" +
               std::to_string(10 + n % 20) + " 12:00:00'}";
      }
      s->execute(Op::Add, cmd + "]})");
    }
    return s;
  }();
  return *store;
}

void BM_PageQuery(benchmark::State& state) {
  Store& s = ranking_store();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        s.execute(Op::Query, R"(db.collection("zorvat_ranking_list").limit(10).skip(40).orderBy('score', 'desc').get())"));
}
BENCHMARK(BM_PageQuery)->Unit(benchmark::kMicrosecond);

void BM_OwnRecord(benchmark::State& state) {
  Store& s = ranking_store();
  // Seeded here, so each run of the benchmark asks for the same sequence of players; the range 0
  // to 99999 matches the ids the fill wrote, so every query has a record to find.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> who(0, kRecords - 1);
  for (auto _ : state) {
    std::string cmd = R"(db.collection("zorvat_ranking_list").where({userid:"player-)" + std::to_string(who(rng)) + R"("}).get())";
    benchmark::DoNotOptimize(s.execute(Op::Query, cmd));
  }
}
BENCHMARK(BM_OwnRecord)->Unit(benchmark::kMicrosecond);

// score > 31 matches almost every record: the worst case of a rank count.
void BM_RankCount(benchmark::State& state) {
  Store& s = ranking_store();
  for (auto _ : state)
    benchmark::DoNotOptimize(s.execute(Op::Count, R"(db.collection("zorvat_ranking_list").where({score:_.gt(31)}).count())"));
}
BENCHMARK(BM_RankCount)->Unit(benchmark::kMicrosecond);

// The opposite end from the count above: only scores 4901 to 5000 match, 100 of the 5001 possible
// values, or about 2000 of the 100,000 records.
void BM_RankCountTopPlayer(benchmark::State& state) {
  Store& s = ranking_store();
  for (auto _ : state)
    benchmark::DoNotOptimize(s.execute(Op::Count, R"(db.collection("zorvat_ranking_list").where({score:_.gt(4900)}).count())"));
}
BENCHMARK(BM_RankCountTopPlayer)->Unit(benchmark::kMicrosecond);

// One client thread, one kept-alive TLS connection, the own-record query.
void BM_TlsQueryRequests(benchmark::State& state) {
  std::string dir = temp_dir();
  Options o;
  // Port 0 lets the system choose a free port; the real one is read back from the server's url
  // below.
  o.port = 0;
  o.data_dir = dir;
  // The request rate itself is measured here, not the rate limit.
  o.rate_per_address = 0;
  o.rate_per_token = 0;
  CloudServer server(o);
  server.start();
  // The directory is new, so this file exists only once the server has been set up; it must be
  // read after start().
  std::ifstream sf(dir + "/app-secret");
  std::string secret;
  sf >> secret;
  {
    // Takes what follows the last colon, since the scheme has a colon of its own: a url ending in
    // :43211 gives 43211.
    int port = std::stoi(server.url().substr(server.url().rfind(':') + 1));
    httplib::SSLClient cli("127.0.0.1", port);
    // The server's own certificate file serves as the trust root, so verification stays on and the
    // handshake is a full one.
    cli.set_ca_cert_path(server.cert_path().c_str());
    cli.enable_server_certificate_verification(true);
    cli.set_keep_alive(true);
    cli.set_tcp_nodelay(true);
    auto tok = cli.Get(("/cgi-bin/token?grant_type=client_credential&appid=zorvat-local&secret=" + secret).c_str());
    std::string token = nlohmann::json::parse(tok->body)["access_token"];
    std::string target = "/tcb/databasequery?access_token=" + token;
    auto body = [](const std::string& q) { return nlohmann::json{{"env", "zorvat-local-env"}, {"query", q}}.dump(); };
    cli.Post(("/tcb/databaseadd?access_token=" + token).c_str(),
             body("db.collection('zorvat_ranking_list').add({data: [{userid: 'me', score: 5, time: '2024-05-01 10:00:00'}, "
                  "{userid: 'you', score: 9, time: '2024-05-01 10:00:00'}]})"),
             "application/json");
    // Built once outside the loop, so that making the JSON body is not timed.
    std::string q = body(R"(db.collection("zorvat_ranking_list").where({userid:"me"}).get())");
    for (auto _ : state) {
      auto r = cli.Post(target.c_str(), q, "application/json");
      // The service reports its own errors in the body, so a 200 status alone does not show that
      // the query worked.
      if (!r || r->status != 200 || r->body.find("\"errcode\":0") == std::string::npos) {
        state.SkipWithError("request failed");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations());
  }
  // The client went out of scope with the block above, so its kept-alive connection is closed
  // before the server is stopped and its directory removed.
  server.stop();
  std::filesystem::remove_all(dir);
}
// This thread mostly waits for the server's threads, so its CPU time would overstate the request
// rate; wall time is the right divisor.
BENCHMARK(BM_TlsQueryRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
