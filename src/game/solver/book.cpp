/*
 * Finds a position's value in a compressed table sorted by plane. The index holds the first entry
 * of each block of up to 64 whole; later ones are coded as gaps from their predecessor, so a block
 * decodes only from its start. A lookup binary-searches the index, then walks one block.
 */
#include "game/solver/book.h"

#include <algorithm>
#include <iterator>

namespace zorvat::solver {

#if defined(__EMSCRIPTEN__)
// Left out of the browser build: 2 MB more for every first visit, where the
// search answers these positions too, only slower.
int BookValue(uint64_t) { return 0; }
size_t BookBytes() { return 0; }
std::vector<BookEntry> AllBookEntries() { return {}; }
#else
namespace {

#include "game/solver/book_data.inc"

constexpr uint64_t kOccMask = (uint64_t{1} << 33) - 1;
constexpr int kBlock = 64;

class Reader {
 public:
  explicit Reader(uint64_t bit) : bit_(bit) {}
  uint64_t Bits(int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i, ++bit_) v |= ((kBookCodes[bit_ >> 6] >> (bit_ & 63)) & 1) << i;
    return v;
  }
  uint64_t Unary() {
    uint64_t q = 0;
    while (Bits(1)) ++q;
    return q;
  }

 private:
  uint64_t bit_;
};

// Walks block `b` from its first entry; `visit(occ, value)` returns true to stop.
template <class Visit>
void WalkBlock(size_t b, Visit visit) {
  // The low 33 bits are the plane, the next 6 its value, the rest the bit offset of the block's
  // codes.
  const uint64_t head = kBookIndex[b];
  uint64_t occ = head & kOccMask;
  int value = int((head >> 33) & 63);
  if (visit(occ, value)) return;
  Reader r(head >> 39);
  const size_t end = std::min<size_t>(kBookEntries, (b + 1) * kBlock);
  for (size_t i = b * kBlock + 1; i < end; ++i) {
    const uint64_t q = r.Unary();
    // Gaps are stored less one, so quotient 0 with remainder 0 means the next integer up.
    occ += ((q << kBookRiceBits) | r.Bits(kBookRiceBits)) + 1;
    value = int(r.Bits(2)) + 1;
    // Codes 0 to 2 mean values 1 to 3; code 3 becomes 4 here, the mark that a 6-bit value follows.
    if (value == 4) value = int(r.Bits(6));
    if (visit(occ, value)) return;
  }
}

}  // namespace

int BookValue(uint64_t canonicalOcc) {
  const auto after = std::upper_bound(std::begin(kBookIndex), std::end(kBookIndex), canonicalOcc,
                                      [](uint64_t k, uint64_t e) { return k < (e & kOccMask); });
  if (after == std::begin(kBookIndex)) return 0;
  int found = 0;
  WalkBlock(size_t(after - std::begin(kBookIndex)) - 1, [&](uint64_t occ, int value) {
    if (occ == canonicalOcc) found = value;
    // Planes rise within a block, so reaching a larger one proves the key absent.
    return occ >= canonicalOcc;
  });
  return found;
}

size_t BookBytes() { return sizeof kBookIndex + sizeof kBookCodes; }

std::vector<BookEntry> AllBookEntries() {
  std::vector<BookEntry> out;
  out.reserve(kBookEntries);
  for (size_t b = 0; b < std::size(kBookIndex); ++b)
    WalkBlock(b, [&](uint64_t occ, int value) {
      out.push_back({occ, value});
      return false;
    });
  return out;
}
#endif

}  // namespace zorvat::solver
