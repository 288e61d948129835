#include "online/ranking_history_map.h"

#include <stdexcept>

#include "engine/log.h"
#include "platform/identity.h"
#include "online/cloud_queue.h"
#include "online/http_utils.h"
#include "contract/scene_names.h"

namespace zorvat {

void RankingHistoryMap::Start() { InitHistory(); }

void RankingHistoryMap::GoBack() { eng::Engine::Get().LoadScene(scene::kRankingList); }

void RankingHistoryMap::InitHistory() {
  eng::log::Info(LoginIdentity::userId);
  const std::string command = std::string("db.collection(\"") + online::kRankHistory + "\").where({userid:" +
                              online::Literal(LoginIdentity::userId) + "}).limit(12).orderBy('time', 'desc').get()";
  loading_.Begin(numberList);
  online::RunCloud<HttpUtils::QueryResponse>(
      this, [command] { return online::Query(command); },
      [this](online::CloudResult<HttpUtils::QueryResponse> r) {
        loading_.End();
        // The scene's texts first: only rows that receive a record change.
        loading_.Restore(numberList);
        try {
          if (!r.ok()) throw std::runtime_error(r.error);
          if (!IsOk(r.value->errmsg)) return;
          const auto& data = r.value->data;
          for (size_t j = 0; j < data.size() && j < numberList.size(); ++j) {
            auto rec = HttpUtils::RankingListDo::Parse(data[j]);
            eng::GameObject* row = numberList[j].get();
            online::SetRowTextFitted(row, "Nickname", rec.nickname);
            online::SetRowText(row, "Score", std::to_string(rec.score));
            online::SetRowTextFitted(row, "Time", rec.time);
          }
        } catch (const std::exception& e) {
          eng::log::Error("查询上榜历史出错了");
          eng::log::Error(e.what());
        }
      });
}

}  // namespace zorvat
