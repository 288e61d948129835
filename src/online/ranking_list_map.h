#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "online/http_utils.h"
#include "online/ranking_rows.h"

namespace zorvat {

// The ranking list: ten records a page, best score first, five pages at
// most, and the player's own record with the player's rank below them.
// Every exchange runs on the cloud queue; answers are applied here, on the
// main thread, in the order the exchanges were made.
class RankingListMap : public eng::Component {
 public:
  std::vector<eng::ObjectHandle> numberList;
  eng::ObjectHandle numberMine;
  // Optional: the pager's buttons, dimmed at the ends, and its "第 N 页".
  eng::Handle<eng::Button> previousButton;
  eng::Handle<eng::Button> nextButton;
  eng::Handle<eng::Label> pageText;

  static constexpr int kLastPage = 5;

  void Start() override;

  void GoBack();
  void GoToRankHistory();
  void NextPage();
  void PreviousPage();

  int page() const { return currentPage; }
  // Page loads sent and not yet answered.
  int loadsAway() const { return loading_.away(); }

 private:
  // `atStart`: the scene's first load, which goes on to the own record and
  // whose failure is reported as the screen's failure.
  void InitCurrentPageRecords(bool atStart = false);
  void InitMyRecord();
  void CountAbove(const std::string& score);
  void ShowPage(const HttpUtils::QueryResponse& reply);
  void RefreshPager();

  int currentPage = 1;
  uint64_t latestLoad_ = 0;  // answers of older page loads are dropped
  online::LoadingRows loading_;
};

}  // namespace zorvat
