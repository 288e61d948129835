#pragma once
#include "engine/engine.h"
#include "engine/ui.h"

namespace zorvat {

// Deleting one's ranking data: a confirmation panel that removes the
// logged-in player's records from the ranking and the history and says how
// it went.
class DataDeletion : public eng::Component {
 public:
  eng::Handle<eng::Label> messageText;
  eng::Handle<eng::Button> confirmButton;

  static constexpr const char* kAsk = "确定删除你在排行榜和上榜历史中的全部记录吗？删除后无法恢复。";
  static constexpr const char* kBusy = "正在删除……";
  static constexpr const char* kDone = "已删除，共 %d 条记录。";
  static constexpr const char* kFailed = "删除失败，请检查网络后再试。";
  static constexpr const char* kNotLoggedIn = "请先登录游戏平台账号。";

  void Open();
  void Confirm();
  void Close();
  bool busy() const { return busy_; }

 private:
  void Show(const std::string& text, bool canConfirm);
  bool busy_ = false;
};

}  // namespace zorvat
