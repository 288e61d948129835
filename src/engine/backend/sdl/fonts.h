#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine.h"

typedef struct _TTF_Font TTF_Font;

namespace eng::sdl {

enum class FaceKind { Regular, Bold, Serif };

struct FontFace {
  std::string path;
  int index = 0;
  bool syntheticBold = false;  // no bold file: embolden the regular face
};

// What the game asks of its faces, handed in by the app: the families
// fontconfig looks for, the characters a face must have to be taken, and
// what to tell the user when there is none.
struct FontRequest {
  std::string sansFamily = "sans-serif";  // regular, and bold as "<family>:bold"
  std::string serifFamily = "serif:bold";
  std::u32string probe;          // empty: any face will do
  std::string script = "the";    // names the characters in messages: "no <script> font found"
  std::string familySuffix;      // in a collection, prefer the face whose family ends so
  std::string missingHint;       // appended when fontconfig finds nothing
};

// The three faces the game draws with and their opened sizes.
class FontLibrary {
 public:
  FontLibrary() = default;
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Finds the faces (overrides first, else fontconfig) and checks that they
  // cover the request's characters; an override that is no such font is one
  // error line and fontconfig's face is taken instead. TTF_Init must have run. On failure
  // `error` says why. With a `cacheFile`, what was found is remembered there
  // and taken from there on the next start while it still holds.
  bool Init(const std::string& sansOverride, const std::string& serifOverride, const FontRequest& request,
            std::string& error, const std::string& cacheFile = {});
  const FontFace& face(FaceKind k) const { return faces_[int(k)]; }

  // The face at `pixelSize` (at least 1). Null only if the file went away.
  // Each face is opened once and resized on demand (an opened CJK face
  // costs about a megabyte), so the font returned keeps that size only
  // until the next Get of the same kind.
  TTF_Font* Get(FaceKind kind, int pixelSize);

 private:
  bool Discover(const std::string& sansOverride, const std::string& serifOverride, const FontRequest& request,
                std::string& error, bool& refused);
  // Opens every face once, so that a broken file fails at start, not mid-game.
  bool OpenAll(std::string& error);
  void CloseAll();

  std::array<FontFace, 3> faces_;
  TTF_Font* open_[3] = {};
  int size_[3] = {};
};

// Splits `text` into lines no wider than `width` pixels in `font`: breaks
// anywhere between Chinese characters, at spaces between Latin words, and at
// every '\n'. Closing punctuation never starts a line. A word wider than the
// line is cut between characters.
std::vector<std::string> BreakLines(TTF_Font* font, const std::string& text, float width);
// Height of `lines` lines as the wrapped renderer lays them out.
int LinesHeight(TTF_Font* font, size_t lines);
// The width in device pixels at which a wrapped text `logicalWidth` logical
// pixels wide is broken, at `scale` device pixels per logical pixel.
inline int DeviceWrapWidth(int logicalWidth, float scale) {
  return std::max(1, int(std::lround(float(logicalWidth) * scale)));
}

// Measures with the real faces, exactly as the renderer breaks lines and
// draws them: at the output density (whose glyphs round to other widths and
// heights than the logical size's), in logical pixels.
class FontTextMetrics : public TextMetrics {
 public:
  explicit FontTextMetrics(std::shared_ptr<FontLibrary> fonts) : fonts_(std::move(fonts)) {}
  float WrappedHeight(const std::string& text, float fontSize, float width, bool bold) const override;
  float LineWidth(const std::string& text, float fontSize, bool bold) const override;
  // Device pixels per logical pixel, as DrawListRenderer::SetOutputScale.
  void SetOutputScale(float scale);

 private:
  std::shared_ptr<FontLibrary> fonts_;
  float scale_ = 1;
  mutable std::map<std::tuple<std::string, int, int, bool>, float> cache_;
};

}  // namespace eng::sdl
