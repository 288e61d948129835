#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/draw_list.h"
#include "engine/backend/sdl/fonts.h"
#include "engine/backend/sdl/text_cache.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_FRect;
struct SDL_Color;

namespace eng::sdl {

// Where the game's logical screen sits on the output: fitted whole and
// centred, `scale` device pixels per logical pixel, in the device-pixel
// rectangle (vx, vy, vw, vh) of an output of ow x oh.
struct Fit {
  int lw = 0, lh = 0;
  int ow = 0, oh = 0;
  float scale = 1;
  float vx = 0, vy = 0, vw = 0, vh = 0;
  bool margins() const { return vx >= 0.5f || vy >= 0.5f; }
  bool operator==(const Fit&) const = default;
};
// The fit of an lw x lh screen on an ow x oh output, inside the insets
// (device pixels the screen keeps clear of: a notch, rounded corners).
struct Insets {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Insets&) const = default;
};
Fit FitScreen(int lw, int lh, int ow, int oh, Insets keepClear = {});

// Executes draw lists on an SDL renderer, the game's screen fitted on the
// output. Uploads images once per id and version; keeps rendered text.
class DrawListRenderer {
 public:
  // `renderer` may be null until SetRenderer (once): nothing is drawn before.
  DrawListRenderer(SDL_Renderer* renderer, std::shared_ptr<FontLibrary> fonts);
  ~DrawListRenderer();
  void SetRenderer(SDL_Renderer* renderer);
  // Renders the texts of `list` at the current density ahead of its first
  // Draw, which then only uploads them; needs no renderer yet.
  void PrepareTexts(const DrawList& list);
  size_t preparedTexts() const { return texts_.prepared(); }
  // Draws the texts `other` prepared from its surfaces (scaled to this
  // renderer's density), leaving them to it; `other` must outlive this
  // renderer's draws.
  void BorrowPreparedTexts(const DrawListRenderer& other) {
    texts_.BorrowPreparedFrom(&other.texts_, other.scale_);
  }
  // For a renderer that draws one frame: pictures drawn smaller are
  // stretched, not shrunk once to a copy (which pays only over frames).
  void SetOneFrame() { oneFrame_ = true; }
  DrawListRenderer(const DrawListRenderer&) = delete;
  DrawListRenderer& operator=(const DrawListRenderer&) = delete;

  // Clears the target, draws `list` and leaves presenting to the caller.
  void Draw(const DrawList& list);
  // Where the screen goes; text is rasterised at its density. Call after
  // the output size changed.
  void SetFit(const Fit& fit);
  const Fit& fit() const { return fit_; }
  // The density text is rasterised at alone (SetFit sets it to the fit's).
  void SetOutputScale(float scale);
  float outputScale() const { return scale_; }
  // A picture for the margins: the screen's backdrop continued, its screen
  // part centred and at the screen's scale (mx, my logical pixels of it
  // each side). Drawn behind the screen on every whole repaint; without it
  // the margins are the dark clear colour.
  void SetSurround(ImagePtr picture, int mx, int my);
  const ImagePtr& surround() const { return surround_; }
  int surroundX() const { return surroundX_; }
  int surroundY() const { return surroundY_; }

  // Whether `list` would draw what was drawn last (including image pixels).
  bool SameAsLast(const DrawList& list) const;
  // The next Draw repaints the whole screen (its pixels may be gone).
  void ForgetLast() { hasLast_ = false; }

  // On the software renderer the target keeps the last picture, so Draw
  // repaints only the rectangles (logical pixels) where the list differs
  // from the last one. Empty after a whole repaint.
  const std::vector<Rect>& lastRepaint() const { return repaint_; }
  bool lastDrawWasWhole() const { return whole_; }

  // Largest texture the device takes (0: no limit); set from the renderer.
  void SetMaxTextureSize(int w, int h) {
    maxTexW_ = w;
    maxTexH_ = h;
  }

