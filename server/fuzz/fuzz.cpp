// Throws random and mutated commands at the parser, the policy and the
// executor. Fails on a crash (the process dies), a system error, a slow
// command, or a refused command that changed the store.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "policy.h"
#include "store.h"

using namespace cloud;

namespace {

// Starting points for mutated(). They name the two collections and the ids r1 and r2 that the
// reset store holds, so a lightly changed command can still reach real rows.
const char* kSeeds[] = {
    R"(db.collection("zorvat_ranking_list").limit(10).skip(40).orderBy('score', 'desc').get())",
    R"(db.collection("zorvat_ranking_list").where({userid:"u3"}).get())",
    R"(db.collection("zorvat_ranking_list").where({score:_.gt(31)}).count())",
    R"(db.collection("zorvat_rank_history").where({userid:"u1"}).limit(12).orderBy('time','desc').get())",
    R"(db.collection('zorvat_ranking_list').where({score: _.in([31, "n/a", null]), time: _.lte('2024')}).get())",
    R"(db.collection('zorvat_ranking_list').where({score: _.nin([1, 2]), flag: _.neq(true)}).orderBy('time','asc').get())",
    R"(db.collection('zorvat_ranking_list').where({score: _.gte(-2.5e1)}).remove())",
    R"(db.collection('zorvat_ranking_list').doc("r1").get())",
    R"(db.collection('zorvat_ranking_list').doc('r2').remove())",
    R"(db.collection('zorvat_rank_history').add({data: {userid: 'u9', score: 12, time: '2024-02-01'}}))",
    R"(db.collection('zorvat_rank_history').add({data: [{_id: 'h1', s: "say \"hi\" \\ \n \u4e2d \ud83d\ude00"}, {a: [1, {b: null}]}]}))",
    R"(db.collection('zorvat_ranking_list').where({name: "甲", tag: null}).count())",
};

// Fragments spliced in at random places: clauses and brackets out of position, lone surrogate
// escapes, broken UTF-8, and numbers too large for a double or a 64-bit integer.
const char* kTokens[] = {
    ".get()", ".count()", ".remove()", ".add({data: {a: 1}})", ".where({", "_.gt(", "_.in([", "_.nin([", "})", "])",
    "(", ")", "{", "}", "[", "]", ",", ":", ".", "'", "\"", "\\u", "\\ud800", "\\udfff", "\\ud83d\\ude00", "\xff",
    "\xc3", "\xe4\xb8", "1e999", "-0", "99999999999999999999", "0.5", "null", "true", "_", "db", ".collection(",
    ".orderBy('score','desc')", ".limit(1000000)", ".skip(3)", ".doc('r1')", "\n", "\t", "\\", "\x01", "_id",
};

// The last name is not among the collections the store is opened with, so about a third of the
// generated commands ask for an unknown one.
const char* kCollections[] = {"zorvat_ranking_list", "zorvat_rank_history", "nope"};

// Six small rows that differ where comparisons and sorting do: score is an integer, a fraction, a
// string or absent, two rows tie at 31, and tag is null in one row and absent elsewhere.
constexpr const char* kReset =
    R"(db.collection("zorvat_ranking_list").add({data: [
  {_id: "r1", userid: "u1", score: 31, time: "2024-01-01", name: "甲"},
  {_id: "r2", userid: "u2", score: 50, time: "2024-01-03"},
  {_id: "r3", userid: "u3", score: 31, time: "2024-01-02", flag: true},
  {_id: "r4", userid: "u4", score: 7.5, time: "2024-01-04", tag: null},
  {_id: "r5", userid: "u5", score: "n/a"},
  {_id: "r6", userid: "u6"}]}))";

// The source of commands. All choices come from the one generator, so the seed and the order of
// the pick calls decide the whole sequence; adding or moving a call changes what an old seed
// produces.
struct Fuzzer {
  std::mt19937_64 rng;
  explicit Fuzzer(uint64_t seed) : rng(seed) {}

  // n must be at least 1: with 0 the upper bound n - 1 would wrap around to the largest size_t.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

