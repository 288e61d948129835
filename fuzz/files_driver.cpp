// A bounded, repeatable mutation loop over the file readers, for compilers
// without libFuzzer: zorvat_files_fuzz [--iterations N] [--seed S]
// [--write-seeds DIR]. Fails on a crash or a broken promise (the process
// aborts) and on an input that hangs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files_fuzz.h"

namespace {

// Each reader takes microseconds; this is a hang even on a loaded machine
// under the sanitizers.
constexpr double kSlowSeconds = 3.0;

struct Mutator {
  std::mt19937_64 rng;
  explicit Mutator(uint64_t seed) : rng(seed) {}
  size_t pick(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; }

  // A few edits of the file part, the reader's byte kept (mostly).
  std::string Mutate(const std::vector<std::string>& seeds) {
    std::string s = seeds[pick(seeds.size())];
    const auto& tokens = zorvat::fuzz::Tokens();
    // Mostly one or two edits: a file a little wrong reaches furthest.
    size_t edits = 1;
    while (edits < 8 && pick(2)) ++edits;
    for (size_t e = 0; e < edits; ++e) {
      const size_t at = 1 + pick(s.size());  // never before the reader's byte
      const size_t len = 1 + pick(std::min<size_t>(16, s.size() - at + 1));
      switch (pick(8)) {
        case 0: if (at < s.size()) s[at] = char(pick(256)); break;
        case 1: if (at < s.size()) s[at] ^= char(1 << pick(8)); break;
        case 2: s.insert(at, 1, char(pick(256))); break;
        case 3: s.insert(at, tokens[pick(tokens.size())]); break;
        case 4: if (at < s.size()) s.erase(at, len); break;
        case 5: if (at < s.size()) s.insert(at, s.substr(at, len)); break;
        case 6: s.resize(at); break;
        default: {  // the tail of another input of the same reader
          const std::string& o = seeds[pick(seeds.size())];
          if (o[0] == s[0]) s = s.substr(0, at) + o.substr(std::min(o.size(), 1 + pick(o.size())));
        }
      }
    }
    if (pick(200) == 0) s[0] = char(pick(256));
    return s;
  }
};

}  // namespace

int main(int argc, char** argv) {
  long iterations = 20000;
  uint64_t seed = 1;
  const char* seedDir = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--iterations")) iterations = std::atol(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--seed")) seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (!std::strcmp(argv[i], "--write-seeds")) seedDir = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: %s [--iterations N] [--seed S] [--write-seeds DIR]\n", argv[0]);
      return 2;
    }
  }
  const std::vector<std::string> seeds = zorvat::fuzz::Seeds();
  if (seedDir) {  // a corpus for libFuzzer
    for (size_t i = 0; i < seeds.size(); ++i)
      std::ofstream(std::string(seedDir) + "/seed-" + std::to_string(i), std::ios::binary) << seeds[i];
    return 0;
  }
  Mutator m(seed);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  double slowest = 0;
  for (long i = 0; i < iterations; ++i) {
    const std::string input = i < long(seeds.size()) ? seeds[size_t(i)] : m.Mutate(seeds);
    const auto t0 = Clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    slowest = std::max(slowest, s);
    if (s > kSlowSeconds) {
      std::fprintf(stderr, "input %ld took %.2f s (%zu bytes)\n", i, s, input.size());
      return 1;
    }
  }
  std::printf("%ld inputs ran clean in %.1f s (slowest %.1f ms)\n", iterations,
              std::chrono::duration<double>(Clock::now() - start).count(), slowest * 1000);
  return 0;
}
