#include "online/ranking_list_map.h"

#include <stdexcept>

#include "engine/log.h"
#include "platform/identity.h"
#include "online/cloud_queue.h"
#include "online/http_utils.h"
#include "contract/scene_names.h"
#include "contract/child_paths.h"

namespace zorvat {
namespace {

const char* const kFailed = "查询排行榜出错了";

// Gold, silver and bronze for the first three places.
constexpr eng::Color kMedal[3] = {eng::Color::Rgb(233, 190, 92), eng::Color::Rgb(196, 200, 206),
                                  eng::Color::Rgb(200, 128, 72)};

std::string PageCommand(int skip) {
  return std::string("db.collection(\"") + online::kRankingList + "\").limit(10).skip(" + std::to_string(skip) +
         ").orderBy('score', 'desc').get()";
}

// A row's "Medal" child, when it has one, shows for places 1 to 3.
void MarkPlace(eng::GameObject* row, int place) {
  if (!row) return;
  if (eng::GameObject* medal = row->Find(child::kRankMedal)) {
    bool top = place >= 1 && place <= 3;
    medal->SetActive(top);
    if (top)
      if (auto* img = medal->GetComponent<eng::UiImage>()) img->color = kMedal[place - 1];
  }
}

}  // namespace

void RankingListMap::Start() {
  RefreshPager();
  for (size_t i = 0; i < numberList.size(); ++i) MarkPlace(numberList[i].get(), int(i) + 1);
  InitCurrentPageRecords(/*atStart=*/true);
}

void RankingListMap::GoBack() { eng::Engine::Get().LoadScene(scene::kMainPage); }

void RankingListMap::GoToRankHistory() { eng::Engine::Get().LoadScene(scene::kRankingHistory); }

void RankingListMap::NextPage() {
  if (currentPage >= kLastPage) return;
  ++currentPage;
  RefreshPager();
  InitCurrentPageRecords();
}

void RankingListMap::PreviousPage() {
  if (currentPage <= 1) return;
  --currentPage;
  RefreshPager();
  InitCurrentPageRecords();
}

void RankingListMap::InitCurrentPageRecords(bool atStart) {
  eng::log::Info(LoginIdentity::userId);
  const std::string command = PageCommand(currentPage * 10 - 10);
  const uint64_t load = ++latestLoad_;
  loading_.Begin(numberList);
  online::RunCloud<online::QueryText>(
      this, [command] { return online::QueryWithText(command); },
      [this, load, atStart](online::CloudResult<online::QueryText> r) {
        loading_.End();
        const bool stale = load != latestLoad_;
        try {
          if (!r.ok()) throw std::runtime_error(r.error);
          eng::log::Info(r.value->text);
          eng::log::Info(std::to_string(r.value->reply.errcode));
          eng::log::Info(r.value->reply.errmsg.value_or(""));
          // A newer page load is away: its answer fills the rows.
          if (!stale) ShowPage(r.value->reply);
        } catch (const std::exception& e) {
          // Nothing written yet: the rows get back what they showed.
          if (!r.ok() && !stale) loading_.Restore(numberList);
          if (atStart) {
            eng::log::Error(kFailed);
            eng::log::Error(e.what());
          } else {
            eng::log::Error(std::string("翻页查询排行榜出错了：") + e.what());
          }
          return;
        }
        if (atStart) InitMyRecord();
      });
}

// Steps 5 and 6 of a page load; raises when a record cannot be read.
void RankingListMap::ShowPage(const HttpUtils::QueryResponse& reply) {
  for (size_t i = 0; i < numberList.size(); ++i) {
    eng::GameObject* row = numberList[i].get();
    const int place = (currentPage - 1) * 10 + int(i) + 1;
    online::SetRowText(row, "Order", std::to_string(place));
    online::SetRowText(row, "Nickname", "-");
    online::SetRowText(row, "Score", "-");
    online::SetRowText(row, "Time", "-");
    MarkPlace(row, place);
  }
  if (!IsOk(reply.errmsg)) return;
  for (size_t j = 0; j < reply.data.size() && j < numberList.size(); ++j) {
    auto rec = HttpUtils::RankingListDo::Parse(reply.data[j]);
    eng::GameObject* row = numberList[j].get();
    online::SetRowTextFitted(row, "Nickname", rec.nickname);
    online::SetRowText(row, "Score", std::to_string(rec.score));
    online::SetRowTextFitted(row, "Time", rec.time);
  }
}

void RankingListMap::InitMyRecord() {
  const std::string command = std::string("db.collection(\"") + online::kRankingList + "\").where({userid:" +
                              online::Literal(LoginIdentity::userId) + "}).get()";
  online::RunCloud<online::QueryText>(
      this, [command] { return online::QueryWithText(command); },
      [this](online::CloudResult<online::QueryText> r) {
        std::string s = "0";
        try {
          if (!r.ok()) throw std::runtime_error(r.error);
          eng::log::Info(r.value->text);
          const auto& reply = r.value->reply;
          if (IsOk(reply.errmsg) && !reply.data.empty()) {
            auto rec = HttpUtils::RankingListDo::Parse(reply.data.front());
            eng::GameObject* mine = numberMine.get();
            online::SetRowTextFitted(mine, "Nickname", rec.nickname);
            online::SetRowText(mine, "Score", std::to_string(rec.score));
            online::SetRowTextFitted(mine, "Time", rec.time);
            s = std::to_string(rec.score);
          }
        } catch (const std::exception& e) {
          eng::log::Error(kFailed);
          eng::log::Error(e.what());
          return;
        }
        CountAbove(s);
      });
}

void RankingListMap::CountAbove(const std::string& score) {
  const std::string command = std::string("db.collection(\"") + online::kRankingList + "\").where({score:_.gt(" +
                              score + ")}).count()";
  online::RunCloud<online::CountText>(
      this, [command] { return online::CountWithText(command); },
      [this](online::CloudResult<online::CountText> r) {
        if (!r.ok()) {
          eng::log::Error(kFailed);
          eng::log::Error(r.error);
          return;
        }
        const auto& reply = r.value->reply;
        if (IsOk(reply.errmsg)) online::SetRowText(numberMine.get(), "Order", std::to_string(reply.count + 1LL));
      });
}

void RankingListMap::RefreshPager() {
  auto dim = [](eng::Button* b, bool on) {
    if (!b) return;
    b->interactable = on;
    if (eng::GameObject* t = b->gameObject()->Find(child::kButtonCaption))
      if (auto* l = t->GetComponent<eng::Label>()) l->color.a = on ? 1.0f : 0.4f;
  };
  dim(previousButton.get(), currentPage > 1);
  dim(nextButton.get(), currentPage < kLastPage);
  if (pageText) pageText->text = "第 " + std::to_string(currentPage) + " 页";
}

}  // namespace zorvat