  // A quoted string of up to seven pieces, plain letters twice as likely as each other kind. A raw
  // byte or an escape may end the string early or break its encoding.
  std::string literal() {
    std::string s(1, pick(2) ? '"' : '\'');
    size_t n = pick(8);
    for (size_t i = 0; i < n; ++i) {
      switch (pick(5)) {
        case 0: s += char(pick(256)); break;
        case 1: s += "\\u" + std::string(1, "0d8f"[pick(4)]) + "8" + std::string(1, "0ac"[pick(3)]) + "0"; break;
        case 2: s += "\\" + std::string(1, "\"'\\/bfnrtxq"[pick(11)]); break;
        default: s += char('a' + pick(26));
      }
    }
    // One time in eight the closing quote is left out, so the string runs on into the rest of the
    // command.
    if (pick(8)) s += s[0];
    return s;
  }

  // Builds a command from whole clauses, zero to three of them in any order and with repeats, so
  // it mostly gets past the parser and exercises limits and clause combinations.
  std::string generated() {
    std::string s = "db.collection('" + std::string(kCollections[pick(3)]) + "')";
    size_t n = pick(4);
    for (size_t i = 0; i < n; ++i) {
      switch (pick(5)) {
        case 0: s += ".where({score: _.gt(" + std::to_string(int(pick(100)) - 10) + "), userid: " + literal() + "})"; break;
        case 1: s += ".limit(" + std::to_string(pick(2000)) + ")"; break;
        case 2: s += ".skip(" + std::to_string(pick(20)) + ")"; break;
        case 3: s += ".orderBy(" + literal() + ", '" + (pick(2) ? "asc" : "desc") + "')"; break;
        default: s += ".where({a: " + literal() + "})";
      }
    }
    // The two .add endings stop where a value belongs, and the line below supplies it with the
    // matching brackets: f == 3 gives .add({data: {a: 'x'}}), f == 4 gives .add({data: [{b:
    // 'x'}]}).
    const char* finals[] = {".get()", ".count()", ".remove()", ".add({data: {a: ", ".add({data: [{b: "};
    size_t f = pick(5);
    s += finals[f];
    if (f >= 3) s += literal() + (f == 3 ? "}})" : "}]})");
    return s;
  }

  // Takes one seed and applies one to four edits, each working on the result of the last, so the
  // text may be empty or far from its seed by the end.
  std::string mutated() {
    std::string s = kSeeds[pick(std::size(kSeeds))];
    size_t rounds = 1 + pick(4);
    for (size_t r = 0; r < rounds; ++r) {
      // May equal s.size(), which is valid for insert and substr but not for indexing or a useful
      // erase; hence the checks in the cases below.
      size_t at = s.empty() ? 0 : pick(s.size() + 1);
      switch (pick(7)) {
        case 0: if (!s.empty() && at < s.size()) s[at] ^= char(1 << pick(8)); break;
        case 1: s.insert(at, 1, char(pick(256))); break;
        case 2: if (at < s.size()) s.erase(at, 1 + pick(std::min<size_t>(8, s.size() - at))); break;
        case 3: {
          std::string other = kSeeds[pick(std::size(kSeeds))];
          size_t from = pick(other.size());
          s = s.substr(0, at) + other.substr(from);
          break;
        }
        case 4: s.insert(at, kTokens[pick(std::size(kTokens))]); break;
        case 5: s.insert(at, literal()); break;
        default: {
          // Repeat a piece: grows nesting and lengths.
          if (s.empty()) break;
          // min(at, size - 1) keeps the start on a real byte, so at least one remains. With size
          // 10 and at 10 it starts at 9 and len is 1. At most 6 bytes are repeated 40 times,
          // adding up to 240 per edit.
          size_t len = 1 + pick(std::min<size_t>(6, s.size() - std::min(at, s.size() - 1)));
          std::string piece = s.substr(std::min(at, s.size() - 1), len);
          std::string rep;
          for (size_t k = 0, n = 1 + pick(40); k < n; ++k) rep += piece;
          s.insert(at, rep);
        }
      }
    }
    return s;
  }
};

// Names the operation the command's text suggests, with .add( winning over later matches. One time
// in eight it is drawn at random instead, so the store also sees commands sent under the wrong
// operation.
Op op_guess(const std::string& s, Fuzzer& f) {
  if (f.pick(8) == 0) return Op(f.pick(4));
  if (s.find(".add(") != std::string::npos) return Op::Add;
  if (s.find(".remove(") != std::string::npos) return Op::Delete;
  if (s.find(".count(") != std::string::npos) return Op::Count;
  return Op::Query;
}

}  // namespace

