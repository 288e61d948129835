#include "app/warm_up.h"

#include "assets/art.h"
#include "assets/sounds.h"
#include "contract/screen.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "settings/sound_manager.h"

namespace zorvat::app {

WarmUp::WarmUp(eng::Engine& engine) {
  sounds::MadeLater();
  // The first frame waits for the board and the background, the two longest
  // pictures: one thread each. It does not wait for the effects: a screen
  // takes one when it first plays it.
  threads_.emplace_back([] {
    art::Board();
    sounds::Congratulate();
    sounds::Bianshen();
    sounds::Huizi();
    sounds::Luozi();
    sounds::Click();
  });
  threads_.emplace_back([&engine, go = music_.get_future()]() mutable {
    // What the main page needs too comes first.
    art::Background(screen::kWidth, screen::kHeight);
    for (int type = 0; type <= 1; ++type) art::PieceDisc(type);
    art::FireCircle();
    art::LevelGlow();
    art::OwnHoleMarker();
    art::LandingMarker();
    art::TokenTablet();
    // The music on this same thread reuses the memory the pictures were drawn in.
    if (!go.get()) return;
    eng::ClipPtr music = sounds::BgMusic();
    // Whichever screen is up by then; one built later finds the music made.
    engine.Post([music] {
      eng::log::Info("music ready");
      if (auto* sm = SoundManager::Instance()) sm->SetBGMusic(music);
    });
  });
}

void WarmUp::MakeMusic() {
  if (!musicAsked_) music_.set_value(true);
  musicAsked_ = true;
}

WarmUp::~WarmUp() {
  if (!musicAsked_) music_.set_value(false);
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

}  // namespace zorvat::app
