#include "app/warm_up.h"

#include "assets/art.h"
#include "assets/sounds.h"

namespace zorvat::app {

WarmUp::WarmUp() {
  // Sounds and pictures apart: the music loop alone takes as long as all
  // the pictures together.
  threads_.emplace_back([] {
    sounds::BgMusic();
    sounds::Congratulate();
    sounds::Bianshen();
    sounds::Huizi();
    sounds::Luozi();
    sounds::Click();
  });
  threads_.emplace_back([] {
    art::Board();
    art::Background(540, 960);
    art::FireCircle();
    for (int type = 0; type <= 1; ++type) art::PieceDisc(type);
    art::LevelGlow();
    art::OwnHoleMarker();
    art::LandingMarker();
    art::TokenTablet();
  });
}

WarmUp::~WarmUp() {
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

}  // namespace zorvat::app
