#pragma once
#include "engine/image.h"

// Procedural art: every picture is drawn by this code, once, and cached.
// Sizes are in pixels; world sprites are drawn at 64 pixels per world unit
// at the default window, so world art is made at 2x that for sharpness,
// except the board: at 1x it is a quarter of the start-up work.
namespace zorvat::art {

constexpr int kWorldPx = 128;  // pixels per world unit in world art

enum class PanelStyle { Paper, Dark, Lacquer, Glass };
enum class ButtonStyle { Primary, Secondary, Danger, Icon, Link };

eng::ImagePtr Background(int w, int h);  // the screen's backdrop
// The w x h backdrop continued to outW x outH around its centred self, for
// the margins of a window of another shape; not kept (each size is new).
eng::ImagePtr BackgroundAround(int w, int h, int outW, int outH);
eng::ImagePtr Board();                  // the wooden cross with 33 carved holes; 7.6 world units square
enum class DiscRing { Ink, Red };
eng::ImagePtr PieceDisc(DiscRing ring);  // ivory disc with an ink or a red (promoted) ring
eng::ImagePtr PieceDisc(int type);      // the disc of type 0 soldier, 1-3 promoted
eng::ImagePtr OwnHoleMarker();          // gold ring; 1 world unit
eng::ImagePtr LandingMarker();          // soft jade dot; 1 world unit
// Four corner brackets round a hole, as a chess board marks its points:
// vermilion for the adviser's hint, jade for the keyboard's cursor; 1 world unit.
eng::ImagePtr CornerMarks(bool cursor);
eng::ImagePtr TokenTablet();            // red lacquer tablet; 0.6 x 0.8 world units
eng::ImagePtr FireCircle();             // fire ring burst; 2 world units
eng::ImagePtr LevelGlow();              // golden halo behind a levelled piece; 1.4 world units
eng::ImagePtr Panel(int w, int h, PanelStyle style);
eng::ImagePtr ButtonImage(int w, int h, ButtonStyle style);
eng::ImagePtr Checkbox(int size, bool checked);
eng::ImagePtr SwitchImage(int w, int h, bool on);
eng::ImagePtr AchievementBadge(int index, int size);  // 1..12, a medal for each
eng::ImagePtr UnearnedBadge(int index, int size);     // the same medal in dull grey, not yet won
eng::ImagePtr EarnedMark(int size);                   // the seal stamped on an earned entry
// A ranking place's medal in white, to be tinted gold, silver or bronze; 80 pixels.
eng::ImagePtr RankMedal();

}  // namespace zorvat::art
