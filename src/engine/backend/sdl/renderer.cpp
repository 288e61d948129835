/*
 * Draws a DrawList through an SDL_Renderer and, when that renderer is software, repaints just the
 * parts that changed. Draw settles which picture stands for each quad, lets Damage compare the
 * list with the last one drawn, and then runs DrawItems over the whole screen or once per damaged
 * rectangle. Afterwards it stores the list, the image versions and the target as the baseline for
 * the next frame; a new fit, scale or surround drops that baseline through hasLast_. Textures are
 * cached by image id and uploaded again when an image's version moves on. A renderer must be set
 * before anything is drawn.
 */
#include "engine/backend/sdl/renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace eng::sdl {
namespace {

// Clamped before the cast, which would wrap: 1.2 gives 255, where 306 cut to eight bits would give
// 50.
Uint8 U8(float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Linear filtering mixes in the colour of fully transparent neighbours; give
// them the colour of the visible pixels next to them so edges stay clean.
std::vector<uint32_t> BleedEdges(const Image& img) {
  // Reads come from the image and writes go to the copy, so colour spreads exactly one pixel and
  // not on from pixels just filled.
  std::vector<uint32_t> out = img.pixels;
  const int w = img.width, h = img.height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = img.pixels[size_t(y) * w + x];
      if ((p >> 24) != 0) continue;
      unsigned r = 0, g = 0, b = 0, n = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          uint32_t q = img.pixels[size_t(ny) * w + nx];
          if ((q >> 24) == 0) continue;
          r += q & 0xFF;
          g += (q >> 8) & 0xFF;
          b += (q >> 16) & 0xFF;
          ++n;
        }
      }
      // The top byte stays 0, so the pixel remains invisible and gains colour alone. With no
      // visible neighbour it keeps what it had.
      if (n) out[size_t(y) * w + x] = (r / n) | ((g / n) << 8) | ((b / n) << 16);
    }
  }
  return out;
}

// Rounds outwards so that a partly covered pixel is included: x 1.2 with width 2.5 ends at 3.7 and
// becomes x 1, width 3.
SDL_Rect OuterRect(const Rect& r) {
  int x0 = int(std::floor(r.x)), y0 = int(std::floor(r.y));
  int x1 = int(std::ceil(r.x + r.w)), y1 = int(std::ceil(r.y + r.h));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Rectangles that do not meet give a size of zero, not a negative one; the clip stack takes that
// as "nothing visible".
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void Versions(const DrawList& list, std::vector<uint64_t>& out) {
  out.clear();
  for (const DrawItem& d : list.items)
    if (d.image) out.push_back(d.image->version);
}

}  // namespace

// The text cache is built from the member, since the parameter has been moved from by then; fonts_
// must therefore be declared before texts_. Without a renderer here, SetRenderer has to follow
// before the first Draw.
DrawListRenderer::DrawListRenderer(SDL_Renderer* renderer, std::shared_ptr<FontLibrary> fonts)
    : r_(nullptr), fonts_(std::move(fonts)), texts_(nullptr, fonts_) {
  if (renderer) SetRenderer(renderer);
}

void DrawListRenderer::SetRenderer(SDL_Renderer* renderer) {
  r_ = renderer;
  texts_.SetRenderer(renderer);
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(r_, &info) == 0) {
    SetMaxTextureSize(info.max_texture_width, info.max_texture_height);
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
  if (!software_) {
    white_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    const uint32_t texel = 0xffffffffu;
    if (white_ && SDL_UpdateTexture(white_, nullptr, &texel, 4) != 0) {
      SDL_DestroyTexture(white_);
      // Null tells FillSolid and DrawRibbon to draw without a texture, as they do for the software
      // renderer.
      white_ = nullptr;
    }
  }
  if (fit_ == Fit{}) {
    // Until told otherwise the screen is the whole output, pixel for pixel.
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r_, &ow, &oh);
    fit_ = FitScreen(ow, oh, ow, oh);
  }
}

// Rasterises ahead of time what DrawText will look up, so the skip test, the colour packing and
// the second, black entry for a shadow must match it. The current scale is used: set the fit
// first.
void DrawListRenderer::PrepareTexts(const DrawList& list) {
  for (const DrawItem& d : list.items) {
    if (d.kind != DrawItem::Text || d.text.empty() || d.fontSize <= 0 || d.color.a <= 0) continue;
    texts_.Prepare(d, U8(d.color.r) | (U8(d.color.g) << 8) | (U8(d.color.b) << 16), scale_);
    if (d.shadow) texts_.Prepare(d, 0, scale_);
  }
}

