// Every text the commentary line can show, drawn at several window sizes:
// its ink stays inside the line's box, and nothing is cut off.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/renderer.h"
#include "engine/draw_list.h"
#include "engine/modal.h"
#include "engine/random.h"
#include "engine/ui.h"
#include "game/achievements/achievements.h"
#include "game/board/game_controller.h"
#include "game/board/hint_control.h"
#include "game/board/kinds.h"
#include "game/board/rules.h"
#include "scenes/scenes.h"
#include "sdl_fixture.h"
#include "support/game_app.h"

namespace zorvat::testing {
namespace {
using eng::DrawItem;
using eng::DrawList;
using eng::Rect;

// What the line may say besides the modes' own lines, longest cases first.
std::vector<std::string> OtherLines() {
  std::vector<std::string> lines;
  for (const PieceKind& k : PieceKinds())
    if (k.commentary) lines.push_back(k.commentary);
  for (const auto& a : achievements::kAll) lines.emplace_back(a.line);
  solver::Hint h;
  h.verdict = solver::Verdict::kMove;
  h.outcome = {.piecesLeft = 1, .kills = 5.5, .score = 1234.5, .lookahead = solver::kEndlessLookahead};
  for (int mode : {1, 2, 3})
    for (int kind : {rules::kZu, rules::kJu, rules::kMa, rules::kPao}) lines.push_back(HintLine(h, mode, kind));
  h.outcome.piecesLeft = 31;
  lines.push_back(HintLine(h, 1, rules::kPao));
  h.verdict = solver::Verdict::kNoMoveHelps;
  lines.push_back(HintLine(h, 2, rules::kPao));
  for (auto v : {solver::Verdict::kNoMoveLeft, solver::Verdict::kCancelled}) {
    h.verdict = v;
    lines.push_back(HintLine(h, 1, rules::kZu));
  }
  for (const char* s : {"启禀主公，登录游戏平台账号后才能提交排行榜", "启禀主公，排行榜提交中，请稍候……",
                        "启禀主公，排行榜恭喜提交成功", "启禀主公，排行榜提交貌似出错了"})
    lines.emplace_back(s);
  return lines;
}

class CommentaryFitTest : public FontTest {
 protected:
  // One frame of the scene's draw list at output scale `scale`; the item
  // drawn for the commentary label.
  static const DrawItem* LineItem(const DrawList& list, const Rect& box) {
    for (const DrawItem& d : list.items)
      if (d.kind == DrawItem::Text && d.dest == box) return &d;
    return nullptr;
  }
};

TEST_F(CommentaryFitTest, EveryLineStaysInsideItsBoxAtEveryWindowSize) {
  // Window sizes; the picture keeps its proportions, so each draws at the
  // smaller of its two scales (the letterboxed ones repeat a scale on purpose).
  const struct {
    int w, h;
  } windows[] = {{360, 640}, {540, 960}, {1080, 1920}, {720, 1280}, {405, 720}, {1440, 2560}, {1080, 2400}, {800, 960}};
  const std::vector<std::string> others = OtherLines();
  int checked = 0;
  for (int mode : {1, 2, 3}) {
    eng::SeedRandom(7);
    GameHeadless app;
    scenes::RegisterAll(app.engine());
    ASSERT_TRUE(app.Load(mode == 1 ? "NormalModeScene" : mode == 2 ? "ChessModeScene" : "EndlessModeScene"));
    GameController* gc = GameController::Get();
    ASSERT_NE(gc, nullptr);
    eng::Label* label = gc->tucaoText.get();
    ASSERT_NE(label, nullptr);
    const Rect box = label->gameObject()->GetComponent<eng::RectTransform>()->ScreenRect();
    std::vector<std::string> texts = mode == 1 ? gc->tucaoMode1 : mode == 2 ? gc->tucaoMode2 : gc->tucaoMode3;
    texts.insert(texts.end(), others.begin(), others.end());

    for (const auto& win : windows) {
      const float scale = std::min(win.w / 540.0f, win.h / 960.0f);
      SCOPED_TRACE("mode " + std::to_string(mode) + ", window " + std::to_string(win.w) + "x" + std::to_string(win.h));
      auto metrics = std::make_unique<eng::sdl::FontTextMetrics>(fonts);
      metrics->SetOutputScale(scale);
      app.engine().SetTextMetrics(std::move(metrics));
      // The picture's own area at this scale, as the window's renderer draws it.
      const int pw = int(std::lround(540 * scale)), ph = int(std::lround(960 * scale));
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_RGBA32);
      ASSERT_NE(surface, nullptr);
      SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
      ASSERT_NE(renderer, nullptr);
      {
        eng::sdl::DrawListRenderer draw(renderer, fonts);
        draw.SetFit(eng::sdl::FitScreen(540, 960, pw, ph));
        for (const std::string& text : texts) {
          SCOPED_TRACE(text);
          label->text = text;
          DrawList list;
          eng::BuildDrawList(app.engine(), list);
          const DrawItem* item = LineItem(list, box);
          ASSERT_NE(item, nullptr);
          EXPECT_EQ(item->text, text) << "cut at size " << item->fontSize;
          EXPECT_GE(item->fontSize, label->minFontSize);
          // The line alone, white on the clear colour; where its ink lies.
          DrawList alone;
          alone.items.push_back(*item);
          alone.items.back().color = {1, 1, 1, 1};
          draw.ForgetLast();
          draw.Draw(alone);
          int x0 = pw, y0 = ph, x1 = -1, y1 = -1;
          for (int y = 0; y < ph; ++y) {
            const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < pw; ++x)
              if (row[x * 4] > 60) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
              }
          }
          ASSERT_GE(x1, 0) << "nothing drawn";
          // In device pixels, a pixel's grace for the filtering at the edge.
          EXPECT_GE(x0, std::floor(box.x * scale) - 1);
          EXPECT_LE(x1, std::ceil((box.x + box.w) * scale) + 1);
          EXPECT_GE(y0, std::floor(box.y * scale) - 1) << "above the box by " << box.y * scale - y0;
          EXPECT_LE(y1, std::ceil((box.y + box.h) * scale) + 1) << "below the box by " << y1 - (box.y + box.h) * scale;
          ++checked;
        }
      }
      SDL_DestroyRenderer(renderer);
      SDL_FreeSurface(surface);
    }
  }
  EXPECT_GT(checked, 3 * 8 * 20);
}

