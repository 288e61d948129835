#pragma once
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace zorvat::online {

// Local time written year first, so that the texts sort in time order.
std::string Timestamp(std::time_t when);

struct Submission {
  std::string nickname;
  int score = 0;
  std::string userid;
  std::string time;
};

// The commands of one submission, in the order they are sent: the player's
// ranking records are read first, the new one is added, and only the
// records read before the add are removed, by _id. So no failure leaves the
// player without a record, and a submission from another device at the same
// time never loses its new record to this one (at worst two remain, until
// the next exchange removes the older).
std::string OwnRecordsCommand(const std::string& userid);
std::string AddCommand(const char* collection, const Submission& s);

// Raises "<what> refused: errcode …" unless `errmsg` is "ok".
void RaiseUnlessOk(const std::optional<std::string>& errmsg, int errcode, const char* what);

// The rule of every ranking: `add` (one record of `userid`) goes into
// `collection` first; then the records that `own` read before it, and any
// remembered as stale, are removed by _id, only after every reply was
// "ok". Raises with the reason at the first operation that fails or is
// refused; records that were to go but did not are remembered as stale.
void ReplaceOwnRecord(const char* collection, const std::string& userid, const std::string& own,
                      const std::string& add);

// Runs the operations on the cloud worker; raises with the reason at the
// first that fails or is refused (errmsg other than "ok"). Records that were
// to go but did not are remembered as stale (online/stale_records.h).
void Submit(const Submission& s);

// Removes every record of `userid` from the rankings and the history;
// returns how many went. Raises like Submit.
int DeletePlayerData(const std::string& userid);

}  // namespace zorvat::online
