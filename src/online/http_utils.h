#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvat {

// The whole client of the cloud database's HTTP API: two blocking calls and
// the records that go over the wire. Blocking, so only the cloud worker
// calls it (online/cloud_queue.h), never the frame loop.
class HttpUtils {
 public:
  struct PostReq {
    std::string env;
    std::string query;
    std::string ToJson() const;
  };
  // Lenient readers: a missing or mistyped member leaves the field empty.
  // Each raises std::runtime_error for a text that is not a JSON object.
  struct QueryResponse {
    int errcode = 0;
    std::optional<std::string> errmsg;
    std::vector<std::string> data;  // each the JSON text of one record
    static QueryResponse Parse(const std::string& text);
  };
  struct CountResponse {
    int errcode = 0;
    std::optional<std::string> errmsg;
    int count = 0;
    static CountResponse Parse(const std::string& text);
  };
  // Replies of add and delete, read so that a refused write is noticed.
  struct AddResponse {
    int errcode = 0;
    std::optional<std::string> errmsg;
    std::vector<std::string> id_list;
    static AddResponse Parse(const std::string& text);
  };
  struct DeleteResponse {
    int errcode = 0;
    std::optional<std::string> errmsg;
    int deleted = 0;
    static DeleteResponse Parse(const std::string& text);
  };
  struct GetToken {
    std::optional<std::string> access_token;
    int expires_in = 0;
    static GetToken Parse(const std::string& text);
  };
  struct RankingListDo {
    std::string userid;
    std::string nickname;
    int score = 0;
    std::string time;
    static RankingListDo Parse(const std::string& text);
  };

  // An access token the service accepts now (cached in LoginIdentity::token),
  // or the previous one, or "" when none was ever had. Raises on failure.
  static std::string getToken();
  // POSTs `postDataStr` to `url`; the whole reply body. Raises on a
  // connection, TLS or time-limit failure and on an HTTP error status.
  static std::string HttpPost(const std::string& url, const std::string& postDataStr);
};

// The one success test of the cloud replies: errmsg is exactly "ok".
inline bool IsOk(const std::optional<std::string>& errmsg) { return errmsg && *errmsg == "ok"; }

namespace online {

inline constexpr const char* kRankingList = "zorvat_ranking_list";
inline constexpr const char* kRankHistory = "zorvat_rank_history";
inline constexpr const char* kDailyRanking = "zorvat_daily_ranking";  // 每日一局, one record a player a day

// `text` as a double-quoted literal of the query language: backslash, quote
// and control characters escaped, invalid UTF-8 replaced by U+FFFD.
std::string Literal(std::string_view text);

// The token request alone, without a probe: the new token, stored in the
// cache, or the cached one when the reply holds none. Raises on failure.
std::string RequestToken();
// Whether a reply refuses its operation for the access token (40001 not
// the latest / wrong, 40014 invalid, 42001 expired).
bool RefusedForItsToken(const std::string& reply);

// The four steps of every database operation: a PostReq for `command`, a
// token from getToken, the POST, the reply read as the operation's record.
// An operation refused for its token is sent once more with a new one.
HttpUtils::QueryResponse Query(const std::string& command);
HttpUtils::CountResponse Count(const std::string& command);
HttpUtils::AddResponse Add(const std::string& command);
HttpUtils::DeleteResponse Delete(const std::string& command);
// The raw reply text of a query, for the screens' log lines.
struct QueryText {
  std::string text;
  HttpUtils::QueryResponse reply;
};
QueryText QueryWithText(const std::string& command);
struct CountText {
  std::string text;
  HttpUtils::CountResponse reply;
};
CountText CountWithText(const std::string& command);

}  // namespace online
}  // namespace zorvat
