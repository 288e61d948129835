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

}  // namespace
}  // namespace eng
