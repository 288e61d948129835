#pragma once
#include <ctime>
#include <string>

namespace zorvat::online {

// Local time written year first, so that the texts sort in time order.
std::string Timestamp(std::time_t when);

struct Submission {
  std::string nickname;
  int score = 0;
  std::string userid;
  std::string time;
};

// The commands of one submission, in the order they are sent. The player's
// other ranking records go only after the new one is stored, so no single
// failure leaves the player without a record.
std::string AddCommand(const char* collection, const Submission& s);
std::string RemoveOthersCommand(const std::string& userid, const std::string& keepId);

// Runs the three operations on the cloud worker; raises with the reason at
// the first that fails or is refused (errmsg other than "ok").
void Submit(const Submission& s);

// Removes every record of `userid` from the ranking and the history;
// returns how many went. Raises like Submit.
int DeletePlayerData(const std::string& userid);

}  // namespace zorvat::online
