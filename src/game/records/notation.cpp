#include "game/records/notation.h"

#include <array>
#include <cstdlib>

namespace zorvat::records {
namespace {

// A step is one number below 64 * 64: a jump is (start, landing, victim
// side), then a token's hole, then the video's token.
constexpr int kJumpValues = kHoles * kHoles * 2;
constexpr int kTokenBase = kJumpValues;
constexpr int kVideoToken = kTokenBase + kHoles;

int Sign(int v) { return (v > 0) - (v < 0); }

// The two cells a jump from `from` to `to` may kill: next to the landing
// (side 0) and next to the start (side 1), along the line or along the long
// leg of a horse's L. The same cell for a two-hole jump. False for a landing
// no kind reaches.
bool VictimCells(rules::Cell from, rules::Cell to, rules::Cell sides[2]) {
  const int dx = to.x - from.x, dy = to.y - from.y;
  const int ax = std::abs(dx), ay = std::abs(dy);
  rules::Cell unit;
  if ((ax == 0) != (ay == 0) && ax + ay >= 2)
    unit = {Sign(dx), Sign(dy)};
  else if (ax == 1 && ay == 2)
    unit = {0, Sign(dy)};
  else if (ax == 2 && ay == 1)
    unit = {Sign(dx), 0};
  else
    return false;
  sides[0] = {to.x - unit.x, to.y - unit.y};
  sides[1] = {from.x + unit.x, from.y + unit.y};
  return true;
}

std::optional<int> ValueOf(const Step& s) {
  switch (s.kind) {
    case Step::Kind::kJump: {
      const int from = HoleIndex(s.jump.from), to = HoleIndex(s.jump.to);
      rules::Cell sides[2];
      if (from < 0 || to < 0 || !VictimCells(s.jump.from, s.jump.to, sides)) return std::nullopt;
      int side = -1;
      if (s.jump.victim == sides[0])
        side = 0;
      else if (s.jump.victim == sides[1])
        side = 1;
      if (side < 0) return std::nullopt;
      return (from * kHoles + to) * 2 + side;
    }
    case Step::Kind::kToken: {
      const int at = HoleIndex(s.at);
      if (at < 0) return std::nullopt;
      return kTokenBase + at;
    }
    case Step::Kind::kVideoToken:
      return kVideoToken;
  }
  return std::nullopt;
}

std::optional<Step> StepOf(int v) {
  if (v == kVideoToken) return Step::VideoToken();
  if (v >= kTokenBase && v < kTokenBase + kHoles) return Step::Token(HoleAt(v - kTokenBase));
  if (v < 0 || v >= kJumpValues) return std::nullopt;
  const int side = v % 2, to = v / 2 % kHoles, from = v / 2 / kHoles;
  const rules::Cell f = HoleAt(from), t = HoleAt(to);
  rules::Cell sides[2];
  if (!VictimCells(f, t, sides)) return std::nullopt;
  // One spelling per jump: where both sides are the same cell, side 0.
  if (side == 1 && sides[0] == sides[1]) return std::nullopt;
  const rules::Cell victim = sides[side];
  if (!rules::IsHole(victim.x, victim.y)) return std::nullopt;
  return Step::Jump({f, t, victim});
}

const std::array<rules::Cell, kHoles>& Holes() {
  static const std::array<rules::Cell, kHoles> holes = [] {
    std::array<rules::Cell, kHoles> h{};
    int i = 0;
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y)
        if (rules::IsHole(x, y)) h[i++] = {x, y};
    return h;
  }();
  return holes;
}

}  // namespace

int DigitOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

int HoleIndex(rules::Cell c) {
  if (!rules::IsHole(c.x, c.y)) return -1;
  const auto& holes = Holes();
  for (int i = 0; i < kHoles; ++i)
    if (holes[i] == c) return i;
  return -1;
}

rules::Cell HoleAt(int index) { return Holes()[index]; }

bool AppendSteps(const std::vector<Step>& steps, std::string* out) {
  std::string text;
  text.reserve(steps.size() * 2);
  for (const Step& s : steps) {
    const std::optional<int> v = ValueOf(s);
    if (!v) return false;
    text += kAlphabet[*v / 64];
    text += kAlphabet[*v % 64];
  }
  *out += text;
  return true;
}

std::optional<std::vector<Step>> ReadSteps(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<Step> steps;
  steps.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = DigitOf(text[i]), lo = DigitOf(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    const std::optional<Step> s = StepOf(hi * 64 + lo);
    if (!s) return std::nullopt;
    steps.push_back(*s);
  }
  return steps;
}

}  // namespace zorvat::records
