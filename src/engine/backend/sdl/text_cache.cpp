#include "engine/backend/sdl/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace eng::sdl {

TextCache::TextCache(SDL_Renderer* renderer, std::shared_ptr<FontLibrary> fonts)
    : r_(renderer), fonts_(std::move(fonts)) {}

TextCache::~TextCache() {
  Clear();
  DropPrepared();
}

void TextCache::Clear() {
  for (auto& [k, e] : cache_) SDL_DestroyTexture(e.tex);
  cache_.clear();
  lru_.clear();
  bytes_ = 0;
}

size_t TextCache::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<std::string>()(std::get<0>(k));
  auto mix = [&h](uint64_t v) { h ^= std::hash<uint64_t>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(uint64_t(std::get<1>(k)));
  mix(uint64_t(std::get<2>(k)));
  mix(uint64_t(std::get<3>(k)));
  mix(uint64_t(std::get<4>(k)));
  mix(std::get<5>(k));
  return h;
}

int TextCache::tallest() const {
  int tallest = 0;
  for (auto& [k, e] : cache_) {
    int w = 0, h = 0;
    SDL_QueryTexture(e.tex, nullptr, nullptr, &w, &h);
    tallest = std::max(tallest, h);
  }
  return tallest;
}

TextCache::Key TextCache::KeyOf(const DrawItem& d, uint32_t rgb, float scale) const {
  FaceKind kind = d.serif ? FaceKind::Serif : d.bold ? FaceKind::Bold : FaceKind::Regular;
  int logicalPx = std::max(1, int(std::lround(d.fontSize)));
  int devicePx = std::max(1, int(std::lround(d.fontSize * scale)));
  int wrapW = d.wrap ? std::max(1, int(std::lround(d.dest.w))) : 0;
  return Key{d.text, devicePx, int(kind), wrapW, logicalPx, rgb};
}

SDL_Surface* TextCache::Render(const DrawItem& d, const Key& key, float scale, int px) {
  const FaceKind kind = FaceKind(std::get<2>(key));
  const int wrapW = std::get<3>(key);
  const uint32_t rgb = std::get<5>(key);
  // Lines are broken as they are drawn, at the device density (whose glyphs
  // round to other widths than the logical size's), as the text metrics
  // measure them.
  std::vector<std::string> lines;
  if (d.wrap) {
    TTF_Font* measure = fonts_->Get(kind, std::get<1>(key));
    if (!measure) return nullptr;
    lines = BreakLines(measure, d.text, float(DeviceWrapWidth(wrapW, scale)));
  } else {
    size_t pos = 0;
    while (true) {
      size_t nl = d.text.find('\n', pos);
      lines.push_back(d.text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
      if (nl == std::string::npos) break;
      pos = nl + 1;
    }
  }
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += '\n';
    // An empty line still takes its height.
    joined += lines[i].empty() ? " " : lines[i];
  }
  TTF_Font* font = fonts_->Get(kind, px);
  if (!font) return nullptr;
  int align = d.align == 0 ? TTF_WRAPPED_ALIGN_LEFT : d.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_CENTER;
  TTF_SetFontWrappedAlign(font, align);
  SDL_Color col{Uint8(rgb & 0xFF), Uint8((rgb >> 8) & 0xFF), Uint8((rgb >> 16) & 0xFF), 255};
  SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(font, joined.c_str(), col, 0);
  // In the pictures' byte order, so that texts and pictures share one
  // shader program on a GPU (another would be compiled for the first text).
  if (surf && surf->format->format != SDL_PIXELFORMAT_RGBA32) {
    if (SDL_Surface* same = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGBA32, 0)) {
      SDL_FreeSurface(surf);
      surf = same;
    }
  }
  return surf;
}

void TextCache::Prepare(const DrawItem& d, uint32_t rgb, float scale) {
  Key key = KeyOf(d, rgb, scale);
  if (cache_.count(key) || ready_.count(key)) return;
  if (SDL_Surface* surf = Render(d, key, scale, std::get<1>(key))) ready_.emplace(std::move(key), Ready{surf, scale});
}

void TextCache::DropPrepared() {
  for (auto& [k, r] : ready_) SDL_FreeSurface(r.surf);
  ready_.clear();
}

const TextCache::Entry* TextCache::Get(const DrawItem& d, uint32_t rgb, float scale, int maxTexW, int maxTexH) {
  Key key = KeyOf(d, rgb, scale);
  if (auto it = cache_.find(key); it != cache_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    return &it->second;
  }
  const int devicePx = std::get<1>(key), logicalPx = std::get<4>(key);
  SDL_Surface* surf = nullptr;
  if (auto it = ready_.find(key); it != ready_.end()) {
    // Lines broken at another density may break elsewhere: made again.
    if (it->second.scale == scale) surf = it->second.surf;
    else SDL_FreeSurface(it->second.surf);
    ready_.erase(it);
  }
  if (!surf && lender_ && lenderScale_ > 0) {
    // Lines broken at the lender's density: drawn as they break there.
    if (auto it = lender_->ready_.find(KeyOf(d, rgb, lenderScale_));
        it != lender_->ready_.end() && it->second.scale == lenderScale_) {
      SDL_Surface* lent = it->second.surf;
      const float f = scale / lenderScale_;
      Entry e;
      e.w = std::max(1, int(std::lround(lent->w * f)));
      e.h = std::max(1, int(std::lround(lent->h * f)));
      return Store(std::move(key), lent, e, true);
    }
  }
  if (!surf) surf = Render(d, key, scale, devicePx);
  if (!surf) return nullptr;
  // A long text at a high density can outgrow the largest texture the
  // device takes; the logical size is then the best we can show.
  if (devicePx != logicalPx && ((maxTexW && surf->w > maxTexW) || (maxTexH && surf->h > maxTexH))) {
    SDL_FreeSurface(surf);
    surf = Render(d, key, scale, logicalPx);
    if (!surf) return nullptr;
    // Drawn at logical size: scale the entry back up to device pixels.
    Entry e;
    e.w = int(std::lround(surf->w * scale));
    e.h = int(std::lround(surf->h * scale));
    return Store(std::move(key), surf, e);
  }
  Entry e;
  e.w = surf->w;
  e.h = surf->h;
  return Store(std::move(key), surf, e);
}

const TextCache::Entry* TextCache::Store(Key key, SDL_Surface* surf, Entry e, bool borrowed) {
  SDL_Texture* tex = SDL_CreateTextureFromSurface(r_, surf);
  e.bytes = size_t(surf->w) * surf->h * 4;
  if (!borrowed) SDL_FreeSurface(surf);
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  e.tex = tex;
  lru_.push_front(key);
  e.lru = lru_.begin();
  bytes_ += e.bytes;
  auto [it, _] = cache_.emplace(std::move(key), e);
  Evict();
  return &it->second;
}

void TextCache::Evict() {
  // Never evict the entry just made (front of the list).
  while ((cache_.size() > kMaxEntries || bytes_ > kMaxBytes) && lru_.size() > 1) {
    auto it = cache_.find(lru_.back());
    lru_.pop_back();
    bytes_ -= it->second.bytes;
    SDL_DestroyTexture(it->second.tex);
    cache_.erase(it);
  }
}

}  // namespace eng::sdl
