// One-line text with an ellipsis, measured by the metrics without fonts
// (a CJK character one em, ASCII half an em).
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace eng {
namespace {

TEST(FitOneLine, ShortensWhereItDoesNotFitAndKeepsOneLine) {
  const TextMetrics m;
  struct Case {
    const char* text;
    float width;  // at font size 20: CJK 20 px, ASCII 10 px, "…" 20 px
    const char* fitted;
  };
  const Case cases[] = {
      {"用户昵称：张三", 140, "用户昵称：张三"},  // exactly fits
      {"用户昵称：张三丰", 140, "用户昵称：张…"},
      {"abcdefghij", 100, "abcdefghij"},
      {"abcdefghijk", 100, "abcdefgh…"},
      {"两行\n昵称", 200, "两行 昵称"},            // a newline is no second line
      {"tab\there\r", 200, "tab here "},
      {"天下第一 超级", 100, "天下第一…"},         // no space left before the ellipsis
      {"天下第一的超级无敌大师兄", 10, "…"},       // too narrow for any character
      {"", 50, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitOneLine(c.text, 20, c.width, false, m), c.fitted) << c.text << " in " << c.width;
    EXPECT_TRUE(FitOneLine(c.text, 20, c.width, false, m).find('\n') == std::string::npos);
  }
  // Never cut inside a character: a 40-character nickname gives whole ones.
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += "龍";
  const std::string fitted = FitOneLine(longName, 21, 390, false, m);
  EXPECT_LE(m.LineWidth(fitted, 21, false), 390);
  EXPECT_EQ(fitted.size() % 3, 0u);
  EXPECT_EQ(fitted.substr(fitted.size() - 3), "…");
}

// Wrapped text inside a box: the largest whole size down to the smallest
// that fits, else the smallest, cut with "…". Without fonts a line is
// 1.35 em high and a CJK character one em wide.
TEST(FitWrapped, ShrinksInWholeStepsThenCuts) {
  const TextMetrics m;
  const std::string ten = "一二三四五六七八九十";
  struct Case {
    std::string text;
    float width, height;
    float size;            // from 20 down to 14
    const char* fitted;    // null: the text itself
  };
  const Case cases[] = {
      {ten, 200, 27, 20, nullptr},        // one line of 20 px: 27 high
      {ten, 200, 26, 19, nullptr},        // one line of 19: 25.65
      {ten + ten, 200, 54, 20, nullptr},  // two lines of 20
      {ten + ten, 200, 40, 14, nullptr},  // two lines of 14 (14 a line): 37.8
      {ten + ten + ten, 160, 76, 16, nullptr},  // 10 a line at 16: three lines, 64.8; at 17 four
      // Two lines of 14 are too high: one line, 13 characters and "…".
      {ten + ten, 200, 30, 14, "一二三四五六七八九十一二三…"},
      {"", 100, 10, 20, nullptr},  // nothing to fit, nothing added
  };
  for (const Case& c : cases) {
    const FittedText fit = FitWrapped(c.text, 20, 14, c.width, c.height, false, m);
    EXPECT_EQ(fit.fontSize, c.size) << c.text << " in " << c.width << "x" << c.height;
    EXPECT_EQ(fit.text, c.fitted ? c.fitted : c.text);
    if (!c.text.empty()) {
      EXPECT_LE(m.WrappedHeight(fit.text, fit.fontSize, c.width, false), c.height);
    }
  }
}

}  // namespace
}  // namespace eng
