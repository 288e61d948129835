#include "game/solver/book.h"

#include <algorithm>
#include <iterator>

namespace zorvat::solver {
namespace {

constexpr uint64_t kBook[] = {
#include "game/solver/book_data.inc"
};

constexpr uint64_t kOccMask = (uint64_t{1} << 33) - 1;

}  // namespace

int BookValue(uint64_t canonicalOcc) {
  const auto it = std::lower_bound(std::begin(kBook), std::end(kBook), canonicalOcc,
                                   [](uint64_t e, uint64_t k) { return (e & kOccMask) < k; });
  if (it == std::end(kBook) || (*it & kOccMask) != canonicalOcc) return 0;
  return int(*it >> 33);
}

size_t BookBytes() { return sizeof kBook; }

}  // namespace zorvat::solver
