#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/backend/sdl/fonts.h"
#include "engine/draw_list.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace eng::sdl {

// Rendered text kept as textures, one per text, density, face, wrap width,
// logical size and colour; the least recently drawn go first once there are
// too many or they take too much memory.
class TextCache {
 public:
  using Key = std::tuple<std::string, int, int, int, int, uint32_t>;  // text, device px, face, wrap width, logical px, rgb
  struct Entry {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;  // device pixels
    size_t bytes = 0;
    std::list<Key>::iterator lru;
  };

  TextCache(SDL_Renderer* renderer, std::shared_ptr<FontLibrary> fonts);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The texture of text item `d` in colour `rgb` at `scale` device pixels
  // per logical pixel, made on first use; null when it cannot be made. A
  // texture larger than the device takes (0: no limit) is made at the
  // logical size instead. May evict any entry but the one it returns.
  const Entry* Get(const DrawItem& d, uint32_t rgb, float scale, int maxTexW, int maxTexH);
  // Renders the text now, before there is a renderer to upload it to: the
  // next Get of the same text at the same scale uploads it without
  // rendering it again.
  void Prepare(const DrawItem& d, uint32_t rgb, float scale);
  // Frees what was prepared and not asked for.
  void DropPrepared();
  size_t prepared() const { return ready_.size(); }
  // Uses the texts `other` has prepared at `scale` (its density), without
  // taking them from it: a second renderer drawing the same first frame
  // draws them scaled to its own. Null: none. `other` must outlive the use.
  void BorrowPreparedFrom(const TextCache* other, float scale) {
    lender_ = other;
    lenderScale_ = scale;
  }
  void SetRenderer(SDL_Renderer* renderer) { r_ = renderer; }
  void Clear();
  size_t size() const { return cache_.size(); }
  // Height in pixels of the tallest texture held.
  int tallest() const;

 private:
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  Key KeyOf(const DrawItem& d, uint32_t rgb, float scale) const;
  // The text rendered at the key's density, in the pictures' byte order.
  SDL_Surface* Render(const DrawItem& d, const Key& key, float scale, int px);
  // Uploads `surf`; frees it unless it is borrowed.
  const Entry* Store(Key key, SDL_Surface* surf, Entry e, bool borrowed = false);
  void Evict();

  SDL_Renderer* r_;
  std::shared_ptr<FontLibrary> fonts_;
  std::unordered_map<Key, Entry, KeyHash> cache_;
  std::list<Key> lru_;  // most recent first
  size_t bytes_ = 0;
  struct Ready {
    SDL_Surface* surf = nullptr;
    float scale = 0;  // the wrapped lines were broken at this density
  };
  std::unordered_map<Key, Ready, KeyHash> ready_;
  const TextCache* lender_ = nullptr;
  float lenderScale_ = 0;

  static constexpr size_t kMaxEntries = 600;
  static constexpr size_t kMaxBytes = 96u << 20;
};

}  // namespace eng::sdl
