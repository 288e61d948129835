#pragma once
// What the game reads from files, for a fuzzer: the kept game's text,
// settings.json, account.json and fonts.cache. An input's first byte picks
// the reader ('k', 's', 'a', 'f'), the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvat::fuzz {

// Inputs each reader takes whole, the picking byte first.
std::vector<std::string> Seeds();
// Pieces a mutation splices in: the files' own words and edge values.
const std::vector<std::string>& Tokens();

}  // namespace zorvat::fuzz

// Reads one input; aborts (with the broken promise on stderr) when a reader
// crashes, throws, or refuses a file without saying why.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
