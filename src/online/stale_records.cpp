/*
 * Remembers, by player and collection, the ids of ranking records still to be removed, and builds
 * and sends the commands that remove them. NoteStale adds ids, StaleRecords returns a copy of
 * them, and RemoveStale drops an entry once its removal was answered "ok". The list has no lock
 * and lasts only as long as the process.
 */
#include "online/stale_records.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/log.h"
#include "online/http_utils.h"

namespace zorvat::online {

std::string RemoveRecordsCommand(const std::string& userid, const std::vector<std::string>& ids,
                                 const char* collection) {
  std::string list;
  // The separator precedes each id but the first, so a and b become two literals with one comma
  // between them.
  for (const std::string& id : ids) list += (list.empty() ? "" : ",") + Literal(id);
  return std::string("db.collection(\"") + collection + "\").where({userid:" + Literal(userid) +
         ",_id:_.in([" + list + "])}).remove()";
}

std::string RecordId(const std::string& recordText) {
  // Parsing without exceptions gives a discarded value for broken text, which is not an object and
  // so ends as "".
  auto j = nlohmann::json::parse(recordText, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return "";
  auto it = j.find("_id");
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

namespace {
// Worker thread only.
struct Stale {
  std::string collection;
  std::string userid;
  std::vector<std::string> ids;
};
std::vector<Stale>& StaleList() {
  static std::vector<Stale> list;
  return list;
}
}  // namespace

void NoteStale(const std::string& userid, const std::vector<std::string>& ids, const char* collection) {
  for (const std::string& id : ids) {
    if (id.empty()) continue;
    auto& list = StaleList();
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Stale& s) { return s.userid == userid && s.collection == collection; });
    // An entry is made only when there is an id to put in it, so no removal command is built with
    // an empty id list.
    if (it == list.end()) it = list.insert(list.end(), Stale{collection, userid, {}});
    if (std::find(it->ids.begin(), it->ids.end(), id) == it->ids.end()) it->ids.push_back(id);
  }
}

std::vector<std::string> StaleRecords(const std::string& userid, const char* collection) {
  for (const Stale& s : StaleList())
    if (s.userid == userid && s.collection == collection) return s.ids;
  return {};
}

void ForgetStale() { StaleList().clear(); }

void RemoveStale() {
  auto& list = StaleList();
  for (auto it = list.begin(); it != list.end();) {
    // The try is inside the loop, so one entry's failure does not keep the others from their turn.
    try {
      auto r = Delete(RemoveRecordsCommand(it->userid, it->ids, it->collection.c_str()));
      if (!IsOk(r.errmsg)) throw std::runtime_error("errcode " + std::to_string(r.errcode));
      eng::log::Info("older ranking records removed: " + std::to_string(r.deleted));
      // erase gives the next entry; the iterator is advanced by hand only when the entry stays.
      it = list.erase(it);
    } catch (const std::exception& e) {
      eng::log::Error(std::string("older ranking records kept for another try: ") + e.what());
      ++it;
    }
  }
}

}  // namespace zorvat::online
