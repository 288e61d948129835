#pragma once
#include "assets/art.h"
#include "assets/sounds.h"

#include <vector>

// The uncached makers behind art.h and sounds.h, for the benchmark and the
// preview tool. Game code uses the cached functions.
namespace zorvat::art::gen {

constexpr int kBoardPx = 64;  // pixels per world unit of the board image
constexpr float kBoardUnits = 7.6f;

eng::ImagePtr Background(int w, int h);
// The w x h backdrop continued to outW x outH, the screen's part centred
// (the margins of a window of another shape). `middle`, the w x h backdrop
// already drawn, is that part: only the margins are drawn then.
eng::ImagePtr BackgroundAround(int w, int h, int outW, int outH, const eng::Image* middle);
eng::ImagePtr Board();
eng::ImagePtr PieceDisc(int type);
// The same disc on a `size`-pixel square (the desktop icon).
eng::ImagePtr PieceDiscAt(int type, int size);
eng::ImagePtr OwnHoleMarker();
eng::ImagePtr LandingMarker();
eng::ImagePtr CornerMarks(bool cursor);
eng::ImagePtr TokenTablet();
eng::ImagePtr FireCircle();
eng::ImagePtr LevelGlow();
eng::ImagePtr Panel(int w, int h, PanelStyle style);
eng::ImagePtr ButtonImage(int w, int h, ButtonStyle style);
eng::ImagePtr Checkbox(int size, bool checked);
eng::ImagePtr SwitchImage(int w, int h, bool on);
eng::ImagePtr AchievementBadge(int index, int size);
eng::ImagePtr EarnedMark(int size);
eng::ImagePtr RankMedal();

}  // namespace zorvat::art::gen

namespace zorvat::sounds::gen {

constexpr int kRate = 44100;

eng::ClipPtr Luozi();
eng::ClipPtr Huizi();
eng::ClipPtr Bianshen();
eng::ClipPtr Click();
eng::ClipPtr Congratulate();
eng::ClipPtr BgMusic();
// The music's dry mono mix over `periods` loops in a row. Wrapped, what
// rings past the end is added onto the start; unwrapped, it is cut off.
std::vector<float> MusicDry(int periods, bool wrap);
// The same added onto `dry`, MusicLength(periods) samples.
void AddMusicDry(int periods, bool wrap, float* dry);
int MusicLength(int periods);

}  // namespace zorvat::sounds::gen