// A modal panel covers the whole line: its dimmed backdrop is drawn after
// every item of the commentary panel, in each panel the game scenes open.
TEST_F(CommentaryFitTest, ModalPanelsAreDrawnAboveTheLine) {
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    eng::SeedRandom(7);
    GameHeadless app;
    scenes::RegisterAll(app.engine());
    ASSERT_TRUE(app.Load(mode == 1 ? "NormalModeScene" : mode == 2 ? "ChessModeScene" : "EndlessModeScene"));
    app.engine().SetTextMetrics(std::make_unique<eng::sdl::FontTextMetrics>(fonts));
    GameController* gc = GameController::Get();
    gc->tucaoText->text = gc->tucaoMode1[0];  // three lines at the full size
    const std::vector<std::function<void()>> open = {
        [&] { ASSERT_TRUE(app.Tap("Canvas/SetController/SetButton")); },
        [&] { ASSERT_TRUE(app.Tap("Canvas/SetController/SetPanel/JoinUsButton")); },
        [&] { gc->ShowCongratuatePanel("排行榜提交成功"); },
    };
    for (const auto& step : open) {
      step();
      app.Step();
      const eng::ModalPanel* top = eng::TopmostModal(app.engine());
      ASSERT_NE(top, nullptr);
      const eng::GameObject* backdrop = top->gameObject()->Find("Backdrop");
      ASSERT_NE(backdrop, nullptr);
      const Rect dim = backdrop->GetComponent<eng::RectTransform>()->ScreenRect();
      DrawList list;
      eng::BuildDrawList(app.engine(), list);
      long dimAt = -1, lineAt = -1, panelAt = -1;
      const Rect panel = app.Find("Canvas/TucaoPanel")->GetComponent<eng::RectTransform>()->ScreenRect();
      for (size_t i = 0; i < list.items.size(); ++i) {
        const DrawItem& d = list.items[i];
        if (d.kind == DrawItem::Quad && d.dest == dim && d.color.a < 1) dimAt = long(i);
        if (d.kind == DrawItem::Text && d.text == gc->tucaoText->text) lineAt = long(i);
        if (d.kind == DrawItem::Quad && d.dest == panel) panelAt = long(i);
      }
      EXPECT_EQ(dim, (Rect{0, 0, 540, 960}));
      ASSERT_GE(lineAt, 0);
      ASSERT_GE(panelAt, 0);
      EXPECT_GT(dimAt, lineAt) << top->gameObject()->name;
      EXPECT_GT(dimAt, panelAt) << top->gameObject()->name;
    }
  }
}

// A line that would need more than the box at the smallest size is cut
// with "…" instead of spilling.
TEST_F(CommentaryFitTest, ATextTooLongEvenWhenSmallIsCut) {
  eng::sdl::FontTextMetrics m(fonts);
  std::string longText;
  for (int i = 0; i < 12; ++i) longText += "主公，此乃战车，很厉害的哦。";
  const eng::FittedText fit = eng::FitWrapped(longText, 19, 14, 344, 67, false, m);
  EXPECT_EQ(fit.fontSize, 14);
  ASSERT_GT(fit.text.size(), 3u);
  EXPECT_EQ(fit.text.substr(fit.text.size() - 3), "…");
  EXPECT_EQ(longText.rfind(fit.text.substr(0, fit.text.size() - 3), 0), 0u) << "a prefix of the text";
  EXPECT_LE(m.WrappedHeight(fit.text, 14, 344, false), 67);
  // One more character would not fit.
  const size_t kept = fit.text.size() - 3;
  EXPECT_GT(m.WrappedHeight(longText.substr(0, kept + 3) + "…", 14, 344, false), 67);
  // A text that fits keeps its size exactly.
  const eng::FittedText shortFit = eng::FitWrapped("一个人的游戏", 19, 14, 344, 67, false, m);
  EXPECT_EQ(shortFit.text, "一个人的游戏");
  EXPECT_EQ(shortFit.fontSize, 19);
}

}  // namespace
}  // namespace zorvat::testing
