/*
 * Sends the player's best score to the online ranking, and deletes a player's records on request.
 * A click checks the login, copies score and identity into a Submission and hands it to RunCloud,
 * whose work function calls Submit. Submit first replaces the ranking record and then adds one to
 * the history; a refused reply throws and skips the steps after it. The result callback then
 * updates the message, the stored prefs and the button.
 */
#include "online/score_submission.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/log.h"
#include "game/board/game_controller.h"
#include "platform/identity.h"
#include "contract/pref_keys.h"
#include "engine/prefs.h"
#include "online/cloud_queue.h"
#include "online/http_utils.h"
#include "online/stale_records.h"
#include "settings/sound_manager.h"

namespace zorvat {
namespace online {

std::string Timestamp(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// The texts go through Literal because they become part of the command; the score is a plain
// number and is written unquoted.
std::string AddCommand(const char* collection, const Submission& s) {
  return std::string("db.collection(\"") + collection + "\").add({data:[{nickname:" + Literal(s.nickname) +
         ",score:" + std::to_string(s.score) + ",userid:" + Literal(s.userid) + ",time:" + Literal(s.time) +
         "}]})";
}

std::string OwnRecordsCommand(const std::string& userid) {
  return std::string("db.collection(\"") + kRankingList + "\").where({userid:" + Literal(userid) + "}).get()";
}


// Only errmsg decides; errcode is carried along for the error text.
void RaiseUnlessOk(const std::optional<std::string>& errmsg, int errcode, const char* what) {
  if (!IsOk(errmsg))
    throw std::runtime_error(std::string(what) + " refused: errcode " + std::to_string(errcode) + ", errmsg " +
                             (errmsg ? "\"" + *errmsg + "\"" : std::string("absent")));
}

void ReplaceOwnRecord(const char* collection, const std::string& userid, const std::string& ownCommand,
                      const std::string& addCommand) {
  auto own = Query(ownCommand);
  RaiseUnlessOk(own.errmsg, own.errcode, "reading the player's ranking records");
  // Starts from the ids that earlier exchanges left behind, then merges in those just read. Stale
  // a, b and read b, c give a, b, c; a record whose text yields no id is passed over.
  std::vector<std::string> seen = StaleRecords(userid, collection);
  for (const std::string& text : own.data)
    if (std::string id = RecordId(text); !id.empty() && std::find(seen.begin(), seen.end(), id) == seen.end())
      seen.push_back(id);
  auto added = Add(addCommand);
  RaiseUnlessOk(added.errmsg, added.errcode, "ranking add");
  // An "ok" without an id is not taken as proof that the record was stored, so the older ones
  // stay.
  if (added.id_list.empty()) throw std::runtime_error("ranking add gave no record id");
  if (!seen.empty()) {
    // Remembered first: if the removal does not get through, they go later.
    NoteStale(userid, seen, collection);
    // This logs failures instead of throwing, and it also tries entries of other players and
    // collections.
    RemoveStale();
    // Success is therefore judged by the list: an entry still there means that its removal failed.
    if (!StaleRecords(userid, collection).empty()) throw std::runtime_error("the older ranking records are still there");
  }
}

void Submit(const Submission& s) {
  ReplaceOwnRecord(kRankingList, s.userid, OwnRecordsCommand(s.userid), AddCommand(kRankingList, s));
  auto history = Add(AddCommand(kRankHistory, s));
  RaiseUnlessOk(history.errmsg, history.errcode, "history add");
}

// The collections are emptied in turn. A refusal throws at once, so the ones before it stay
// emptied; a repeated call just finds nothing there.
int DeletePlayerData(const std::string& userid) {
  int n = 0;
  for (const char* collection : {kRankingList, kRankHistory, kDailyRanking}) {
    auto r = Delete(std::string("db.collection(\"") + collection + "\").where({userid:" + Literal(userid) +
                    "}).remove()");
    RaiseUnlessOk(r.errmsg, r.errcode, "deleting the player's records");
    n += r.deleted;
  }
  return n;
}

}  // namespace online

void GameController::ClickRecordRankingListButton() {
  eng::Button* button = recordRankingListButton.get();
  // Hidden while the exchange is away, so that one score is not sent twice. The failure paths show
  // it again; success leaves it hidden.
  if (button) button->gameObject()->SetActive(false);
  auto showButtonAgain = [this] {
    if (eng::Button* b = recordRankingListButton.get()) b->gameObject()->SetActive(true);
  };
  auto say = [this](const std::string& line) {
    if (tucaoText) tucaoText->text = line;
  };
  // Without a player the record would belong to nobody, or to another.
  if (!LoginIdentity::isLogin || LoginIdentity::userId.empty()) {
    say("启禀主公，登录游戏平台账号后才能提交排行榜");
    eng::log::Info("ranking submission skipped: nobody is logged in");
    showButtonAgain();
    return;
  }
  // One instant serves both the record's time text and the time kept in the prefs.
  const std::time_t sentAt = std::time(nullptr);
  // The values are copied here, so the work function reads neither LoginIdentity nor bestScore
  // while it runs.
  online::Submission s{LoginIdentity::userNickName, bestScore, LoginIdentity::userId, online::Timestamp(sentAt)};
  say("启禀主公，排行榜提交中，请稍候……");
  // A steady clock, so that a change of the system time cannot distort the measured duration.
  const auto sent = std::chrono::steady_clock::now();
  online::RunCloud<bool>(
      this,
      [s] {
        online::Submit(s);
        return true;
      },
      [this, say, showButtonAgain, sent, score = s.score, sentAt](online::CloudResult<bool> r) {
        const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - sent)
                                 .count());
        if (r.ok()) {
          eng::log::Info("ranking submission stored in " + std::to_string(ms) + " ms");
          eng::Prefs& prefs = eng::Engine::Get().prefs();
          prefs.SetInt(prefkey::kRankingSentScore, score);
          // Capped before the cast to int: 2147483648 would be stored as 2147483647 instead of
          // wrapping to a negative number.
          prefs.SetInt(prefkey::kRankingSentTime, int(std::min<std::time_t>(sentAt, INT32_MAX)));
          say("启禀主公，排行榜恭喜提交成功");
          ShowCongratuatePanel("排行榜提交成功");
          if (SoundManager* sm = SoundManager::Instance()) sm->PlayCongratulateAudio();
        } else {
          eng::log::Error("ranking submission failed after " + std::to_string(ms) + " ms: " + r.error);
          say("启禀主公，排行榜提交貌似出错了");
          showButtonAgain();
        }
      });
}

}  // namespace zorvat
