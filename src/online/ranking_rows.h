#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

// Row helpers the two ranking screens share: a row is an object whose
// children (child::kRankOrder and the others) carry labels.
namespace zorvat::online {

inline constexpr const char* kLoadingText = "加载中…";

// The label on `row`'s child `child`, or null when the row has none.
eng::Label* RowLabel(eng::GameObject* row, const char* child);
// Writes `text` into that label; a row without it is skipped.
void SetRowText(eng::GameObject* row, const char* child, const std::string& text);
// Same, fitted to one line of the label by eng::FitOneLine (control
// characters become spaces, what does not fit ends in "…"), as every line
// of outside text in the game is.
void SetRowTextFitted(eng::GameObject* row, const char* child, const std::string& text);

// What a ranking screen says about its load when the rows cannot: a failure
// (with 重试 one touch away) or an empty answer. Any part may be missing.
struct LoadStatus {
  eng::ObjectHandle panel;
  eng::Handle<eng::Label> text;
  eng::Handle<eng::Button> retry;
  void Say(const std::string& line, bool offerRetry);
  void Clear() const;
  bool shown() const;

 private:
  float textHeight_ = 0;  // the line's height beside 重试
};

// The lines a ranking screen says; the first word is the adviser's.
inline constexpr const char* kRankingUnreachable = "启禀主公，排行榜暂时连不上，请稍后重试";
inline constexpr const char* kPageUnreachable = "启禀主公，这一页没能取到，请再试一次";
inline constexpr const char* kHistoryUnreachable = "启禀主公，上榜历史暂时连不上，请稍后重试";
inline constexpr const char* kHistoryEmpty = "主公尚无上榜记录：无尽模式最高分达到20分即可提交排行榜";
inline constexpr const char* kNotLoggedIn = "启禀主公，登录游戏平台账号后才能查看自己的排名";
inline constexpr const char* kHistoryNotLoggedIn = "启禀主公，登录游戏平台账号后才能查看上榜历史";
inline constexpr const char* kDailyUnreachable = "启禀主公，每日排行暂时连不上，请稍后重试";
inline constexpr const char* kDailyEmpty = "今日还没有人登上每日排行";

// Shows 加载中… in the Nickname labels of `rows` while a load is away,
// and can give the rows back the texts they had before.
class LoadingRows {
 public:
  // The first call while nothing is away remembers the texts.
  void Begin(const std::vector<eng::ObjectHandle>& rows);
  // One load came back; true when none is away any more.
  bool End();
  // Puts back the remembered Nickname texts.
  void Restore(const std::vector<eng::ObjectHandle>& rows) const;
  int away() const { return away_; }

 private:
  int away_ = 0;
  std::vector<std::string> saved_;
};

}  // namespace zorvat::online
