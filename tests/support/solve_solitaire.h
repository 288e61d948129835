#pragma once
// Finds a way to clear the 33-hole board down to one soldier with the
// game's own jump rule. Depth-first, remembering boards that led nowhere;
// about a thousand boards are seen before the first solution.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/board/rules.h"

namespace zorvat::tools {

struct Jump {
  rules::Cell from, to;
  friend bool operator==(Jump, Jump) = default;
};

inline uint64_t BoardKey(const rules::Board& b) {
  uint64_t k = 0;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y)
      if (b[x][y] != rules::kEmpty) k |= uint64_t{1} << (x * 7 + y);
  return k;
}

inline int PieceCount(const rules::Board& b) {
  int n = 0;
  for (const auto& col : b)
    for (int k : col) n += k != rules::kEmpty;
  return n;
}

namespace detail {
inline bool Search(rules::Board& b, int left, std::vector<Jump>& path, std::unordered_set<uint64_t>& dead,
                   long& visited) {
  if (left <= 1) return true;
  if (!dead.insert(BoardKey(b)).second) return false;
  ++visited;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (b[x][y] == rules::kEmpty) continue;
      for (const rules::Landing& l : rules::ZuLandings(b, {x, y})) {
        const int kind = b[x][y];
        const int victim = b[l.victim.x][l.victim.y];
        b[x][y] = rules::kEmpty;
        b[l.victim.x][l.victim.y] = rules::kEmpty;
        b[l.to.x][l.to.y] = kind;
        path.push_back({{x, y}, l.to});
        if (Search(b, left - 1, path, dead, visited)) return true;
        path.pop_back();
        b[l.to.x][l.to.y] = rules::kEmpty;
        b[l.victim.x][l.victim.y] = victim;
        b[x][y] = kind;
      }
    }
  return false;
}
}  // namespace detail

// The jumps from `start` down to one piece, or empty when there is none.
inline std::vector<Jump> SolveToOne(rules::Board start, long* visited = nullptr) {
  std::vector<Jump> path;
  std::unordered_set<uint64_t> dead;
  long seen = 0;
  detail::Search(start, PieceCount(start), path, dead, seen);
  if (visited) *visited = seen;
  return path;
}

// "fx,fy:tx,ty" separated by spaces: the form the end-to-end script keeps.
inline std::string FormatJumps(const std::vector<Jump>& jumps) {
  std::string s;
  for (const Jump& j : jumps) {
    if (!s.empty()) s += ' ';
    s += std::to_string(j.from.x) + ',' + std::to_string(j.from.y) + ':' + std::to_string(j.to.x) + ',' +
         std::to_string(j.to.y);
  }
  return s;
}

}  // namespace zorvat::tools