int main(int argc, char** argv) {
  long iterations = 100000;
  uint64_t seed = 20240101;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A flag given last without its value fails the i + 1 test and ends in the usage message with
    // status 2.
    if (a == "--iterations" && i + 1 < argc) iterations = std::atol(argv[++i]);
    else if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else { std::fprintf(stderr, "usage: zorvat_cloud_fuzz [--iterations N] [--seed S]\n"); return 2; }
  }
  const double kBoundMs = 250;
  Fuzzer f(seed);
  std::unique_ptr<Store> store;
  uint64_t sum = 0;
  // sum must be taken after the rows are added, because it is the state later refused commands are
  // compared with.
  auto reset = [&] {
    store = std::make_unique<Store>(":memory:", std::vector<std::string>{"zorvat_ranking_list", "zorvat_rank_history"});
    store->execute(Op::Add, kReset);
    sum = store->checksum();
  };
  reset();
  long accepted = 0, refused = 0, violations = 0, writes = 0;
  double slowest = 0;
  std::string slowest_cmd;
  auto t0 = std::chrono::steady_clock::now();
  for (long it = 0; it < iterations; ++it) {
    // Starts afresh after 51 accepted adds and removes, so that removals do not leave the store
    // empty and adds do not make it grow for the whole run.
    if (writes > 50) { reset(); writes = 0; }
    std::string cmd = f.pick(4) == 0 ? f.generated() : f.mutated();
    Op op = op_guess(cmd, f);
    // What a token may do is decided on the parsed command: it must refuse
    // in the service's own replies, never throw anything else.
    try {
      // Whether the grant allows the command does not matter here, only how a refusal is thrown;
      // the command goes on to the store either way.
      check_command(parse_command(cmd), f.pick(2) ? Grant::Secret : Grant::Relay);
    } catch (const CloudError&) {
    } catch (const std::exception& e) {
      std::printf("VIOLATION: the policy threw %s for %s\n", e.what(), cmd.c_str());
      ++violations;
    }
    // Read before the command runs, so that a refusal can be checked against it below.
    int64_t written = store->rows_written();
    auto s0 = std::chrono::steady_clock::now();
    bool ok = false;
    int code = 0;
    try {
      store->execute(op, cmd);
      ok = true;
    } catch (const CloudError& e) {
      code = e.code;
    } catch (const std::exception& e) {
      std::printf("VIOLATION: non-reply exception %s for %s\n", e.what(), cmd.c_str());
      ++violations;
      // Counted as a violation only, neither accepted nor refused, so those two totals can add up
      // to less than the iterations.
      continue;
    }
    // Refused commands are timed too, since a refusal must also come within the bound.
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count();
    if (ms > slowest) { slowest = ms; slowest_cmd = cmd; }
    if (ms > kBoundMs) { std::printf("VIOLATION: %.1f ms for %s\n", ms, cmd.c_str()); ++violations; }
    if (ok) {
      ++accepted;
      // Only these two operations are expected to change the rows, so the checksum is not
      // recomputed after a read.
      if (op == Op::Add || op == Op::Delete) { sum = store->checksum(); ++writes; }
    } else {
      ++refused;
      if (code == kSystemError) { std::printf("VIOLATION: system error for %s\n", cmd.c_str()); ++violations; }
      // The row counter is compared first, so the checksum is computed only when something was
      // written. A counter that moved is no violation by itself: the contents must differ as well.
      if (store->rows_written() != written && store->checksum() != sum) {
        std::printf("VIOLATION: refused command (%d) changed the store: %s\n", code, cmd.c_str());
        ++violations;
        // Takes the changed contents as the new reference, so one change is not reported again for
        // later commands.
        sum = store->checksum();
      }
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (slowest_cmd.size() > 160) slowest_cmd = slowest_cmd.substr(0, 160) + "...";
  std::printf("fuzz: %ld commands in %.1f s (seed %llu): %ld accepted, %ld refused, %ld violations\n", iterations, secs,
              (unsigned long long)seed, accepted, refused, violations);
  std::printf("fuzz: slowest %.2f ms: %s\n", slowest, slowest_cmd.c_str());
  // Any violation gives status 1, so a calling script can tell a failed run without reading the
  // output.
  return violations ? 1 : 0;
}
