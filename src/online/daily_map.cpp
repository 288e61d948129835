/*
 * Fills the daily challenge screen in a fixed chain: Start shows the stored attempt, LoadAll sends
 * a result that is still waiting, LoadTop fetches the ranking rows, and LoadMine looks up the
 * player's own place. Each step leads to the next, so a failed top list ends the chain and offers
 * a retry, which begins again at LoadAll. While a remembered login is being looked up the chain is
 * held back, and LateUpdate starts it later. Queries run on the cloud queue and their answers on
 * the main thread.
 */
#include "online/daily_map.h"

#include <stdexcept>

#include "contract/child_paths.h"
#include "contract/scene_names.h"
#include "engine/log.h"
#include "game/board/game_controller.h"
#include "game/board/replay_control.h"
#include "game/records/daily_attempt.h"
#include "online/cloud_log.h"
#include "online/cloud_queue.h"
#include "online/daily_ranking.h"
#include "online/http_utils.h"
#include "platform/identity.h"

namespace zorvat {
namespace {

const char* const kFailed = "查询每日排行出错了";

std::string LeftText(int left) { return "剩" + std::to_string(left) + "子"; }

void Hide(eng::Button* b, bool hidden) {
  if (b) b->gameObject()->SetActive(!hidden);
}

}  // namespace

void DailyMap::Start() {
  // Taken once when the screen starts, so the text, the seed, the stored result and the queries
  // agree on one day even if midnight passes.
  day_ = records::ChinaDate(records::DailyNow());
  if (eng::Label* l = dateText.get()) l->text = records::DateText(day_) + " · 今日棋局人人相同";
  ShowAttempt();
  if (eng::Button* b = status.retry.get()) {
    eng::Handle<DailyMap> self(this);
    b->AddListener([self] {
      if (DailyMap* m = self.get()) m->LoadAll();
    });
  }
  // A remembered login is still being looked up: its user id comes first.
  if (LoginIdentity::recalling) {
    waitingForLogin_ = true;
    return;
  }
  LoadAll();
}

void DailyMap::LateUpdate() {
  if (!waitingForLogin_ || LoginIdentity::recalling) return;
  waitingForLogin_ = false;
  LoadAll();
}

void DailyMap::GoBack() { eng::Engine::Get().LoadScene(scene::kMainPage); }

void DailyMap::Play() {
  // The start data must be in place before the chess scene loads. Whether the game is ranked is
  // not settled here: DailyGame decides it there, from the seed and the stored attempt.
  GameController::SetNextStart({records::DailySeed(day_), {}, /*counted=*/true, /*daily=*/true, /*replay=*/std::nullopt});
  eng::Engine::Get().LoadScene(scene::kChessMode);
}

void DailyMap::CopyCode() {
  auto r = records::DailyResultOf(eng::Engine::Get().prefs(), day_);
  eng::Label* l = codeText.get();
  if (!l) return;
  l->gameObject()->SetActive(true);
  if (!r || r->code.empty()) {
    l->text = "今日挑战没有留下棋谱";
    return;
  }
  // The code stays readable on screen whether or not the clipboard took it.
  const std::string code = r->code;
  l->text = "棋谱码：" + code;
  // The answer may come after the screen is gone, so the callback holds a handle to the label and
  // its own copy of the code.
  eng::Engine::Get().clipboard().Write(code, [line = eng::Handle<eng::Label>(l), code](bool ok) {
    if (!ok) eng::log::Error("the 棋谱 code was not copied to the clipboard");
    if (eng::Label* shown = line.get())
      shown->text = std::string(ok ? replay::kCopiedLine : replay::kCopyFailedLine) + "　棋谱码：" + code;
  });
}

void DailyMap::ShowAttempt() {
  const eng::Prefs& prefs = eng::Engine::Get().prefs();
  // An open attempt shows the start button and hides practice, a used one does the reverse. A used
  // attempt can lack a result, for example when a game was begun but no end was stored; the copy
  // button then stays hidden.
  const bool open = records::RankedOpen(prefs, day_);
  const auto result = records::DailyResultOf(prefs, day_);
  Hide(startButton.get(), !open);
  Hide(practiceButton.get(), open);
  Hide(copyButton.get(), !result || result->code.empty());
  if (eng::GameObject* c = codeText ? codeText->gameObject() : nullptr) c->SetActive(false);
  eng::Label* l = attemptText.get();
  if (!l) return;
  if (open) {
    l->text = "今日挑战尚未开始：今天的第一局计入排行";
  } else if (!result) {
    l->text = "今日挑战已用过，未留下成绩，可以练习";
  } else {
    l->text = "今日挑战：" + LeftText(result->left) + "，积分" + std::to_string(result->score) +
              (result->ending == records::Ending::kGivenUp ? "（中途放弃）" : "");
  }
}

void DailyMap::LoadAll() {
  status.Clear();
  // Sending comes first so that the lists fetched afterwards can already hold the result.
  if (!online::UnsentDaily(eng::Engine::Get().prefs())) return LoadTop();
  if (eng::Label* l = submitText.get()) l->text = "今日成绩提交中…";
  eng::Handle<DailyMap> self(this);
  online::SendUnsentDaily([self](online::SendOutcome out, const std::string&) {
    DailyMap* m = self.get();
    if (!m) return;
    if (eng::Label* l = m->submitText.get()) {
      if (out == online::SendOutcome::kSent) l->text = "今日成绩已提交";
      if (out == online::SendOutcome::kFailed) l->text = "今日成绩暂未提交成功，重试时会再提交";
      if (out == online::SendOutcome::kNotLoggedIn) l->text = "登录游戏平台账号后，今日成绩才能提交";
    }
    m->LoadTop();
  });
}

void DailyMap::LoadTop() {
  const std::string command = online::DailyTopCommand(records::DateText(day_));
  loading_.Begin(numberList);
  // The command is copied into the job, which runs on the worker thread. The answer may use `this`
  // because RunCloud drops it once this component is gone.
  online::RunCloud<HttpUtils::QueryResponse>(
      this, [command] { return online::Query(command); },
      [this](online::CloudResult<HttpUtils::QueryResponse> r) {
        loading_.End();
        try {
          if (!r.ok()) throw std::runtime_error(r.error);
          if (!IsOk(r.value->errmsg))
            throw std::runtime_error("errcode " + std::to_string(r.value->errcode));
          const auto& data = r.value->data;
          std::vector<online::DailyEntry> entries;
          // All records are parsed before a row is written; a damaged one throws here and leads to
          // the catch without leaving a half-filled list.
          for (const std::string& text : data) entries.push_back(online::ParseDailyEntry(text));
          for (size_t i = 0; i < numberList.size(); ++i) {
            eng::GameObject* row = numberList[i].get();
            // With 3 entries and 10 rows, rows 1 to 3 are filled and rows 4 to 10 keep their rank
            // number beside dashes.
            const bool has = i < entries.size();
            online::SetRowText(row, child::kRankOrder, std::to_string(i + 1));
            if (has)
              online::SetRowTextFitted(row, child::kRankNickname, entries[i].nickname);
            else
              online::SetRowText(row, child::kRankNickname, "-");
            online::SetRowText(row, child::kRankScore, has ? LeftText(entries[i].left) : "-");
            online::SetRowText(row, child::kRankPoints, has ? std::to_string(entries[i].score) : "-");
          }
          if (entries.empty()) status.Say(online::kDailyEmpty, /*offerRetry=*/false);
        } catch (const std::exception& e) {
          online::LogFailure(kFailed, e.what(), "the daily ranking could not be loaded");
          loading_.Restore(numberList);
          status.Say(online::kDailyUnreachable, /*offerRetry=*/true);
          return;
        }
        LoadMine();
      });
}

void DailyMap::LoadMine() {
  eng::GameObject* mine = numberMine.get();
  // No query names nobody.
  if (!LoginIdentity::isLogin || LoginIdentity::userId.empty()) {
    online::SetRowText(mine, child::kRankNickname, "登录后查看名次");
    return;
  }
  // Copied on the main thread, so the worker does not read the shared identity fields while a
  // login may be changing them.
  const std::string userid = LoginIdentity::userId, day = records::DateText(day_);
  online::RunCloud<std::optional<online::DailyPlace>>(
      this, [userid, day] { return online::FindDailyPlace(userid, day); },
      [this](online::CloudResult<std::optional<online::DailyPlace>> r) {
        eng::GameObject* mine = numberMine.get();
        if (!r.ok()) {
          online::LogFailure(kFailed, r.error, "your daily place could not be loaded");
          status.Say(online::kDailyUnreachable, /*offerRetry=*/true);
          return;
        }
        // There are two layers of optional: the outer one says the query succeeded, which was
        // checked above, and the inner one is empty when the player has no record for the day.
        if (!*r.value) {
          online::SetRowText(mine, child::kRankOrder, "-");
          online::SetRowText(mine, child::kRankNickname, "今日暂未上榜");
          return;
        }
        const online::DailyPlace& p = **r.value;
        online::SetRowText(mine, child::kRankOrder, std::to_string(p.place));
        online::SetRowTextFitted(mine, child::kRankNickname, p.entry.nickname);
        online::SetRowText(mine, child::kRankScore, LeftText(p.entry.left));
        online::SetRowText(mine, child::kRankPoints, std::to_string(p.entry.score));
      });
}

}  // namespace zorvat
