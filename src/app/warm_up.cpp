#include "app/warm_up.h"

#include "assets/art.h"
#include "assets/sounds.h"
#include "contract/screen.h"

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
    art::Background(screen::kWidth, screen::kHeight);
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
