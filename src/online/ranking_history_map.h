#pragma once
#include <vector>

#include "engine/engine.h"
#include "online/ranking_rows.h"

namespace zorvat {

// The player's last twelve submissions, latest first, loaded once when the
// scene starts. Rows without a record keep the texts the scene gave them.
class RankingHistoryMap : public eng::Component {
 public:
  std::vector<eng::ObjectHandle> numberList;
  // Optional: the screen's word on a failed or empty load, with 重试.
  online::LoadStatus status;

  void Start() override;
  void LateUpdate() override;
  void GoBack();

  bool loading() const { return loading_.away() > 0; }

 private:
  void InitHistory();
  void ShowRows(bool on);

  bool waitingForLogin_ = false;

  online::LoadingRows loading_;
};

}  // namespace zorvat
