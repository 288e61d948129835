/*
 * Shows the ranking ten places at a time, with the player's own record and rank beside it. Turning
 * a page moves wantedPage_ at once and queues a query; currentPage follows only when that page has
 * been shown. Each load takes a number from latestLoad_, so an answer overtaken by a newer request
 * leaves the rows alone. The opening load and its retry go on to fetch the player's own record,
 * whose score then feeds a count query for the rank.
 */
#include "online/ranking_list_map.h"

#include <stdexcept>

#include "engine/log.h"
#include "platform/identity.h"
#include "online/cloud_log.h"
#include "online/cloud_queue.h"
#include "online/http_utils.h"
#include "online/stale_records.h"
#include "contract/scene_names.h"
#include "contract/child_paths.h"

namespace zorvat {
namespace {

const char* const kFailed = "查询排行榜出错了";

// Gold, silver and bronze for the first three places.
constexpr eng::Color kMedal[3] = {eng::Color::Rgb(233, 190, 92), eng::Color::Rgb(196, 200, 206),
                                  eng::Color::Rgb(200, 128, 72)};

// `skip` is the number of records before the page: page 3 passes 20 and receives places 21 to 30.
std::string PageCommand(int skip) {
  return std::string("db.collection(\"") + online::kRankingList + "\").limit(10).skip(" + std::to_string(skip) +
         ").orderBy('score', 'desc').get()";
}

// A row's "Medal" child, when it has one, shows for places 1 to 3.
void MarkPlace(eng::GameObject* row, int place) {
  // The place is the overall one, not the row's position, so the first row of page 2 has place 11
  // and its medal is hidden. The range test also guards the kMedal index: place 3 reads kMedal[2].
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
  // The rows start out as page 1, so medals can be set from the row index before any answer has
  // come.
  for (size_t i = 0; i < numberList.size(); ++i) MarkPlace(numberList[i].get(), int(i) + 1);
  if (eng::Button* b = status.retry.get()) {
    eng::Handle<RankingListMap> self(this);
    b->AddListener([self] {
      if (RankingListMap* m = self.get()) m->LoadAll();
    });
  }
  // A remembered login is still being looked up: its user id comes first.
  if (LoginIdentity::recalling) {
    waitingForLogin_ = true;
    return;
  }
  LoadAll();
}

// Takes up the load that Start put off, in the first frame after the login lookup has ended, and
// clears the flag so that it happens once.
void RankingListMap::LateUpdate() {
  if (!waitingForLogin_ || LoginIdentity::recalling) return;
  waitingForLogin_ = false;
  LoadAll();
}

// Used by the first load and by the retry button alike. It loads wantedPage_, which a failed page
// turn has already set back to the page on show, so a retry then reloads that page and the
// player's own record with it.
void RankingListMap::LoadAll() {
  status.Clear();
  InitCurrentPageRecords(/*atStart=*/true);
}

void RankingListMap::GoBack() { eng::Engine::Get().LoadScene(scene::kMainPage); }

void RankingListMap::GoToRankHistory() { eng::Engine::Get().LoadScene(scene::kRankingHistory); }

void RankingListMap::NextPage() {
  if (wantedPage_ >= kLastPage) return;
  // Moves before the answer comes, so quick taps add up: two taps on page 1 ask for page 3, while
  // the label says page 1 until that page has arrived.
  ++wantedPage_;
  RefreshPager();
  InitCurrentPageRecords();
}

void RankingListMap::PreviousPage() {
  if (wantedPage_ <= 1) return;
  --wantedPage_;
  RefreshPager();
  InitCurrentPageRecords();
}

void RankingListMap::Failed(const std::string& line) { status.Say(line, /*offerRetry=*/true); }

void RankingListMap::InitCurrentPageRecords(bool atStart) {
  eng::log::Info(LoginIdentity::userId);
  const int page = wantedPage_;
  const std::string command = PageCommand(page * 10 - 10);
  // The callback keeps this number and compares it with the member. If loads 4 and 5 are both
  // away, the answer to 4 finds latestLoad_ at 5 and knows it is stale.
  const uint64_t load = ++latestLoad_;
  loading_.Begin(numberList);
  online::RunCloud<online::QueryText>(
      this, [command] { return online::QueryWithText(command); },
      [this, load, atStart, page](online::CloudResult<online::QueryText> r) {
        // Runs for stale answers too, because every Begin needs its End for the count of loads
        // under way to come back to zero.
        loading_.End();
        const bool stale = load != latestLoad_;
        try {
          if (!r.ok()) throw std::runtime_error(r.error);
          eng::log::Info(r.value->text);
          eng::log::Info(std::to_string(r.value->reply.errcode));
          eng::log::Info(r.value->reply.errmsg.value_or(""));
          // A newer page load is away: its answer fills the rows.
          if (stale) return;
          const bool ok = IsOk(r.value->reply.errmsg);
          // Only a page turn has an earlier page to go back to. A refused opening load carries on
          // to ShowPage, which writes the places with dashes.
          if (!ok && !atStart) {
            // No rows came: the page and its rows stay what they were.
            loading_.Restore(numberList);
            // Without this the next tap would count from the page that never came. Refused on the
            // way from 2 to 3, the pager returns to 2 and the next tap asks for 3 again.
            wantedPage_ = currentPage;
            RefreshPager();
            eng::log::Error("翻页查询排行榜出错了：errcode " + std::to_string(r.value->reply.errcode));
            Failed(online::kPageUnreachable);
            return;
          }
          // Comes before currentPage is set because it raises when a record is not a JSON object,
          // and a page that could not be read must not become the current one.
          ShowPage(r.value->reply, page);
          if (ok) {
            currentPage = page;
            status.Clear();
          } else {
            Failed(online::kRankingUnreachable);
          }
          RefreshPager();
        } catch (const std::exception& e) {
          if (atStart) {
            online::LogFailure(kFailed, e.what(), "the ranking could not be loaded");
          } else {
            eng::log::Error(std::string("翻页查询排行榜出错了：") + e.what());
          }
          if (stale) return;
          // Nothing written yet: the rows get back what they showed.
          if (!r.ok()) loading_.Restore(numberList);
          wantedPage_ = currentPage;
          RefreshPager();
          Failed(atStart ? online::kRankingUnreachable : online::kPageUnreachable);
          return;
        }
        // Reached after a shown page and after a refused opening query, but not after a stale or
        // failed one. Page turns skip it, since the own record does not depend on the page.
        if (atStart) InitMyRecord();
      });
}

// Steps 5 and 6 of a page load; raises when a record cannot be read.
void RankingListMap::ShowPage(const HttpUtils::QueryResponse& reply, int page) {
  // Every row is reset before any record is written, so a short page keeps nothing of the previous
  // one: with 7 records, rows 8 to 10 show their place and dashes. On page 3 the fifth row has i =
  // 4 and gets place 2 * 10 + 4 + 1 = 25.
  for (size_t i = 0; i < numberList.size(); ++i) {
    eng::GameObject* row = numberList[i].get();
    const int place = (page - 1) * 10 + int(i) + 1;
    online::SetRowText(row, child::kRankOrder, std::to_string(place));
    online::SetRowText(row, child::kRankNickname, "-");
    online::SetRowText(row, child::kRankScore, "-");
    online::SetRowText(row, child::kRankTime, "-");
    MarkPlace(row, place);
  }
  if (!IsOk(reply.errmsg)) return;
  for (size_t j = 0; j < reply.data.size() && j < numberList.size(); ++j) {
    auto rec = HttpUtils::RankingListDo::Parse(reply.data[j]);
    eng::GameObject* row = numberList[j].get();
    online::SetRowTextFitted(row, child::kRankNickname, rec.nickname);
    online::SetRowText(row, child::kRankScore, std::to_string(rec.score));
    online::SetRowTextFitted(row, child::kRankTime, rec.time);
  }
}

namespace {
// The own records' reply, and which of them is the newest.
struct OwnRecords {
  online::QueryText query;
  // Index into query.reply.data; -1 when the query was refused or found no record.
  int newest = -1;
};
}  // namespace

// The worker part queries and picks the newest record, and the callback fills the player's row and
// starts the rank count. The user id is copied first, so the query and the stale note concern the
// same player even if the login changes meanwhile.
void RankingListMap::InitMyRecord() {
  // No query names nobody.
  if (!LoginIdentity::isLogin || LoginIdentity::userId.empty()) {
    online::SetRowText(numberMine.get(), child::kRankNickname, online::kNotLoggedIn);
    return;
  }
  const std::string userid = LoginIdentity::userId;
  const std::string command = std::string("db.collection(\"") + online::kRankingList + "\").where({userid:" +
                              online::Literal(userid) + "}).get()";
  online::RunCloud<OwnRecords>(
      this,
      [command, userid] {
        OwnRecords out{online::QueryWithText(command)};
        const auto& reply = out.query.reply;
        if (!IsOk(reply.errmsg)) return out;
        // More than one (a submission stopped half-way, or two devices at
        // once): the newest is the player's; the others are to go.
        std::string newestTime;
        for (size_t i = 0; i < reply.data.size(); ++i) {
          auto rec = HttpUtils::RankingListDo::Parse(reply.data[i]);
          // Times are compared as text, which follows the calendar as long as they are written
          // year first with fixed-width parts. The comparison is strict, so of two records with
          // equal times the first one returned is kept.
          if (out.newest < 0 || rec.time > newestTime) out.newest = int(i), newestTime = rec.time;
        }
        std::vector<std::string> older;
        for (size_t i = 0; i < reply.data.size(); ++i)
          if (int(i) != out.newest) older.push_back(online::RecordId(reply.data[i]));
        online::NoteStale(userid, older);
        return out;
      },
      [this](online::CloudResult<OwnRecords> r) {
        try {
          if (!r.ok()) throw std::runtime_error(r.error);
          eng::log::Info(r.value->query.text);
          const auto& reply = r.value->query.reply;
          if (!IsOk(reply.errmsg)) {
            Failed(online::kRankingUnreachable);
            return;
          }
          if (r.value->newest < 0) {
            // Without a record there is no rank to count.
            online::SetRowText(numberMine.get(), child::kRankOrder, "-");
            return;
          }
          auto rec = HttpUtils::RankingListDo::Parse(reply.data[size_t(r.value->newest)]);
          eng::GameObject* mine = numberMine.get();
          online::SetRowTextFitted(mine, child::kRankNickname, rec.nickname);
          online::SetRowText(mine, child::kRankScore, std::to_string(rec.score));
          online::SetRowTextFitted(mine, child::kRankTime, rec.time);
          // The count can start only here, because its query is built from the score just read.
          // The row shows name, score and time while the rank is still on its way.
          CountAbove(std::to_string(rec.score));
        } catch (const std::exception& e) {
          online::LogFailure(kFailed, e.what(), "your ranking record could not be loaded");
          Failed(online::kRankingUnreachable);
        }
      });
}

// The rank is one more than the number of strictly higher scores, so equal scores share a place:
// with 90, 80 and 80, both players at 80 are second.
void RankingListMap::CountAbove(const std::string& score) {
  const std::string command = std::string("db.collection(\"") + online::kRankingList + "\").where({score:_.gt(" +
                              score + ")}).count()";
  online::RunCloud<online::CountText>(
      this, [command] { return online::CountWithText(command); },
      [this](online::CloudResult<online::CountText> r) {
        if (!r.ok()) {
          online::LogFailure(kFailed, r.error, "your rank could not be counted");
          Failed(online::kRankingUnreachable);
          return;
        }
        // The sum below is made in long long so that adding 1 cannot overflow, even for the
        // largest int count.
        const auto& reply = r.value->reply;
        if (IsOk(reply.errmsg))
          online::SetRowText(numberMine.get(), child::kRankOrder, std::to_string(reply.count + 1LL));
        else
          Failed(online::kRankingUnreachable);
      });
}

// The arrows follow wantedPage_ and the label follows currentPage, so an arrow goes dim as soon as
// the last page is asked for, before it is shown. Must be called after a change to either value.
// Buttons and captions the scene lacks are skipped.
void RankingListMap::RefreshPager() {
  auto dim = [](eng::Button* b, bool on) {
    if (!b) return;
    b->interactable = on;
    if (eng::GameObject* t = b->gameObject()->Find(child::kButtonCaption))
      if (auto* l = t->GetComponent<eng::Label>()) l->color.a = on ? 1.0f : 0.4f;
  };
  dim(previousButton.get(), wantedPage_ > 1);
  dim(nextButton.get(), wantedPage_ < kLastPage);
  if (pageText) pageText->text = "第 " + std::to_string(currentPage) + " 页";
}

}  // namespace zorvat
