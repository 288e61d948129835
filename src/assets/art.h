#pragma once
#include <span>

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

// The chart of a player's recent games: one bar per game, oldest first,
// on a transparent picture (the panel under it shows through).
struct ChartBar {
  int value = 0;     // pieces left, or the endless mode's score
  bool win = false;  // drawn in gold under a star
};
// The value axis: 0 at the foot, `top` at the highest grid line, a line
// every `step` (at most four steps).
struct ChartScale {
  int top = 1;
  int step = 1;
};
// Room above the highest bar for its star; pieces-left charts reach at
// least 5, so a win's one piece reads as a short bar, not a full one.
ChartScale ChartScaleFor(std::span<const ChartBar> bars, bool piecesLeft);
// Where a picture w x h (any unit: the screen's or the image's pixels) puts
// the line of `value`, from its top, and the middle of bar `i` of `n`. The
// bars keep at least ten places and sit at the right, newest last.
float ChartLineY(const ChartScale& scale, double value, float h);
float ChartBarX(size_t i, size_t n, float w);
// Drawn anew for each list: not kept.
eng::ImagePtr ResultChart(std::span<const ChartBar> bars, const ChartScale& scale, int w, int h);

}  // namespace zorvat::art
