#include "assets/art.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "assets/generate.h"

// Every picture is drawn once, on first use, by the art files by family
// (art_board, art_pieces, art_chrome, art_badges), and kept here.
namespace zorvat::art {

namespace {

enum class Kind { Background, Board, Piece, Own, Landing, Token, Fire, Glow, Panel, Button,
                  Checkbox, Switch, Badge, Earned, Corner, Medal };
using Key = std::tuple<Kind, int, int, int>;

template <class F>
eng::ImagePtr Cached(Key key, F&& make) {
  static std::mutex mu;
  static std::condition_variable madeOne;
  static std::map<Key, eng::ImagePtr> cache;
  static std::set<Key> making;
  std::unique_lock<std::mutex> lock(mu);
  madeOne.wait(lock, [&] { return cache.count(key) || !making.count(key); });
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // Drawn outside the lock: the screen asking for a button while the warm-up
  // draws the board waits for neither.
  making.insert(key);
  lock.unlock();
  eng::ImagePtr img = make();
  lock.lock();
  making.erase(key);
  cache.emplace(key, img);
  madeOne.notify_all();
  return img;
}

}  // namespace

eng::ImagePtr Background(int w, int h) {
  return Cached({Kind::Background, w, h, 0}, [&] { return gen::Background(w, h); });
}
eng::ImagePtr BackgroundAround(int w, int h, int outW, int outH) {
  // Its middle is the screen's backdrop, which every screen shows anyway:
  // drawn once, so a new window shape costs only its margins.
  const eng::ImagePtr middle = Background(w, h);
  return gen::BackgroundAround(w, h, outW, outH, middle.get());
}
eng::ImagePtr Board() { return Cached({Kind::Board, 0, 0, 0}, [] { return gen::Board(); }); }
eng::ImagePtr PieceDisc(DiscRing ring) {
  const int k = ring == DiscRing::Red ? 1 : 0;
  return Cached({Kind::Piece, k, 0, 0}, [&] { return gen::PieceDisc(k); });
}
eng::ImagePtr PieceDisc(int type) {
  // The three promoted kinds share a look.
  return PieceDisc(type >= 1 && type <= 3 ? DiscRing::Red : DiscRing::Ink);
}
eng::ImagePtr OwnHoleMarker() { return Cached({Kind::Own, 0, 0, 0}, [] { return gen::OwnHoleMarker(); }); }
eng::ImagePtr LandingMarker() {
  return Cached({Kind::Landing, 0, 0, 0}, [] { return gen::LandingMarker(); });
}
eng::ImagePtr CornerMarks(bool cursor) {
  return Cached({Kind::Corner, cursor, 0, 0}, [&] { return gen::CornerMarks(cursor); });
}
eng::ImagePtr TokenTablet() { return Cached({Kind::Token, 0, 0, 0}, [] { return gen::TokenTablet(); }); }
eng::ImagePtr FireCircle() { return Cached({Kind::Fire, 0, 0, 0}, [] { return gen::FireCircle(); }); }
eng::ImagePtr LevelGlow() { return Cached({Kind::Glow, 0, 0, 0}, [] { return gen::LevelGlow(); }); }
eng::ImagePtr Panel(int w, int h, PanelStyle style) {
  return Cached({Kind::Panel, w, h, int(style)}, [&] { return gen::Panel(w, h, style); });
}
eng::ImagePtr ButtonImage(int w, int h, ButtonStyle style) {
  return Cached({Kind::Button, w, h, int(style)}, [&] { return gen::ButtonImage(w, h, style); });
}
eng::ImagePtr Checkbox(int size, bool checked) {
  return Cached({Kind::Checkbox, size, int(checked), 0}, [&] { return gen::Checkbox(size, checked); });
}
eng::ImagePtr SwitchImage(int w, int h, bool on) {
  return Cached({Kind::Switch, w, h, int(on)}, [&] { return gen::SwitchImage(w, h, on); });
}
eng::ImagePtr AchievementBadge(int index, int size) {
  return Cached({Kind::Badge, index, size, 0}, [&] { return gen::AchievementBadge(index, size); });
}
eng::ImagePtr UnearnedBadge(int index, int size) {
  // Made from the coloured medal, which has a place in the cache of its own.
  eng::ImagePtr colour = AchievementBadge(index, size);
  return Cached({Kind::Badge, index, size, 1}, [&] {
    auto img = std::make_shared<eng::Image>(colour->width, colour->height);
    img->debugName = "unearned_badge";
    for (size_t i = 0; i < img->pixels.size(); ++i) {
      const eng::Color c = eng::Image::Unpack(colour->pixels[i]);
      // Grey with its contrast halved and darkened, so no hue or shine is left
      // to read as won; a trace of warmth keeps it on the wooden screen.
      const float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
      const float v = 0.18f + 0.42f * lum;
      img->pixels[i] = eng::Image::Pack({v * 1.04f, v, v * 0.94f, c.a});
    }
    return eng::ImagePtr(img);
  });
}
eng::ImagePtr EarnedMark(int size) {
  return Cached({Kind::Earned, size, 0, 0}, [&] { return gen::EarnedMark(size); });
}
eng::ImagePtr RankMedal() { return Cached({Kind::Medal, 0, 0, 0}, [] { return gen::RankMedal(); }); }

}  // namespace zorvat::art
