/*
 * Stores daily challenge results in the cloud ranking, reads them back, and ties the ranked game
 * to both. The command builders turn entries into query text, SubmitDaily and FindDailyPlace use
 * those commands, and Send takes a kept entry through RunCloud to SubmitDaily. DailyGame hooks the
 * controller's begin and end: the end of a ranked game writes the result to the local store
 * together with an unsent copy, then sends it. The copy is erased once the service has taken it,
 * and until then SendUnsentDaily can try again.
 */
#include "online/daily_ranking.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "contract/pref_keys.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/board/game_controller.h"
#include "game/records/share_code.h"
#include "online/cloud_queue.h"
#include "online/http_utils.h"
#include "online/score_submission.h"
#include "online/stale_records.h"
#include "platform/identity.h"

namespace zorvat::online {
namespace {

using nlohmann::json;

std::string Collection() { return std::string("db.collection(\"") + kDailyRanking + "\")"; }

std::string Text(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}
// A missing, non-integer or negative field counts as 0, and large values are cut to the int range:
// -5 gives 0, 2.5 gives 0, and 3000000000 gives 2147483647.
int Int(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return 0;
  const int64_t v = it->get<int64_t>();
  return v < 0 ? 0 : v > INT32_MAX ? INT32_MAX : int(v);
}

}  // namespace

DailyEntry ParseDailyEntry(const std::string& text) {
  // With exceptions off, bad JSON yields a discarded value, which is not an object, so both cases
  // end in the throw below. Missing fields do not throw; they come out as empty text or 0.
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) throw std::runtime_error("a daily ranking record is not a JSON object");
  return {Text(j, "nickname"), Text(j, "userid"), Text(j, "day"), Int(j, "left"), Int(j, "score"), Text(j, "time")};
}

std::string DailyAddCommand(const DailyEntry& e) {
  return Collection() + ".add({data:[{nickname:" + Literal(e.nickname) + ",userid:" + Literal(e.userid) +
         ",day:" + Literal(e.day) + ",left:" + std::to_string(e.left) + ",score:" + std::to_string(e.score) +
         ",time:" + Literal(e.time) + "}]})";
}

std::string DailyOwnCommand(const std::string& userid, const std::string& day) {
  return Collection() + ".where({userid:" + Literal(userid) + ",day:" + Literal(day) + "}).get()";
}

// Fewest pieces left ranks first, then the higher score, then the earlier time. DailyAheadCommands
// must count by the same order, or a player's place would disagree with this list.
std::string DailyTopCommand(const std::string& day) {
  return Collection() + ".where({day:" + Literal(day) +
         "}).orderBy('left', 'asc').orderBy('score', 'desc').orderBy('time', 'asc').limit(10).get()";
}

// The three conditions exclude one another, so their counts can be added. For left 2 and score 300
// they count the day's records with fewer than 2 left, with 2 left and more than 300 points, and
// with both equal but an earlier time.
std::vector<std::string> DailyAheadCommands(const DailyEntry& e) {
  const std::string day = "day:" + Literal(e.day);
  const std::string left = std::to_string(e.left), score = std::to_string(e.score);
  return {
      Collection() + ".where({" + day + ",left:_.lt(" + left + ")}).count()",
      Collection() + ".where({" + day + ",left:" + left + ",score:_.gt(" + score + ")}).count()",
      Collection() + ".where({" + day + ",left:" + left + ",score:" + score + ",time:_.lt(" + Literal(e.time) +
          ")}).count()",
  };
}

void SubmitDaily(const DailyEntry& e) {
  ReplaceOwnRecord(kDailyRanking, e.userid, DailyOwnCommand(e.userid, e.day), DailyAddCommand(e));
}

std::optional<DailyPlace> FindDailyPlace(const std::string& userid, const std::string& day) {
  auto own = Query(DailyOwnCommand(userid, day));
  RaiseUnlessOk(own.errmsg, own.errcode, "reading the player's daily record");
  if (own.data.empty()) return std::nullopt;
  // More than one (a submission stopped half-way): the newest is the
  // player's, the others are to go.
  size_t newest = 0;
  std::vector<DailyEntry> entries;
  for (const std::string& text : own.data) entries.push_back(ParseDailyEntry(text));
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i].time > entries[newest].time) newest = i;
  std::vector<std::string> older;
  for (size_t i = 0; i < own.data.size(); ++i)
    if (i != newest) older.push_back(RecordId(own.data[i]));
  NoteStale(userid, older, kDailyRanking);

  DailyPlace out{entries[newest], 1};
  for (const std::string& command : DailyAheadCommands(out.entry)) {
    auto c = Count(command);
    RaiseUnlessOk(c.errmsg, c.errcode, "counting the daily ranking");
    // The place starts at 1 and grows by the records ahead: counts of 4, 1 and 0 give place 6. A
    // negative count adds nothing.
    out.place += std::max(0, c.count);
  }
  return out;
}

namespace {
std::string UnsentText(const records::DailyResult& r) {
  // No player is stored, since Send fills in whoever is logged in at the time of sending. Send
  // also compares this text before erasing the stored copy, so the same result must give the same
  // text.
  return json{{"day", r.day}, {"left", r.left}, {"score", r.score}, {"time", records::ChinaTimeText(r.date)}}.dump();
}

std::optional<DailyEntry> ReadUnsent(const std::string& text) {
  if (text.empty()) return std::nullopt;
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object() || Text(j, "day").size() != 10 || Text(j, "time").size() != 19) {
    eng::log::Error("the unsent daily result is damaged and was not sent");
    return std::nullopt;
  }
  DailyEntry e;
  e.day = Text(j, "day");
  e.left = Int(j, "left");
  e.score = Int(j, "score");
  e.time = Text(j, "time");
  return e;
}

