#pragma once
#include <string>
#include <vector>

#include "online/http_utils.h"

namespace zorvat::online {

// A player's ranking records that are to be removed (older than the one
// kept, left by a submission that stopped half-way or seen beside a newer
// one), remembered until an exchange succeeds; by collection (the endless
// ranking unless named). Cloud worker only, like everything that talks to
// the service.
void NoteStale(const std::string& userid, const std::vector<std::string>& ids,
               const char* collection = kRankingList);
std::vector<std::string> StaleRecords(const std::string& userid, const char* collection = kRankingList);
// Removes the remembered records by _id, naming their player; forgets those
// that went. Never raises: a failure keeps them for the next time.
void RemoveStale();
// Forgets every stale record; for tests.
void ForgetStale();

// The command that removes `ids` of `userid`'s records in `collection`, and
// no other.
std::string RemoveRecordsCommand(const std::string& userid, const std::vector<std::string>& ids,
                                 const char* collection = kRankingList);
// The `_id` of a stored record's JSON text, or "" when it has none.
std::string RecordId(const std::string& recordText);

}  // namespace zorvat::online
