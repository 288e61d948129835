#pragma once
#include <array>
#include <vector>

// The rules of movement as plain functions over a board of kinds, so they can
// be tested and searched without a scene. The components call these.
namespace zorvat::rules {

constexpr int kEmpty = -1;  // a cell without a piece; otherwise the piece's kind 0-3
constexpr int kZu = 0, kJu = 1, kMa = 2, kPao = 3;

using Board = std::array<std::array<int, 7>, 7>;  // [x][y]

struct Cell {
  int x = 0, y = 0;
  friend bool operator==(Cell, Cell) = default;
};

// A landing the mover may take and the piece that landing kills.
struct Landing {
  Cell to;
  Cell victim;
  friend bool operator==(Landing, Landing) = default;
};

bool IsHole(int x, int y);          // the 33 holes, centre included
bool IsStartingHole(int x, int y);  // a hole other than the centre
Board EmptyBoard();
Board StartBoard();  // 32 soldiers, empty centre

// Landings in marker order (the order a release tries them).
std::vector<Landing> ZuLandings(const Board& b, Cell from);
std::vector<Landing> JuLandings(const Board& b, Cell from);
std::vector<Landing> MaLandings(const Board& b, Cell from);  // L-moves only
std::vector<Landing> PaoLandings(const Board& b, Cell from);
// What pressing a piece of `kind` lists, read from its row in kinds.h: the
// horse gets its L-moves, then the soldier's jumps.
std::vector<Landing> LandingsFor(const Board& b, Cell from, int kind);

// Victim of a move from `from` to `to` as each kind's release computes it.
Cell ZuVictim(Cell from, Cell to);
Cell JuVictim(Cell from, Cell to);
Cell MaVictim(Cell from, Cell to);
Cell PaoVictim(Cell from, Cell to);

// Points a kill scores: the victim's value (1 soldier, 3 promoted) plus the
// killer's level for a promoted killer.
int VictimValue(int victimKind);
int KillScore(int killerKind, int killerLevel, int victimKind);

// Level for a kill count (1 below 10, then 2, 3, 4, 5 from 10, 20, 30, 40).
int LevelForKills(int kills);

// Which hole a token dropped at scene (x, y) lands on: rounds half to even.
Cell TokenDropCell(double sceneX, double sceneY);

}  // namespace zorvat::rules
