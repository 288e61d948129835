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
  // Optional: the screen's word when a load fails, with 重试.
  online::LoadStatus status;

  static constexpr int kLastPage = 5;

  void Start() override;
  void LateUpdate() override;

  void GoBack();
  void GoToRankHistory();
  void NextPage();
  void PreviousPage();

  // The page whose rows are shown; it changes only with rows that arrived.
  int page() const { return currentPage; }
  // Page loads sent and not yet answered.
  int loadsAway() const { return loading_.away(); }

 private:
  // The page, then the own record and rank; again at 重试.
  void LoadAll();
  // `atStart`: the first load, which goes on to the own record and whose
  // failure is reported as the screen's failure.
  void InitCurrentPageRecords(bool atStart = false);
  void InitMyRecord();
  void CountAbove(const std::string& score);
  void ShowPage(const HttpUtils::QueryResponse& reply, int page);
  void RefreshPager();
  void Failed(const std::string& line);

  int currentPage = 1;
  int wantedPage_ = 1;       // the page of the latest load
  bool waitingForLogin_ = false;
  uint64_t latestLoad_ = 0;  // answers of older page loads are dropped
  online::LoadingRows loading_;
};

}  // namespace zorvat
