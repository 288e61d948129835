#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/backend/sdl/fonts.h"

namespace eng::sdl {

// What font discovery found, remembered between runs in a small file, so
// that a start need not load fontconfig's configuration. An entry holds for
// one request (families, characters, overrides) and as long as each face's
// file keeps its size and modification time; otherwise the faces are found
// again.
using FaceChoice = std::array<FontFace, 3>;  // indexed by FaceKind

// Identifies the request the faces were found for.
std::string FontCacheKey(const FontRequest& request, const std::string& sansOverride,
                         const std::string& serifOverride);

// The faces remembered for `key`; none when the file is absent, is for
// another request, or names a font file that is gone or changed. A file that
// cannot be read as a cache is reported on one line.
std::optional<FaceChoice> LoadFontCache(const std::string& path, const std::string& key);

// Writes the file whole or leaves the old one; false when it cannot.
bool SaveFontCache(const std::string& path, const std::string& key, const FaceChoice& faces);

}  // namespace eng::sdl