  size_t textCacheSize() const { return texts_.size(); }
  // Height in pixels of the tallest text texture held.
  int tallestTextTexture() const { return texts_.tallest(); }
  size_t imageCacheSize() const { return images_.size(); }

 private:
  struct ImageEntry {
    std::weak_ptr<const Image> image;
    uint64_t version = 0;
    SDL_Texture* tex = nullptr;
    bool opaque = false;  // every pixel solid: copied without blending
  };

  struct Target {  // what a kept picture depends on besides the list
    int ow = 0, oh = 0, vx = 0, vy = 0, vw = 0, vh = 0;
    float scale = 0;
    bool operator==(const Target&) const = default;
  };
  Target CurrentTarget() const;
  // The rectangles where `list` differs from the last picture, with
  // `extra`; false: repaint it all.
  bool Damage(const DrawList& list, const std::vector<Rect>& extra, std::vector<Rect>& out);
  // Where `d` may leave pixels, margins included; empty for clip markers.
  Rect Bounds(const DrawItem& d);
  void DrawItems(const DrawList& list, const Rect* area);
  void DrawQuad(const DrawItem& d, const ImagePtr& img);
  void DrawText(const DrawItem& d);
  void DrawRibbon(const DrawItem& d);
  void PushClip(const Rect& r);
  void PopClip();
  SDL_Texture* ImageTexture(const ImagePtr& img, bool* opaque = nullptr);
  // Software rendering only: `img` shrunk once to the device size it is drawn
  // at, so each frame is a plain blit instead of a filtered stretch.
  // `settled` false: a size not asked for twice yet, drawn unshrunk for now.
  ImagePtr PreScaled(const ImagePtr& img, int w, int h, bool& settled);
  const TextCache::Entry* TextTexture(const DrawItem& d, uint32_t rgb);
  Rect TextRect(const DrawItem& d, const TextCache::Entry& e) const;
  void PurgeImages();
  bool CoversScreen(const DrawItem& d);

  void UseWholeOutput();
  void UseScreen();

  SDL_Renderer* r_;
  std::shared_ptr<FontLibrary> fonts_;
  Fit fit_;
  ImagePtr surround_;
  int surroundX_ = 0, surroundY_ = 0;
  TextCache texts_;
  float scale_ = 1;
  int maxTexW_ = 0, maxTexH_ = 0;
  std::unordered_map<uint64_t, ImageEntry> images_;
  struct ScaledEntry {
    std::weak_ptr<const Image> source;
    uint64_t version = 0;
    ImagePtr scaled;
  };
  std::map<std::tuple<uint64_t, int, int>, ScaledEntry> scaled_;
  std::unordered_map<uint64_t, std::pair<int, int>> lastSize_;  // last device size asked per image
  bool software_ = false;
  bool oneFrame_ = false;
  // One white texel: on a GPU, solid shapes are drawn through the pictures'
  // own shader program, so the first frame compiles one program, not two
  // (each compile holds a browser page). None for the software renderer.
  SDL_Texture* white_ = nullptr;
  void FillSolid(const SDL_FRect& dst, const SDL_Color& c, bool blend);
  std::vector<Rect> clips_;
  const Rect* area_ = nullptr;  // the repainted rectangle: the outermost clip

  bool hasLast_ = false;
  DrawList last_;
  std::vector<uint64_t> lastVersions_;
  std::vector<uint64_t> lastItemVersions_;  // per item, 0 without an image
  Target lastTarget_;
  std::vector<Rect> unsettled_;  // drawn last time in a look that changes next time
  std::vector<Rect> repaint_;
  std::vector<ImagePtr> resolved_;  // per item: the picture a quad is drawn from
  std::vector<Rect> stretched_;     // quads not drawn pixel for pixel
  bool whole_ = true;
  int drawsSincePurge_ = 0;

  static constexpr size_t kMaxScaled = 128;
};

}  // namespace eng::sdl
