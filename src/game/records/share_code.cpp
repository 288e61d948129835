/*
 * Turns a game into one checksummed line of text and back. Both directions share a layout: version
 * digit, mode digit, number of seed digits, the seed, two characters per step, four checksum
 * characters. Parsing goes through size, alphabet, version and checksum before it reads the
 * fields, and leaves the caller's check of the moves for last, so each stage can rely on those
 * before it.
 */
#include "game/records/share_code.h"

#include <cstdint>

#include "game/records/notation.h"

namespace zorvat::records {
namespace {

constexpr size_t kChecksumChars = 4;
constexpr size_t kMaxSeedDigits = 11;  // 64 bits in 6-bit digits
// Seed 0 with no steps gives exactly this: three header characters and the checksum, 7 in all.
constexpr size_t kMinCodeChars = 3 + kChecksumChars;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

ParsedCode Refuse(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

uint32_t Crc24(std::string_view s) {
  uint32_t crc = 0xB704CE;
  // Unsigned, so a byte above 127 is not sign-extended into the upper bits of `crc`.
  for (unsigned char c : s) {
    crc ^= uint32_t(c) << 16;
    for (int i = 0; i < 8; ++i) {
      crc <<= 1;
      // Bit 24 is the one just shifted out; the polynomial has it set too, so the xor clears it.
      if (crc & 0x1000000) crc ^= 0x1864CFB;
    }
  }
  return crc & 0xFFFFFF;
}

std::optional<std::string> EncodeShareCode(const Game& g) {
  const int mode = static_cast<int>(g.mode);
  if (mode < 1 || mode > 3 || g.steps.size() > kMaxSteps) return std::nullopt;
  std::string code;
  code += kAlphabet[kCodeVersion];
  code += kAlphabet[mode];
  std::string seed;
  // Highest digit first, with no leading zero: seed 64 has the digits 1 and 0, written "BA" after
  // a count of 2. Seed 0 writes no digit at all.
  for (uint64_t s = g.seed; s != 0; s >>= 6) seed.insert(seed.begin(), kAlphabet[s & 63]);
  code += kAlphabet[seed.size()];
  code += seed;
  if (!AppendSteps(g.steps, &code)) return std::nullopt;
  const uint32_t crc = Crc24(code);
  for (int shift = 18; shift >= 0; shift -= 6) code += kAlphabet[(crc >> shift) & 63];
  return code;
}

ParsedCode ParseShareCode(std::string_view code, const MoveCheck& check) {
  // Bounds the trimming below, with 64 characters to spare for pasted white space; the exact limit
  // is applied after it.
  if (code.size() > kMaxCodeChars + 64) return Refuse("棋谱码太长，不是本游戏的棋谱码");
  while (!code.empty() && IsSpace(code.front())) code.remove_prefix(1);
  while (!code.empty() && IsSpace(code.back())) code.remove_suffix(1);
  if (code.empty()) return Refuse("棋谱码是空的");
  if (code.size() > kMaxCodeChars) return Refuse("棋谱码太长，不是本游戏的棋谱码");
  for (size_t i = 0; i < code.size(); ++i)
    if (DigitOf(code[i]) < 0) return Refuse("棋谱码第" + std::to_string(i + 1) + "个字符无效");
  // The version first: a newer code may be laid out differently after it.
  const int version = DigitOf(code[0]);
  if (version > kCodeVersion) return Refuse("这是新版游戏的棋谱码，请先更新游戏");
  if (version < 1) return Refuse("棋谱码已损坏");
  if (code.size() < kMinCodeChars) return Refuse("棋谱码不完整");

  const std::string_view body = code.substr(0, code.size() - kChecksumChars);
  uint32_t stated = 0;
  for (char c : code.substr(body.size())) stated = stated << 6 | uint32_t(DigitOf(c));
  if (stated != Crc24(body)) return Refuse("棋谱码已损坏或不完整（校验不符）");

  // Past the checksum only a faulty writer could go wrong; still refused.
  Game g;
  const int mode = DigitOf(body[1]);
  if (mode < 1 || mode > 3) return Refuse("棋谱码已损坏（模式不明）");
  g.mode = static_cast<solver::Mode>(mode);
  const size_t seedDigits = size_t(DigitOf(body[2]));
  // The count can read as high as 63, so it is held against both limits before the seed is cut
  // out.
  if (seedDigits > kMaxSeedDigits || 3 + seedDigits > body.size()) return Refuse("棋谱码已损坏（种子不明）");
  const std::string_view seed = body.substr(3, seedDigits);
  // One spelling per seed: no leading zero digit, nothing beyond 64 bits.
  if (!seed.empty() && (DigitOf(seed[0]) == 0 || (seedDigits == kMaxSeedDigits && DigitOf(seed[0]) >= 16)))
    return Refuse("棋谱码已损坏（种子不明）");
  for (char c : seed) g.seed = g.seed << 6 | uint64_t(DigitOf(c));
  std::optional<std::vector<Step>> steps = ReadSteps(body.substr(3 + seedDigits));
  if (!steps) return Refuse("棋谱码已损坏（着法不明）");
  g.steps = std::move(*steps);

  // Without a `check` the code is refused, not passed on unverified.
  if (std::optional<std::string> why = check ? check(g) : std::optional<std::string>("棋谱无法核对"))
    return Refuse(std::move(*why));
  return {std::move(g), {}};
}

}  // namespace zorvat::records
