#pragma once
// What a token may do. The service is shared by the players of a network and
// cannot tell one player from another (a user id is whatever a client says),
// so it keeps to what the game itself needs: only the game's collections,
// records of the game's form, removals of one player's records at a time,
// and a rate per client address and per token.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "query.h"

namespace cloud {

enum class MemberKind { Text, Score, Time, Day, Pieces };

struct MemberRule {
  const char* name;
  MemberKind kind;
  bool required;
  size_t max_chars;  // Text: code points (at least one when required)
};

struct CollectionRule {
  const char* name;
  std::vector<MemberRule> members;
};

// The game's collections and their records; a collection added to the game
// is one more line here.
const std::vector<CollectionRule>& game_collections();
std::vector<std::string> game_collection_names();
const CollectionRule* find_collection(const std::string& name);

inline constexpr int64_t kMaxScore = 2147483647;  // the game keeps scores as 32-bit integers
inline constexpr int kNoPermission = -502003;

// Who holds the token: a client with the app secret, or a page served by the relay.
enum class Grant { Secret, Relay };

// Throws CloudError when `cmd` asks for more than its grant allows.
void check_command(const Command& cmd, Grant grant);

// Token buckets by key (a client address, a token's hash). `rate` requests
// a second, up to `burst` at once; rate 0 lets everything through.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimiter(double rate, double burst) : rate_(rate), burst_(burst) {}
  bool allow(const std::string& key, Clock::time_point now, double scale = 1);

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  double rate_, burst_;
  std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace cloud