// `kept`: the stored text of the entry, forgotten once the service took it.
void Send(std::optional<DailyEntry> e, const std::string& kept,
          std::function<void(SendOutcome, const std::string&)> done) {
  if (!e) return done(SendOutcome::kNothing, "");
  // Without a player the record would belong to nobody; it waits.
  if (!LoginIdentity::isLogin || LoginIdentity::userId.empty()) return done(SendOutcome::kNotLoggedIn, "");
  e->userid = LoginIdentity::userId;
  e->nickname = LoginIdentity::userNickName;
  // No owner is given, so the answer comes even after the scene has gone and can still erase the
  // stored copy.
  RunCloud<bool>(
      nullptr,
      [e = *e] {
        SubmitDaily(e);
        return true;
      },
      [kept, done = std::move(done), day = e->day](CloudResult<bool> r) {
        if (!r.ok()) {
          eng::log::Error("daily result of " + day + " kept for another try: " + r.error);
          return done(SendOutcome::kFailed, r.error);
        }
        eng::log::Info("daily result of " + day + " stored");
        eng::Prefs& p = eng::Engine::Get().prefs();
        // Erased only if it is still the text that was sent; a newer result stored while this one
        // was under way stays for its own sending.
        if (p.GetText(prefkey::kDailyUnsent) == kept) p.DeleteKey(prefkey::kDailyUnsent);
        done(SendOutcome::kSent, "");
      });
}
}  // namespace

void KeepUnsentDaily(eng::Prefs& prefs, const records::DailyResult& r) {
  prefs.SetText(prefkey::kDailyUnsent, UnsentText(r));
}

std::optional<DailyEntry> UnsentDaily(const eng::Prefs& prefs) {
  return ReadUnsent(prefs.GetText(prefkey::kDailyUnsent));
}

void SendUnsentDaily(std::function<void(SendOutcome, const std::string&)> done) {
  const std::string kept = eng::Engine::Get().prefs().GetText(prefkey::kDailyUnsent);
  Send(ReadUnsent(kept), kept, std::move(done));
}

// ------------------------------------------------------------ the game scene

struct DailyGame::State {
  // The state is shared by DailyGame and the controller's callbacks, so it outlives the component
  // for as long as a callback or a pending send holds it.
  records::Date day;
  bool ranked = false;
  int games = 0;
  eng::Handle<eng::Label> title;
  std::string said;  // what became of the ranked result, kept over 重新开始
};

bool DailyGame::ranked() const { return state_ && state_->ranked; }

void DailyGame::Awake() {
  GameController* gc = GameController::Get();
  if (!gc || !gc->Origin().daily) return;
  auto st = std::make_shared<State>();
  st->day = records::ChinaDate(records::DailyNow());
  st->title = title;
  const std::optional<uint64_t> seed = gc->Origin().seed;
  // Only today's board is ranked (one begun just before the day turned is
  // the day before's, and is practice).
  const bool todays = seed && *seed == records::DailySeed(st->day);
  // The order around && matters: BeginDailyGame is not called for another day's board, so playing
  // one leaves today's attempt alone.
  st->ranked = todays && records::BeginDailyGame(eng::Engine::Get().prefs(), st->day);
  state_ = st;

  eng::Handle<GameController> h(gc);
  gc->onGameBegin = [st, h] {
    // 重新开始 after the ranked game: what follows is practice.
    if (++st->games > 1) st->ranked = false;
    const std::string day = records::DateText(st->day);
    if (eng::Label* t = st->title.get()) t->text = st->ranked ? "每日一局" : "每日一局 · 练习";
    if (GameController* g = h.get(); g && g->tucaoText)
      g->tucaoText->text = st->ranked        ? "启禀主公，这是每日一局 · " + day + "，今日第一局计入排行榜"
                           : !st->said.empty() ? st->said
                                               : "启禀主公，每日一局 · " + day + " 练习：今日排行只计第一局";
  };
  // Called by the controller itself, also from its OnDestroy while the
  // scene goes: `gc` is alive for the call; what outlives the scene (the
  // store, the cloud queue) takes the result.
  gc->onGameEnd = [st, gc, h](const records::Record& r) {
    // Practice games end here unrecorded, and so does a record whose seed is not that of the day
    // taken in Awake.
    if (!st->ranked || r.game.seed != records::DailySeed(st->day)) return;
    records::DailyResult res;
    res.day = records::DateText(st->day);
    res.left = r.result;
    res.score = gc->score;
    res.ending = r.ending;
    res.date = records::DailyNow();
    // A game that cannot be encoded gets an empty code, which DailyMap takes as nothing to copy.
    res.code = records::EncodeShareCode(r.game).value_or("");
    eng::Prefs& prefs = eng::Engine::Get().prefs();
    prefs.BeginBatch();
    records::KeepDailyResult(prefs, res);
    KeepUnsentDaily(prefs, res);
    prefs.EndBatch();
    // Sent as it stands: the store may still be holding the writes of this
    // end in a batch.
    const std::string kept = UnsentText(res);
    // The answer can come after the scene has changed, so the label is reached through the handle;
    // `said` keeps the outcome for the opening line of the next practice game.
    Send(ReadUnsent(kept), kept, [h, st](SendOutcome out, const std::string&) {
      st->said = out == SendOutcome::kSent        ? kDailySent
                 : out == SendOutcome::kFailed      ? kDailySendFailed
                 : out == SendOutcome::kNotLoggedIn ? kDailyNeedsLogin
                                                    : "";
      GameController* g = h.get();
      if (g && g->tucaoText && !st->said.empty()) g->tucaoText->text = st->said;
    });
  };
}

}  // namespace zorvat::online
