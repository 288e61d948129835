#pragma once
// Pieces the ranking screens share: the title bar with 返回, a row's
// one-line cell, the band under every other row, a clicking button and the
// card that says why the rows are empty.
#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"
#include "online/ranking_rows.h"

namespace zorvat::scenes {

eng::Label* Cell(eng::GameObject* row, const char* name, eng::Rect r, const std::string& text, float size,
                 eng::Color color);
// Rows are 480 by 44.
void Band(eng::GameObject* row, int i);
eng::Button* Clicking(eng::Button* b, std::function<void()> f);
void TitleBar(eng::GameObject* canvas, const std::string& text, std::function<void()> back);
// Hidden until a load needs it; 440 by 210 at (50, y).
online::LoadStatus StatusCard(eng::GameObject* canvas, float y);

}  // namespace zorvat::scenes