// Must run while the SDL_Renderer still exists: destroying a renderer frees its textures, and
// these pointers would then dangle.
DrawListRenderer::~DrawListRenderer() {
  for (auto& [id, e] : images_) SDL_DestroyTexture(e.tex);
  if (white_) SDL_DestroyTexture(white_);
}

// A white texel multiplied by the colour and alpha mods comes out as `c`. With `blend` off the
// pixels are overwritten, alpha included.
void DrawListRenderer::FillSolid(const SDL_FRect& dst, const SDL_Color& c, bool blend) {
  const SDL_BlendMode mode = blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
  if (!white_) {
    SDL_SetRenderDrawBlendMode(r_, mode);
    SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(r_, &dst);
    return;
  }
  SDL_SetTextureBlendMode(white_, mode);
  SDL_SetTextureColorMod(white_, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(white_, c.a);
  SDL_RenderCopyF(r_, white_, nullptr, &dst);
}

// Fits a logical screen of lw x lh into an output of ow x oh, centred between the insets. 800x600
// in 1920x1080 without insets: the ratios are 2.4 and 1.8, the smaller wins, the picture is
// 1440x1080 and its corner is at 240, 0.
Fit FitScreen(int lw, int lh, int ow, int oh, Insets k) {
  Fit f;
  f.lw = std::max(1, lw), f.lh = std::max(1, lh);
  f.ow = std::max(1, ow), f.oh = std::max(1, oh);
  // Insets that leave less than half the output are taken as none.
  auto sane = [](float v) { return std::isfinite(v) ? std::max(0.0f, v) : 0.0f; };
  k = {sane(k.left), sane(k.top), sane(k.right), sane(k.bottom)};
  // One bad pair discards all four: left 600 and right 400 of 1920 exceed 960, so top and bottom
  // are dropped too.
  if (k.left + k.right > 0.5f * f.ow || k.top + k.bottom > 0.5f * f.oh) k = {};
  const float aw = f.ow - k.left - k.right, ah = f.oh - k.top - k.bottom;
  f.scale = std::min(aw / f.lw, ah / f.lh);
  f.vw = f.lw * f.scale, f.vh = f.lh * f.scale;
  // Whole device pixels for the corner, so the picture is not resampled
  // half a pixel off at every size.
  f.vx = std::floor(k.left + (aw - f.vw) / 2), f.vy = std::floor(k.top + (ah - f.vh) / 2);
  return f;
}

void DrawListRenderer::SetFit(const Fit& fit) {
  if (fit == fit_) return;
  fit_ = fit;
  // Cleared here as well because SetOutputScale returns early when the scale is unchanged, and a
  // picture that merely moved needs a full repaint too.
  hasLast_ = false;
  SetOutputScale(fit.scale);
}

// This is the density for text and for shrunk pictures; geometry keeps using fit_.scale. The two
// part outside the clamp: at a fit of 10, text is rasterised at 8 and stretched.
void DrawListRenderer::SetOutputScale(float scale) {
  scale = std::clamp(scale, 0.25f, 8.0f);
  if (std::fabs(scale - scale_) < 1e-3f) return;
  scale_ = scale;
  // Text was rasterised for the old density.
  texts_.Clear();
  hasLast_ = false;
}

// `mx`, `my` is the point of the picture, in logical pixels, that lies under the screen's top left
// corner. The margins are painted in a full repaint alone, hence the dropped baseline.
void DrawListRenderer::SetSurround(ImagePtr picture, int mx, int my) {
  surround_ = std::move(picture);
  surroundX_ = mx, surroundY_ = my;
  hasLast_ = false;
}

// Device pixels over the whole output: the margins, and what SDL's own
// event watch maps touches through between frames (so they stay the
// window's, for the app to map through the fit).
void DrawListRenderer::UseWholeOutput() {
  SDL_RenderSetScale(r_, 1, 1);
  SDL_RenderSetViewport(r_, nullptr);
}

// Logical pixels on the fitted screen.
void DrawListRenderer::UseScreen() {
  // The scale goes back to 1 first because SDL reads a viewport in scaled units, while this
  // rectangle is in device pixels.
  SDL_RenderSetScale(r_, 1, 1);
  SDL_Rect vp{int(fit_.vx), int(fit_.vy), int(std::ceil(fit_.vw)), int(std::ceil(fit_.vh))};
  SDL_RenderSetViewport(r_, &vp);
  SDL_RenderSetScale(r_, fit_.scale, fit_.scale);
}

// List equality alone is not enough: an image changed in place is still the same object in both
// lists, so the versions noted at the last draw are compared too.
bool DrawListRenderer::SameAsLast(const DrawList& list) const {
  if (!hasLast_ || !(list == last_)) return false;
  std::vector<uint64_t> v;
  Versions(list, v);
  return v == lastVersions_;
}

// True when the item hides everything beneath it, so that clearing can be skipped. Asking may
// create or refresh the image's texture, which the draw that follows then finds in the cache.
bool DrawListRenderer::CoversScreen(const DrawItem& d) {
  if (d.kind != DrawItem::Quad || !d.image || d.color.a < 1.0f) return false;
  const int lw = fit_.lw, lh = fit_.lh;
  if (lw <= 0 || lh <= 0) return false;
  if (d.dest.x > 0 || d.dest.y > 0 || d.dest.x + d.dest.w < lw || d.dest.y + d.dest.h < lh) return false;
  bool opaque = false;
  return ImageTexture(d.image, &opaque) && opaque;
}

// The viewport is read as it stands, so two targets compare fairly just when both were taken under
// UseScreen.
DrawListRenderer::Target DrawListRenderer::CurrentTarget() const {
  Target t;
  SDL_GetRendererOutputSize(r_, &t.ow, &t.oh);
  SDL_Rect vp;
  SDL_RenderGetViewport(r_, &vp);
  t.vx = vp.x, t.vy = vp.y, t.vw = vp.w, t.vh = vp.h;
  t.scale = scale_;
  return t;
}

// The logical area an item may touch; empty when it paints nothing. If it came out too small, a
// partial repaint would leave stale pixels behind.
Rect DrawListRenderer::Bounds(const DrawItem& d) {
  // Room for rounding to device pixels and for linear filtering.
  const float m = 2.0f + 2.0f / scale_;
  auto grow = [m](Rect r, float extra = 0) {
    return Rect{r.x - m - extra, r.y - m - extra, r.w + 2 * (m + extra), r.h + 2 * (m + extra)};
  };
  switch (d.kind) {
    case DrawItem::Quad:
      return grow(d.dest);
    case DrawItem::ClipPush:
      return grow(d.dest);  // what it lets through changes with it
    case DrawItem::ClipPop:
      return {};
    case DrawItem::Text: {
      if (d.text.empty() || d.fontSize <= 0) return {};
      uint32_t rgb = U8(d.color.r) | (U8(d.color.g) << 8) | (U8(d.color.b) << 16);
      // The size of a text is known from its rasterised entry, so this may rasterise it.
      const TextCache::Entry* e = TextTexture(d, rgb);
      if (!e) return {};
      Rect r = TextRect(d, *e);
      // The shadow's farthest copy lies two offsets down, so this must follow the offsets in
      // DrawText: at size 48 the offset is 2 and the growth 4.
      return grow(r, d.shadow ? 2 * std::max(1.0f, d.fontSize / 24.0f) : 0);
    }
    case DrawItem::Ribbon: {
      if (d.points.empty()) return {};
      float x0 = d.points[0].x, y0 = d.points[0].y, x1 = x0, y1 = y0, hw = 0;
      for (const Vec2& p : d.points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
      // Widths reach to each side of the line, so the largest is added all round.
      for (float w : d.widths) hw = std::max(hw, w);
      return grow({x0, y0, x1 - x0, y1 - y0}, hw);
    }
  }
  return {};
}

namespace {

// Rectangles that merely touch do not overlap. Empty bounds at the origin also miss any repaint
// area, as those start at 0 or beyond.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Rect Union(const Rect& a, const Rect& b) {
  float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Whole logical pixels inside the screen; empty when nothing is left.
Rect Snap(const Rect& r, int w, int h) {
  float x0 = std::max(0.0f, std::floor(r.x)), y0 = std::max(0.0f, std::floor(r.y));
  float x1 = std::min(float(w), std::ceil(r.x + r.w)), y1 = std::min(float(h), std::ceil(r.y + r.h));
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Unlike Versions this keeps one entry per item, 0 for no image, so that an index into the last
// list also finds its version.
void ItemVersions(const DrawList& list, std::vector<uint64_t>& out) {
  out.clear();
  for (const DrawItem& d : list.items) out.push_back(d.image ? d.image->version : 0);
}

}  // namespace

// Fills `out` with the rectangles to repaint and returns true, or returns false when the whole
// screen must be drawn; `out` is then not to be used. True with an empty `out` means that nothing
// changed.
bool DrawListRenderer::Damage(const DrawList& list, const std::vector<Rect>& extra, std::vector<Rect>& out) {
  out.clear();
  if (!hasLast_ || !(CurrentTarget() == lastTarget_)) return false;
  const int lw = fit_.lw, lh = fit_.lh;
  if (lw <= 0 || lh <= 0) return false;
  const auto& now = list.items;
  const auto& was = last_.items;
  auto same = [&](size_t i, size_t j) {
    return now[i] == was[j] && (now[i].image ? now[i].image->version : 0) == lastItemVersions_[j];
  };
  // What differs lies between the common head and the common tail; an item
  // that moved, appeared, went or changed order repaints where it was and
  // where it is.
  size_t head = 0;
  while (head < now.size() && head < was.size() && same(head, head)) ++head;
  // The head is taken off both lengths so that no item counts in both runs. From A A to A A A the
  // head is 2 and the tail 0, and just the third item is repainted.
  size_t tail = 0;
  while (tail < now.size() - head && tail < was.size() - head &&
         same(now.size() - 1 - tail, was.size() - 1 - tail))
    ++tail;
  std::vector<Rect> rects = extra;
  for (size_t i = head; i < was.size() - tail; ++i) rects.push_back(Bounds(was[i]));
  for (size_t i = head; i < now.size() - tail; ++i) rects.push_back(Bounds(now[i]));

  for (const Rect& r : rects) {
    Rect s = Snap(r, lw, lh);
    if (s.w > 0) out.push_back(s);
  }
  // Neighbours repaint as one: each rectangle walks the whole list.
  constexpr float kNear = 16;
  // Starts over after each merge: the union may now reach a rectangle already passed, and the
  // erase has shifted the indices.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < out.size() && !merged; ++i)
      for (size_t j = i + 1; j < out.size() && !merged; ++j) {
        // Widening one of the two is enough to join gaps under 16: spans 0 to 10 and 20 to 30
        // become 0 to 30.
        Rect a{out[i].x - kNear, out[i].y - kNear, out[i].w + 2 * kNear, out[i].h + 2 * kNear};
        if (!Overlap(a, out[j])) continue;
        out[i] = Union(out[i], out[j]);
        out.erase(out.begin() + long(j));
        merged = true;
      }
  }
  // A stretched copy samples its picture by where the clip cuts it: such an
  // item is repainted whole or not at all, as a full repaint draws it.
  auto inside = [](const Rect& a, const Rect& b) {
    return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
  };
  // Repeats until nothing grows, since a rectangle enlarged for one stretched item may now cut
  // through another.
  for (bool grown = true; grown;) {
    grown = false;
    for (const Rect& b : stretched_) {
      // Cut to the screen, so that an item hanging over the edge does not inflate the area
      // measured below.
      Rect s = Snap(b, lw, lh);
      for (Rect& r : out)
        if (s.w > 0 && Overlap(s, r) && !inside(r, s)) r = Union(r, s), grown = true;
    }
    for (bool merged = grown; merged;) {
      merged = false;
      for (size_t i = 0; i < out.size() && !merged; ++i)
        for (size_t j = i + 1; j < out.size() && !merged; ++j)
          if (Overlap(out[i], out[j])) {
            out[i] = Union(out[i], out[j]);
            out.erase(out.begin() + long(j));
            merged = true;
          }
    }
  }
  // Many scattered rectangles would each walk the list, so past eight their common bounding box is
  // taken instead.
  if (out.size() > 8) {
    Rect all = out[0];
    for (const Rect& r : out) all = Union(all, r);
    out.assign(1, all);
  }
  // On an 800x600 screen the limit is 240000: a 500x400 change is repainted alone, a 500x500 one
  // repaints everything.
  float area = 0;
  for (const Rect& r : out) area += r.w * r.h;
  // Past half the screen a plain repaint is as cheap and simpler.
  return area <= 0.5f * float(lw) * float(lh);
}

void DrawListRenderer::Draw(const DrawList& list) {
  UseScreen();
  // Which picture each image is drawn from is settled once per frame, so
  // that every repainted rectangle shows the same one.
  std::vector<Rect> unsettled;
  // Runs parallel to list.items; DrawItems looks up the picture by the item's index.
  resolved_.assign(list.items.size(), nullptr);
  stretched_.clear();
  float sx = 1, sy = 1;
  SDL_RenderGetScale(r_, &sx, &sy);
  for (size_t i = 0; i < list.items.size(); ++i) {
    const DrawItem& d = list.items[i];
    if (d.kind != DrawItem::Quad || !d.image) continue;
    resolved_[i] = d.image;
    // Other renderers repaint whole and scale for themselves, so they need neither shrunk pictures
    // nor the stretched list.
    if (!software_ || oneFrame_ || d.dest.w <= 0 || d.dest.h <= 0 || d.color.a <= 0) continue;
    int dw = int(std::lround(d.dest.w * scale_)), dh = int(std::lround(d.dest.h * scale_));
    // Shrinks when both sides get smaller: a 256x256 image shown at 64x64 with scale 1.5 is drawn
    // from a 96x96 copy.
    if (dw > 0 && dh > 0 && dw < d.image->width && dh < d.image->height) {
      bool settled = true;
      resolved_[i] = PreScaled(d.image, dw, dh, settled);
      if (!settled) unsettled.push_back(Bounds(d));
    }
    // SDL cuts a copy's size to whole pixels: only a whole size is copied
    // pixel for pixel.
    if (int(d.dest.w * sx) != resolved_[i]->width || int(d.dest.h * sy) != resolved_[i]->height)
      stretched_.push_back({std::floor(d.dest.x) - 1, std::floor(d.dest.y) - 1, d.dest.w + 3, d.dest.h + 3});
  }
  repaint_.clear();
  // Last frame's unsettled pictures are repainted in their final look.
  whole_ = !(software_ && Damage(list, unsettled_, repaint_));
  // Replaced after Damage has read the previous frame's set.
  unsettled_ = std::move(unsettled);

  if (whole_) {
    // A solid full-screen backdrop paints every pixel of the screen anyway;
    // the margins get the surround, or the clear colour.
    SDL_Texture* around = nullptr;
    bool aroundOpaque = false;
    if (fit_.margins() && surround_) around = ImageTexture(surround_, &aroundOpaque);
    UseWholeOutput();
    // The whole output is in device pixels, so the surround is scaled by hand: a corner at 240, an
    // offset of 100 and scale 1.8 put its left edge at 60.
    const float s = fit_.scale;
    SDL_FRect dst{fit_.vx - surroundX_ * s, fit_.vy - surroundY_ * s, surround_ ? surround_->width * s : 0,
                  surround_ ? surround_->height * s : 0};
    const bool covered = around && aroundOpaque && dst.x <= 0 && dst.y <= 0 && dst.x + dst.w >= fit_.ow &&
                         dst.y + dst.h >= fit_.oh;
    if (!covered && !(!fit_.margins() && !list.items.empty() && CoversScreen(list.items.front()))) {
      SDL_SetRenderDrawColor(r_, 22, 16, 12, 255);
      SDL_RenderClear(r_);
    }
    if (around) {
      SDL_SetTextureBlendMode(around, aroundOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetTextureColorMod(around, 255, 255, 255);
      SDL_SetTextureAlphaMod(around, 255);
      SDL_RenderCopyF(r_, around, nullptr, &dst);
    }
    UseScreen();
    DrawItems(list, nullptr);
  } else {
    // An empty repaint_ draws nothing and leaves the last picture standing.
    for (const Rect& r : repaint_) DrawItems(list, &r);
  }
  last_ = list;
  Versions(list, lastVersions_);
  ItemVersions(list, lastItemVersions_);
  // Taken before UseWholeOutput: Damage compares it under the screen's viewport, and with the
  // other one it would not match when there are margins or a scale.
  lastTarget_ = CurrentTarget();
  hasLast_ = true;
  UseWholeOutput();
  // Lets go of the shared pictures before PurgeImages looks for those nobody holds.
  resolved_.clear();
  // Texts prepared for a first frame that did not draw them are not kept.
  texts_.DropPrepared();
  if (++drawsSincePurge_ >= 30) {
    drawsSincePurge_ = 0;
    PurgeImages();
  }
}

// With an `area`, painting is confined to it and starts from a fresh background; null means the
// whole screen, which Draw has already prepared.
void DrawListRenderer::DrawItems(const DrawList& list, const Rect* area) {
  area_ = area;
  clips_.clear();
  if (area) {
    SDL_Rect sr = OuterRect(*area);
    SDL_RenderSetClipRect(r_, &sr);
    if (list.items.empty() || !CoversScreen(list.items.front())) {
      // SDL_RenderClear ignores the clip rectangle, so the area is filled instead, with the same
      // colour that Draw clears to.
      FillSolid({float(sr.x), float(sr.y), float(sr.w), float(sr.h)}, {22, 16, 12, 255}, false);
    }
  } else {
    SDL_RenderSetClipRect(r_, nullptr);
  }
  for (size_t i = 0; i < list.items.size(); ++i) {
    const DrawItem& d = list.items[i];
    // SDL reads an empty clip rectangle as "no clipping"; skip instead.
    bool clippedOut = !clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0);
    // Clip items are still handled while clipped out, or the pushes and pops would no longer pair
    // up.
    if (clippedOut && d.kind != DrawItem::ClipPush && d.kind != DrawItem::ClipPop) continue;
    if (area && d.kind != DrawItem::ClipPush && d.kind != DrawItem::ClipPop && !Overlap(Bounds(d), *area))
      continue;
    switch (d.kind) {
      case DrawItem::Quad: DrawQuad(d, resolved_[i]); break;
      case DrawItem::Text: DrawText(d); break;
      case DrawItem::Ribbon: DrawRibbon(d); break;
      case DrawItem::ClipPush: PushClip(d.dest); break;
      case DrawItem::ClipPop: PopClip(); break;
    }
  }
  // An unbalanced list must not leave the next frame clipped.
  clips_.clear();
  area_ = nullptr;
  SDL_RenderSetClipRect(r_, nullptr);
}

void DrawListRenderer::DrawQuad(const DrawItem& d, const ImagePtr& img) {
  if (d.dest.w <= 0 || d.dest.h <= 0 || d.color.a <= 0) return;
  SDL_FRect dst{d.dest.x, d.dest.y, d.dest.w, d.dest.h};
  if (!d.image) {
    FillSolid(dst, {U8(d.color.r), U8(d.color.g), U8(d.color.b), U8(d.color.a)}, true);
    return;
  }
  bool opaque = false;
  SDL_Texture* tex = ImageTexture(img, &opaque);
  if (!tex) return;
  // A solid picture at full alpha needs no blending; a plain copy is far
  // cheaper for the software renderer (the full-screen backdrop).
  SDL_SetTextureBlendMode(tex, opaque && d.color.a >= 1.0f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  // The mods stay on the texture, which other quads may share, so they are set afresh for each
  // draw.
  SDL_SetTextureColorMod(tex, U8(d.color.r), U8(d.color.g), U8(d.color.b));
  SDL_SetTextureAlphaMod(tex, U8(d.color.a));
  SDL_RenderCopyF(r_, tex, nullptr, &dst);
}

// Box-filter shrink with premultiplied alpha, so edges do not darken.
static Image Shrink(const Image& src, int w, int h) {
  Image out(w, h);
  out.debugName = src.debugName + "@" + std::to_string(w) + "x" + std::to_string(h);
  const double sx = double(src.width) / w, sy = double(src.height) / h;
  for (int y = 0; y < h; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < w; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double r = 0, g = 0, b = 0, a = 0, area = 0;
      for (int py = int(y0); py < int(std::ceil(y1)) && py < src.height; ++py) {
        const double wy = std::min(y1, py + 1.0) - std::max(y0, double(py));
        for (int px = int(x0); px < int(std::ceil(x1)) && px < src.width; ++px) {
          // The weight is the part of the source pixel inside the box. Shrinking 10 to 4 makes
          // boxes 2.5 wide: the second spans 2.5 to 5 and takes half of pixel 2 and all of 3 and
          // 4.
          const double wgt = wy * (std::min(x1, px + 1.0) - std::max(x0, double(px)));
          const uint32_t p = src.at(px, py);
          const double pa = double(p >> 24) / 255.0;
          r += wgt * pa * double(p & 0xff);
          g += wgt * pa * double((p >> 8) & 0xff);
          b += wgt * pa * double((p >> 16) & 0xff);
          a += wgt * pa;
          area += wgt;
        }
      }
      if (area <= 0 || a <= 0) continue;
      // Colour is divided by the alpha sum and alpha by the area: an opaque pixel of red 200
      // beside a transparent one gives red 200 at alpha 128.
      const double alpha = a / area;
      auto ch = [&](double v) { return uint32_t(std::clamp(v / a, 0.0, 255.0) + 0.5); };
      out.at(x, y) = ch(r) | (ch(g) << 8) | (ch(b) << 16) | (uint32_t(std::clamp(alpha * 255.0 + 0.5, 0.0, 255.0)) << 24);
    }
  }
  return out;
}

ImagePtr DrawListRenderer::PreScaled(const ImagePtr& img, int w, int h, bool& settled) {
  // Only for a size asked twice in a row, or the first size an image is
  // asked at: an animated size would make a new picture every frame, and a
  // still picture must not change its look between its first two frames.
  auto [seen, fresh] = lastSize_.try_emplace(img->id, w, h);
  // Sizes 64, 70, 70 in turn: the first makes a copy, the second draws the original and reports
  // itself unsettled, the third makes the copy for 70.
  bool steady = fresh || seen->second == std::make_pair(w, h);
  seen->second = {w, h};
  auto key = std::make_tuple(img->id, w, h);
  if (auto it = scaled_.find(key); it != scaled_.end()) {
    // This return leaves `settled` untouched, so the caller must pass it in as true.
    if (it->second.source.lock() == img && it->second.version == img->version) return it->second.scaled;
    scaled_.erase(it);
  }
  settled = steady;
  // With the cache full the original is drawn but counts as settled, so no repaint is asked for
  // next frame.
  if (!steady || scaled_.size() >= kMaxScaled) return img;
  auto scaled = std::make_shared<const Image>(Shrink(*img, w, h));
  scaled_[key] = {img, img->version, scaled};
  return scaled;
}

// Looks at all the pixels, so ImageTexture keeps the answer with the texture until the version
// changes.
static bool AllOpaque(const Image& img) {
  for (uint32_t p : img.pixels)
    if ((p >> 24) != 0xff) return false;
  return true;
}

// A solid picture has no edges to bleed: it goes up as it is, without a copy
// (the backdrop's is 2 MB).
static void Upload(SDL_Texture* tex, const Image& img, bool solid) {
  if (solid) {
    SDL_UpdateTexture(tex, nullptr, img.pixels.data(), img.width * 4);
    return;
  }
  const std::vector<uint32_t> px = BleedEdges(img);
  SDL_UpdateTexture(tex, nullptr, px.data(), img.width * 4);
}

// Returns the cached texture, refreshes it in place, or makes a new one. Null means the image
// cannot be drawn, and `opaque` is then left as it was. An image with too few pixels is turned
// away because the upload would read past their end.
SDL_Texture* DrawListRenderer::ImageTexture(const ImagePtr& img, bool* opaque) {
  if (img->width <= 0 || img->height <= 0 ||
      img->pixels.size() < size_t(img->width) * size_t(img->height))
    return nullptr;
  auto it = images_.find(img->id);
  if (it != images_.end()) {
    ImageEntry& e = it->second;
    // The cache holds images weakly: if the old one is gone, lock() gives null and cannot equal
    // `img`.
    if (e.image.lock() == img && e.version == img->version) {
      if (opaque) *opaque = e.opaque;
      return e.tex;
    }
    int w = 0, h = 0;
    SDL_QueryTexture(e.tex, nullptr, nullptr, &w, &h);
    // Same image, same size, new version: the existing texture can take the new pixels.
    if (e.image.lock() == img && w == img->width && h == img->height) {
      e.version = img->version;
      e.opaque = AllOpaque(*img);
      Upload(e.tex, *img, e.opaque);
      if (opaque) *opaque = e.opaque;
      return e.tex;
    }
    SDL_DestroyTexture(e.tex);
    images_.erase(it);
  }
  SDL_Texture* tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       img->width, img->height);
  if (!tex) {
    log::Error("cannot create a texture for " + img->debugName + ": " + SDL_GetError());
    return nullptr;
  }
  const bool solid = AllOpaque(*img);
  Upload(tex, *img, solid);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  images_[img->id] = {img, img->version, tex, solid};
  if (opaque) *opaque = solid;
  return tex;
}

// Shrunk pictures go first; their textures then count as expired in the last loop of the same
// pass.
void DrawListRenderer::PurgeImages() {
  for (auto it = scaled_.begin(); it != scaled_.end();)
    it = it->second.source.expired() ? scaled_.erase(it) : std::next(it);
  // Forgetting a size costs little: the next request for that image counts as its first.
  for (auto it = lastSize_.begin(); it != lastSize_.end();)
    it = images_.count(it->first) || scaled_.empty() ? std::next(it) : lastSize_.erase(it);
  for (auto it = images_.begin(); it != images_.end();) {
    if (it->second.image.expired()) {
      SDL_DestroyTexture(it->second.tex);
      it = images_.erase(it);
    } else {
      ++it;
    }
  }
}

const TextCache::Entry* DrawListRenderer::TextTexture(const DrawItem& d, uint32_t rgb) {
  return texts_.Get(d, rgb, scale_, maxTexW_, maxTexH_);
}

// The entry is in device pixels and the result in logical ones. Align 0 is left or top, 2 right or
// bottom, anything else centred: 180 pixels at scale 1.8 are 100 wide, and in a box at 50 of width
// 300 start at 150.
Rect DrawListRenderer::TextRect(const DrawItem& d, const TextCache::Entry& e) const {
  float w = e.w / scale_, h = e.h / scale_;
  float x = d.align == 0 ? d.dest.x : d.align == 2 ? d.dest.x + d.dest.w - w : d.dest.x + (d.dest.w - w) / 2;
  float y = d.valign == 0 ? d.dest.y : d.valign == 2 ? d.dest.y + d.dest.h - h : d.dest.y + (d.dest.h - h) / 2;
  return {x, y, w, h};
}

void DrawListRenderer::DrawText(const DrawItem& d) {
  if (d.text.empty() || d.fontSize <= 0 || d.color.a <= 0) return;
  uint32_t rgb = U8(d.color.r) | (U8(d.color.g) << 8) | (U8(d.color.b) << 16);
  const TextCache::Entry* e = TextTexture(d, rgb);
  if (!e) return;
  const Rect at = TextRect(d, *e);
  const float x = at.x, y = at.y, w = at.w, h = at.h;
  if (d.shadow) {
    const TextCache::Entry* s = TextTexture(d, 0);
    // The lookup above may have evicted `e` if the cache was full.
    e = TextTexture(d, rgb);
    if (s && e) {
      SDL_SetTextureColorMod(s->tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(s->tex, U8(d.color.a * 0.28f));
      float off = std::max(1.0f, d.fontSize / 24.0f);
      // Four faint copies overlap into a soft shadow that falls mostly downwards.
      const float offsets[][2] = {{0, off}, {off, off}, {-off * 0.5f, off * 1.5f}, {off * 0.5f, off * 2}};
      for (auto& o : offsets) {
        SDL_FRect sd{x + o[0], y + o[1], w, h};
        SDL_RenderCopyF(r_, s->tex, nullptr, &sd);
      }
    }
    if (!e) return;
  }
  // The colour is already in the texture; alpha is applied here, so a fading text keeps using one
  // entry.
  SDL_SetTextureAlphaMod(e->tex, U8(d.color.a));
  SDL_FRect dst{x, y, w, h};
  SDL_RenderCopyF(r_, e->tex, nullptr, &dst);
}

void DrawListRenderer::DrawRibbon(const DrawItem& d) {
  const size_t n = d.points.size();
  // Each point needs its own width and colour; with fewer of either nothing is drawn.
  if (n < 2 || d.widths.size() < n || d.colors.size() < n) return;
  std::vector<SDL_Vertex> v;
  v.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    // The direction at a point runs from its previous to its next neighbour, which smooths the
    // joints; the ends use the one neighbour they have.
    Vec2 a = d.points[i == 0 ? 0 : i - 1], b = d.points[i + 1 < n ? i + 1 : n - 1];
    float tx = b.x - a.x, ty = b.y - a.y;
    float len = std::sqrt(tx * tx + ty * ty);
    // The unit normal to that direction. Where the neighbours coincide it is zero, which pinches
    // the ribbon to a point instead of dividing by zero.
    float nx = len > 1e-4f ? -ty / len : 0, ny = len > 1e-4f ? tx / len : 0;
    float hw = d.widths[i];
    const Color& c = d.colors[i];
    SDL_Color sc{U8(c.r), U8(c.g), U8(c.b), U8(c.a)};
    v.push_back({{d.points[i].x + nx * hw, d.points[i].y + ny * hw}, sc, {0.5f, 0.5f}});
    v.push_back({{d.points[i].x - nx * hw, d.points[i].y - ny * hw}, sc, {0.5f, 0.5f}});
  }
  std::vector<int> idx;
  idx.reserve((n - 1) * 6);
  for (int i = 0; i + 1 < int(n); ++i) {
    // Two vertices per point and two triangles per segment: segment 1 uses 2, 3, 4 and 3, 5, 4.
    int l0 = 2 * i, r0 = 2 * i + 1, l1 = 2 * i + 2, r1 = 2 * i + 3;
    idx.insert(idx.end(), {l0, r0, l1, r0, r1, l1});
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  if (white_) {
    SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
    // FillSolid leaves its last colour on the shared texel, which would tint the vertex colours.
    SDL_SetTextureColorMod(white_, 255, 255, 255);
    SDL_SetTextureAlphaMod(white_, 255);
  }
  SDL_RenderGeometry(r_, white_, v.data(), int(v.size()), idx.data(), int(idx.size()));
}

void DrawListRenderer::PushClip(const Rect& r) {
  Rect c = !clips_.empty() ? Intersect(clips_.back(), r) : area_ ? Intersect(*area_, r) : r;
  clips_.push_back(c);
  // An empty clip goes on the stack but not to SDL; DrawItems skips what lies under it until the
  // matching pop.
  if (c.w <= 0 || c.h <= 0) return;
  SDL_Rect sr = OuterRect(c);
  SDL_RenderSetClipRect(r_, &sr);
}

void DrawListRenderer::PopClip() {
  // A pop without a push is ignored.
  if (clips_.empty()) return;
  clips_.pop_back();
  if (clips_.empty()) {
    // Back at the outermost level the repaint area, if there is one, still bounds the drawing.
    SDL_Rect sr = area_ ? OuterRect(*area_) : SDL_Rect{};
    SDL_RenderSetClipRect(r_, area_ ? &sr : nullptr);
  } else if (clips_.back().w > 0 && clips_.back().h > 0) {
    SDL_Rect sr = OuterRect(clips_.back());
    SDL_RenderSetClipRect(r_, &sr);
  }
}

}  // namespace eng::sdl
