/*
 * Fills the history screen's rows with the logged-in player's latest submissions. Loading waits
 * until a remembered login has been looked up, then a single query runs on the cloud worker and
 * its callback writes the rows or a status line. The rows' own texts are put aside when the load
 * begins and restored before any record is written, so a failed load leaves the scene's texts
 * standing.
 */
#include "online/ranking_history_map.h"

#include <stdexcept>

#include "engine/log.h"
#include "platform/identity.h"
#include "online/cloud_log.h"
#include "online/cloud_queue.h"
#include "online/http_utils.h"
#include "contract/scene_names.h"
#include "contract/child_paths.h"

namespace zorvat {

void RankingHistoryMap::Start() {
  if (eng::Button* b = status.retry.get()) {
    // The listener holds a handle instead of a bare pointer, so a click that comes after this
    // component is gone does nothing.
    eng::Handle<RankingHistoryMap> self(this);
    b->AddListener([self] {
      if (RankingHistoryMap* m = self.get()) m->InitHistory();
    });
  }
  // A remembered login is still being looked up: its user id comes first.
  if (LoginIdentity::recalling) {
    waitingForLogin_ = true;
    return;
  }
  InitHistory();
}

// Checked each frame while Start is waiting for the login. The flag is cleared before loading, so
// the wait ends in exactly one load.
void RankingHistoryMap::LateUpdate() {
  if (!waitingForLogin_ || LoginIdentity::recalling) return;
  waitingForLogin_ = false;
  InitHistory();
}

void RankingHistoryMap::ShowRows(bool on) {
  for (const auto& row : numberList)
    if (eng::GameObject* o = row.get()) o->SetActive(on);
}

void RankingHistoryMap::GoBack() { eng::Engine::Get().LoadScene(scene::kRankingList); }

void RankingHistoryMap::InitHistory() {
  status.Clear();
  ShowRows(true);
  // No query names nobody.
  if (!LoginIdentity::isLogin || LoginIdentity::userId.empty()) {
    status.Say(online::kHistoryNotLoggedIn, /*offerRetry=*/false);
    return;
  }
  eng::log::Info(LoginIdentity::userId);
  const std::string command = std::string("db.collection(\"") + online::kRankHistory + "\").where({userid:" +
                              online::Literal(LoginIdentity::userId) + "}).limit(12).orderBy('time', 'desc').get()";
  // Begin and the End at the top of the callback form a pair that loading() depends on. End comes
  // before every return and throw, so no outcome leaves the screen counted as loading.
  loading_.Begin(numberList);
  online::RunCloud<HttpUtils::QueryResponse>(
      this, [command] { return online::Query(command); },
      [this](online::CloudResult<HttpUtils::QueryResponse> r) {
        loading_.End();
        // The scene's texts first: only rows that receive a record change.
        loading_.Restore(numberList);
        try {
          if (!r.ok()) throw std::runtime_error(r.error);
          if (!IsOk(r.value->errmsg)) {
            status.Say(online::kHistoryUnreachable, /*offerRetry=*/true);
            return;
          }
          const auto& data = r.value->data;
          if (data.empty()) {
            // Twelve rows of dashes would look like a record lost.
            ShowRows(false);
            status.Say(online::kHistoryEmpty, /*offerRetry=*/false);
            return;
          }
          // Bounded by both sizes, since the scene may have fewer rows than the query's limit of
          // twelve. Records are parsed one at a time: if the third is not a JSON object, the first
          // two rows stay filled and the rest keep the scene's texts.
          for (size_t j = 0; j < data.size() && j < numberList.size(); ++j) {
            auto rec = HttpUtils::RankingListDo::Parse(data[j]);
            eng::GameObject* row = numberList[j].get();
            online::SetRowTextFitted(row, child::kRankNickname, rec.nickname);
            online::SetRowText(row, child::kRankScore, std::to_string(rec.score));
            online::SetRowTextFitted(row, child::kRankTime, rec.time);
          }
        } catch (const std::exception& e) {
          online::LogFailure("查询上榜历史出错了", e.what(), "the ranking history could not be loaded");
          status.Say(online::kHistoryUnreachable, /*offerRetry=*/true);
        }
      });
}

}  // namespace zorvat
