#pragma once
// The normal mode's early positions, valued once: where the search would be
// widest, the answer is looked up. Written by bench/hints/make_book.cpp.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvat::solver {

// Every position with this many soldiers or more that the normal mode can
// reach from its opening is in the book.
constexpr int kBookMinPieces = 19;

// The fewest pieces reachable from the soldiers `canonicalOcc` (the least of
// the eight images of the plane), or 0 when the book has no such position.
int BookValue(uint64_t canonicalOcc);

// What the book adds to the program, and every entry, for the tests.
size_t BookBytes();
struct BookEntry {
  uint64_t occ;
  int value;
};
std::vector<BookEntry> AllBookEntries();

}  // namespace zorvat::solver
