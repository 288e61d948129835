/*
 * Serves HTTPS with one epoll loop thread and a pool of worker threads. The loop moves each
 * connection through a state machine: handshake, head, body, a wait for a worker, the reply, then
 * the next request or a short linger before closing. Two queues under one mutex link the threads:
 * whole requests go out to the workers, and replies come back with an eventfd write that wakes the
 * loop. Connections, their buffers and the address counts belong to the loop thread and take no
 * lock. The caller binds first, then runs, and destroys the object after the loop has returned,
 * which joins the workers.
 */
#include "front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace cloud {

namespace {

using Clock = std::chrono::steady_clock;

// Token characters allowed in a method or header name. The parameter is unsigned because isalnum
// is undefined for negative char values.
bool tchar(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = char(std::tolower((unsigned char)c));
  return out;
}

// Strips spaces and tabs only, so a stray CR or LF stays in the value for the caller to refuse.
// The result points into the argument's storage.
std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The empty check matters because all_of is true on an empty range, and an empty Content-Length
// must not count as a number.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text goes into the status line and also into the errmsg of refuse's default body. A status
// without a case, such as 500, is sent as "Status".
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

// Scans in arrival order, so the first of several equal names wins. An absent header and one with
// an empty value look the same to the caller.
std::string FrontRequest::header(const std::string& name) const {
  for (auto& [k, v] : headers)
    if (k == name) return v;
  return "";
}

int parse_head(std::string_view head, size_t max_headers, ParsedHead& out) {
  auto eol = head.find("\r\n");
  std::string_view line = head.substr(0, eol);
  std::string_view rest = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
  // METHOD SP TARGET SP HTTP/1.x, nothing else: no tabs, no empty method.
  auto sp1 = line.find(' ');
  // A method has 1 to 32 characters: sp1 is both the position of the space and the method's
  // length.
  if (sp1 == std::string_view::npos || sp1 == 0 || sp1 > 32) return 400;
  auto sp2 = line.find(' ', sp1 + 1);
  // Two spaces in a row would make an empty target. Refusing that here is what allows
  // target.front() below.
  if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return 400;
  // The version takes all that follows the second space, so a fourth word on the line makes the
  // version comparison fail.
  std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                   version = line.substr(sp2 + 1);
  if (!std::all_of(method.begin(), method.end(), [](char c) { return tchar((unsigned char)c); })) return 400;
  if (target.front() != '/') return 400;
  for (unsigned char c : target)
    if (c <= 0x20 || c >= 0x7f) return 400;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return 400;
  out.method = method;
  out.target = target;
  out.version = version;
  out.keep_alive = version == "HTTP/1.1";

  int lengths = 0, encodings = 0;
  std::string length_text;
  while (!rest.empty()) {
    eol = rest.find("\r\n");
    line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 2);
    // Checked before the line is parsed: with a limit of 64, the 65th header line gives 431 even
    // if it is malformed.
    if (out.headers.size() == max_headers) return 431;
    auto colon = line.find(':');
    // No folded lines, no space before the colon, no bare CR or LF.
    if (colon == std::string_view::npos || colon == 0) return 400;
    std::string_view name = line.substr(0, colon);
    // A folded line starts with a space or tab, and "Name : x" has a space before the colon.
    // Neither is a token character, so both end here.
    if (!std::all_of(name.begin(), name.end(), [](char c) { return tchar((unsigned char)c); })) return 400;
    std::string_view value = trim_ows(line.substr(colon + 1));
    for (unsigned char c : value)
      if ((c < 0x20 && c != '\t') || c == 0x7f) return 400;
    std::string key = lower(name);
    if (key == "content-length") {
      // Digits only: "+5", "5, 5", "-1" or "0x5" are no length.
      if (!all_digits(value) || value.size() > 15) return 400;
      // The first length skips the comparison because lengths++ yields 0. Repeats must match as
      // text: "5" twice passes, "5" and "05" gives 400.
      if (lengths++ && value != length_text) return 400;
      length_text = value;
    } else if (key == "transfer-encoding") {
      ++encodings;
      // A single unsupported coding is 501, but a second Transfer-Encoding line is 400 whatever it
      // holds, since the framing is then ambiguous.
      if (lower(value) != "chunked") return encodings > 1 ? 400 : 501;
      if (encodings > 1) return 400;
    } else if (key == "connection") {
      std::string v = lower(value);
      if (v.find("close") != std::string::npos) out.keep_alive = false;
      else if (v.find("keep-alive") != std::string::npos && version == "HTTP/1.0") out.keep_alive = false;
    } else if (key == "expect") {
      if (lower(value) != "100-continue") return 417;
      out.expect_continue = true;
    }
    out.headers.emplace_back(std::move(key), std::string(value));
  }
  if (encodings && lengths) return 400;  // both framings: no way to know which the sender meant
  if (encodings && version == "HTTP/1.0") return 400;
  out.chunked = encodings > 0;
  // At most 15 digits got this far, so the largest value is 999999999999999 and stoll cannot
  // overflow.
  out.content_length = lengths ? std::stoll(length_text) : 0;
  return 0;
}

struct HttpFront::Impl {
  // The usual path is Handshake, Head, Body, Working, Writing, then Head again on keep-alive or
  // Lingering before a close. A refusal jumps from Head or Body to Writing.
  enum class State { Handshake, Head, Body, Working, Writing, Lingering };

  struct Conn {
    // Never reused, unlike fd, which the kernel may give to a new client while a worker still
    // holds a job of the old one. Jobs and results therefore name the connection by id.
    uint64_t id = 0;
    int fd = -1;
    SSL* ssl = nullptr;
    std::string peer;
    State state = State::Handshake;
    Clock::time_point deadline;
    std::string in;    // read, not yet parsed
    std::string out;   // to send
    size_t sent = 0;
    bool close_after = false;
    bool started = false;  // a byte of the current request arrived
    ParsedHead head;
    FrontRequest req;
    // chunked body
    bool in_chunk = false;
    // Bytes of the current chunk still to come. At 0 in_chunk stays true until the CRLF after the
    // data has been consumed.
    size_t chunk_left = 0;
    bool in_trailers = false;
    size_t trailer_bytes = 0;
    // The mask last given to epoll, kept so that watch can skip a system call when nothing
    // changes.
    uint32_t events = 0;
    size_t lingered = 0;
  };

  struct Job {
    uint64_t conn;
    FrontRequest req;
  };
  struct Done {
    uint64_t conn;
    FrontReply reply;
  };

  SSL_CTX* ctx;
  FrontLimits lim;
  FrontHooks hooks;
  int listen_fd = -1, ep = -1, wake = -1;
  std::atomic<bool> stopping{false};
  std::unordered_map<uint64_t, std::unique_ptr<Conn>> conns;
  std::unordered_map<int, uint64_t> by_fd;
  // Open connections per client address. An entry exists only while its count is above zero, so
  // the map does not grow with every address ever seen.
  std::map<std::string, int> per_peer;
  uint64_t next_id = 1;
  std::optional<Clock::time_point> accept_paused_until;

  // Guards jobs and done, the data that the loop and the workers share.
  std::mutex mu;
  std::condition_variable cv;
  std::deque<Job> jobs;
  std::deque<Done> done;
  std::vector<std::thread> workers;

  Impl(SSL_CTX* c, FrontLimits l, FrontHooks h) : ctx(c), lim(l), hooks(std::move(h)) {
    // Paired with SSL_CTX_free in the destructor, so the caller may release its own reference
    // earlier.
    SSL_CTX_up_ref(ctx);
    ep = epoll_create1(EPOLL_CLOEXEC);
    wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (ep < 0 || wake < 0) throw std::runtime_error("epoll: " + std::string(std::strerror(errno)));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake;
    epoll_ctl(ep, EPOLL_CTL_ADD, wake, &ev);
  }

  ~Impl() {
    {
      std::lock_guard lock(mu);
      // Set under the mutex: otherwise a worker could test the condition, miss the notify and then
      // sleep forever, and join would hang.
      stopping = true;
    }
    cv.notify_all();
    // Joining waits for a handler that is still running. Jobs left in the queue are discarded.
    for (auto& t : workers)
      if (t.joinable()) t.join();
    for (auto& [_, c] : conns) {
      SSL_free(c->ssl);
      close(c->fd);
    }
    if (listen_fd >= 0) close(listen_fd);
    close(ep);
    close(wake);
    SSL_CTX_free(ctx);
  }

  void notify() {
    uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake, &one, sizeof one);
  }

  void worker() {
    while (true) {
      Job job;
      {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return stopping || !jobs.empty(); });
        if (stopping) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      Done d{job.conn, {}};
      try {
        d.reply = hooks.handle(job.req);
      } catch (...) {
        // An exception leaving a thread function would terminate the process, so a throwing
        // handler becomes a 500 reply.
        d.reply = {500, {}, R"({"errcode":-1,"errmsg":"system error"})"};
      }
      {
        std::lock_guard lock(mu);
        done.push_back(std::move(d));
      }
      // Comes after the push, so the loop finds the result when the eventfd wakes it.
      notify();
    }
  }

  // A mask of 0 silences reads and writes, yet epoll still reports EPOLLHUP and EPOLLERR. The
  // Working state relies on that to notice a lost client.
  void watch(Conn& c, uint32_t events) {
    if (events == c.events) return;
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = c.fd;
    epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
    c.events = events;
  }

  // Releases the connection and its place in the address count. Functions that may end up here
  // return false, and their callers must then not touch c again.
  void drop(Conn& c) {
    auto it = per_peer.find(c.peer);
    if (it != per_peer.end() && --it->second <= 0) per_peer.erase(it);
    epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
    SSL_free(c.ssl);
    // Needed besides SSL_free, because SSL_set_fd leaves the ownership of the descriptor with the
    // caller.
    close(c.fd);
    by_fd.erase(c.fd);
    conns.erase(c.id);  // c is gone after this
  }

  void accept_all() {
    while (true) {
      sockaddr_storage sa{};
      socklen_t len = sizeof sa;
      int fd = accept4(listen_fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // Out of descriptors: the waiting connection would wake us at once
          // again; stop listening for a moment instead of spinning.
          epoll_ctl(ep, EPOLL_CTL_DEL, listen_fd, nullptr);
          accept_paused_until = Clock::now() + std::chrono::milliseconds(100);
        }
        return;
      }
      char host[INET6_ADDRSTRLEN] = "?";
      if (sa.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&sa)->sin_addr, host, sizeof host);
      else if (sa.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&sa)->sin6_addr, host, sizeof host);
      // Operator [] creates a zero entry for a new address. If the connection is refused, that
      // entry is removed again below.
      int& count = per_peer[host];
      if (count >= lim.per_address || int(conns.size()) >= lim.max_connections) {
        if (count == 0) per_peer.erase(host);
        close(fd);
        continue;
      }
      ++count;
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      auto c = std::make_unique<Conn>();
      c->id = next_id++;
      c->fd = fd;
      c->peer = host;
      c->ssl = SSL_new(ctx);
      SSL_set_fd(c->ssl, fd);
      SSL_set_accept_state(c->ssl);
      c->deadline = Clock::now() + std::chrono::milliseconds(lim.handshake_ms);
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = fd;
      c->events = EPOLLIN;
      epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
      by_fd[fd] = c->id;
      // Taken before the move. The object stays at its address when the unique_ptr goes into the
      // map.
      Conn& ref = *c;
      conns.emplace(c->id, std::move(c));
      handshake(ref);
    }
  }

  // false when the connection is gone
  bool handshake(Conn& c) {
    // SSL_get_error also looks at the thread's error queue. An error left by another connection
    // would make a plain "want read" look fatal, so the queue is emptied before each such TLS
    // call.
    ERR_clear_error();
    int r = SSL_do_handshake(c.ssl);
    if (r == 1) {
      to_head(c);
      // The first request may have arrived with the end of the handshake and sit inside TLS, where
      // epoll cannot see it, so it is read at once.
      return readable(c);
    }
    int e = SSL_get_error(c.ssl, r);
    if (e == SSL_ERROR_WANT_READ) { watch(c, EPOLLIN); return true; }
    if (e == SSL_ERROR_WANT_WRITE) { watch(c, EPOLLOUT); return true; }
    drop(c);
    return false;
  }

  // Resets the per-request state but keeps c.in, which may already hold the start of a pipelined
  // request. With started false, advance gives those bytes a fresh head deadline.
  void to_head(Conn& c) {
    if (c.in.empty()) std::string().swap(c.in);  // an idle connection keeps no buffer
    c.state = State::Head;
    c.started = false;
    c.head = ParsedHead{};
    c.req = FrontRequest{};
    c.req.peer = c.peer;
    c.in_chunk = c.in_trailers = false;
    c.chunk_left = c.trailer_bytes = 0;
    c.deadline = Clock::now() + std::chrono::milliseconds(lim.idle_ms);
    watch(c, EPOLLIN);
  }

  // Reads what TLS has and moves the request on; false when the connection is gone.
  bool readable(Conn& c) {
    char buf[16384];
    while (true) {
      // Parsing comes before reading, for bytes already in c.in and so that limits are checked
      // between reads. A head therefore overshoots max_head by at most one 16384-byte buffer
      // before it is refused.
      if (!advance(c)) return false;
      // Once a request is with a worker or a reply is being sent, reading stops, so a client
      // cannot pile up further input in memory.
      if (c.state != State::Head && c.state != State::Body && c.state != State::Lingering) return true;
      ERR_clear_error();
      int n = SSL_read(c.ssl, buf, sizeof buf);
      if (n > 0) {
        if (c.state == State::Lingering) {  // read and forgotten, up to a bound
          c.lingered += size_t(n);
          if (c.lingered > lim.linger_bytes) { drop(c); return false; }
          continue;
        }
        c.in.append(buf, size_t(n));
        continue;
      }
      int e = SSL_get_error(c.ssl, n);
      if (e == SSL_ERROR_WANT_READ) { watch(c, EPOLLIN); return true; }
      if (e == SSL_ERROR_WANT_WRITE) { watch(c, EPOLLOUT); return true; }
      drop(c);  // closed, reset or a TLS error
      return false;
    }
  }

  // Refuses the request in hand: a short reply, then lingering so the client reads it.
  bool refuse(Conn& c, int status, FrontReply reply = {}) {
    if (reply.body.empty() && status != 204) {
      reply.status = status;
      reply.body = std::string(R"({"errcode":-1,"errmsg":")") + reason(status) + "\"}";
    }
    if (hooks.log) hooks.log(c.req, reply.status);
    // After a refusal the place where the next request starts is unknown, so the rest is thrown
    // away and the connection closes after the reply.
    c.in.clear();
    return respond(c, reply, false);
  }

  // Parses what is in c.in; false when the connection is gone.
  bool advance(Conn& c) {
    if (c.state == State::Head) {
      if (!c.in.empty() && !c.started) {
        // The deadline is set once, at the first byte. A client that sends one byte at a time does
        // not extend it.
        c.started = true;
        c.deadline = Clock::now() + std::chrono::milliseconds(lim.head_ms);
      }
      auto end = c.in.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (c.in.size() > lim.max_head) return refuse(c, 431);
        return true;
      }
      // Catches a head that arrived whole but too long. The 4 bytes of the blank line count
      // towards the limit.
      if (end + 4 > lim.max_head) return refuse(c, 431);
      int status = parse_head(std::string_view(c.in).substr(0, end), lim.max_headers, c.head);
      c.in.erase(0, end + 4);
      // Refused before method and target are copied into c.req, which is why the log gets them
      // empty.
      if (status) return refuse(c, status);
      c.req.method = c.head.method;
      c.req.target = c.head.target;
      c.req.headers = std::move(c.head.headers);
      // A declared length over the limit is answered before any body is awaited and before 100
      // Continue could invite it.
      if (!c.head.chunked && c.head.content_length > int64_t(lim.max_body)) {
        c.in.clear();
        return respond_too_large(c);
      }
      if (c.head.expect_continue && (c.head.chunked || c.head.content_length > 0)) {
        c.out = "HTTP/1.1 100 Continue\r\n\r\n";
        c.sent = 0;
        if (!flush_interim(c)) return false;
      }
      c.state = State::Body;
      c.deadline = Clock::now() + std::chrono::milliseconds(lim.body_ms);
    }
    if (c.state == State::Body) {
      if (!c.head.chunked) {
        // With a length of 0 both want and take are 0 and the request is dispatched at once. Bytes
        // beyond the length stay in c.in for the next request.
        size_t want = size_t(c.head.content_length) - c.req.body.size();
        size_t take = std::min(want, c.in.size());
        c.req.body.append(c.in, 0, take);
        c.in.erase(0, take);
        if (c.req.body.size() < size_t(c.head.content_length)) return true;
        return dispatch(c);
      }
      // For "5\r\nhello\r\n0\r\n\r\n" the size line sets chunk_left to 5, "hello" goes to the
      // body, the CRLF clears in_chunk, size 0 switches to trailers, and the empty line
      // dispatches. The flags live in Conn, so the input may break off at any byte and resume
      // here.
      while (true) {
        if (c.in_trailers) {
          auto eol = c.in.find("\r\n");
          if (eol == std::string::npos) {
            if (c.trailer_bytes + c.in.size() > lim.max_head) return refuse(c, 431);
            return true;
          }
          // Trailer lines are counted and discarded, never added to the headers. The running total
          // stops an endless series of short lines.
          c.trailer_bytes += eol + 2;
          if (c.trailer_bytes > lim.max_head) return refuse(c, 431);
          bool last = eol == 0;
          c.in.erase(0, eol + 2);
          if (last) return dispatch(c);
          continue;
        }
        if (c.in_chunk) {
          if (c.chunk_left > 0) {
            size_t take = std::min(c.chunk_left, c.in.size());
            if (c.req.body.size() + take > lim.max_body) return respond_too_large(c);
            c.req.body.append(c.in, 0, take);
            c.in.erase(0, take);
            c.chunk_left -= take;
            if (c.chunk_left > 0) return true;
          }
          if (c.in.size() < 2) return true;
          if (c.in.compare(0, 2, "\r\n") != 0) return refuse(c, 400);
          c.in.erase(0, 2);
          c.in_chunk = false;
          continue;
        }
        auto eol = c.in.find("\r\n");
        if (eol == std::string::npos) {
          if (c.in.size() > 1024) return refuse(c, 400);
          return true;
        }
        std::string_view line(c.in.data(), eol);
        // Anything after a semicolon is a chunk extension and is ignored.
        std::string_view size = line.substr(0, line.find(';'));
        size = trim_ows(size);
        if (size.empty() || size.size() > 8 ||
            !std::all_of(size.begin(), size.end(), [](char ch) { return std::isxdigit((unsigned char)ch); }))
          return refuse(c, 400);
        // Eight hex digits give at most 4294967295, which fits unsigned long, so stoul cannot
        // throw here.
        size_t n = std::stoul(std::string(size), nullptr, 16);
        c.in.erase(0, eol + 2);
        if (n == 0) {
          c.in_trailers = true;
          continue;
        }
        // Judged on the announced size, before the chunk's data is awaited.
        if (c.req.body.size() + n > lim.max_body) return respond_too_large(c);
        c.in_chunk = true;
        c.chunk_left = n;
      }
    }
    return true;
  }

  bool respond_too_large(Conn& c) {
    // This hook runs on the loop thread, unlike handle, so a slow one holds up every connection.
    FrontReply r = hooks.body_too_large ? hooks.body_too_large(c.req) : FrontReply{400, {}, ""};
    c.req.body.clear();
    c.req.body.shrink_to_fit();
    return refuse(c, r.status, r);
  }

  // The 100 Continue line, sent at once; false when the connection is gone.
  bool flush_interim(Conn& c) {
    ERR_clear_error();
    int n = SSL_write(c.ssl, c.out.data(), int(c.out.size()));
    c.out.clear();
    if (n > 0) return true;
    drop(c);
    return false;
  }

  bool dispatch(Conn& c) {
    bool busy;
    {
      std::lock_guard lock(mu);
      busy = jobs.size() >= lim.max_waiting;
      if (!busy) {
        // The request line stays for the log; headers and body go to the worker.
        FrontRequest r;
        r.method = c.req.method;
        r.target = c.req.target;
        r.peer = c.req.peer;
        r.headers = std::move(c.req.headers);
        r.body = std::move(c.req.body);
        jobs.push_back(Job{c.id, std::move(r)});
      }
    }
    // Called after the lock is released, since refusing logs and writes to the socket while
    // workers need the mutex.
    if (busy) return refuse(c, 503, FrontReply{503, {}, R"({"errcode":-1,"errmsg":"system busy"})"});
    cv.notify_one();
    c.state = State::Working;
    // Pipelined data stays in the kernel meanwhile. With read interest left on, level-triggered
    // epoll would report it over and over.
    watch(c, 0);
    return true;
  }

  // Builds the whole reply in c.out and starts sending. A 204 carries neither a body nor the
  // headers describing one.
  bool respond(Conn& c, const FrontReply& r, bool keep_alive) {
    std::string& o = c.out;
    o = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
    for (auto& [k, v] : r.headers) o += k + ": " + v + "\r\n";
    if (r.status != 204) {
      o += "Content-Type: application/json\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\n";
    }
    o += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (r.status != 204) o += r.body;
    c.sent = 0;
    c.close_after = !keep_alive;
    c.state = State::Writing;
    c.deadline = Clock::now() + std::chrono::milliseconds(lim.write_ms);
    return writable(c);
  }

  bool writable(Conn& c) {
    while (c.sent < c.out.size()) {
      ERR_clear_error();
      // OpenSSL expects a blocked write to be repeated with the same data. That holds because
      // c.out and c.sent stay unchanged until a write succeeds.
      int n = SSL_write(c.ssl, c.out.data() + c.sent, int(std::min<size_t>(c.out.size() - c.sent, 1 << 20)));
      if (n > 0) { c.sent += size_t(n); continue; }
      int e = SSL_get_error(c.ssl, n);
      if (e == SSL_ERROR_WANT_WRITE) { watch(c, EPOLLOUT); return true; }
      if (e == SSL_ERROR_WANT_READ) { watch(c, EPOLLIN); return true; }
      drop(c);
      return false;
    }
    std::string().swap(c.out);
    if (c.close_after) {
      // Tell the client we are done, then read and forget what it still
      // sends for a little while, so closing does not reset the reply away.
      SSL_shutdown(c.ssl);
      shutdown(c.fd, SHUT_WR);
      c.state = State::Lingering;
      c.in.clear();
      c.deadline = Clock::now() + std::chrono::milliseconds(lim.linger_ms);
      watch(c, EPOLLIN);
      return readable(c);
    }
    to_head(c);
    return readable(c);  // a pipelined request may be in hand already
  }

  void on_event(int fd, uint32_t ev) {
    auto it = by_fd.find(fd);
    // An earlier event of the same batch may already have dropped this connection.
    if (it == by_fd.end()) return;
    Conn& c = *conns.at(it->second);
    // The state picks the action, not the event kind, because TLS may need to write in order to
    // read and the reverse.
    switch (c.state) {
      case State::Handshake: handshake(c); break;
      case State::Head:
      case State::Body:
      case State::Lingering: readable(c); break;
      case State::Writing: writable(c); break;
      case State::Working:
        // Gone while its request runs; the answer is dropped when it comes.
        if (ev & (EPOLLHUP | EPOLLERR)) drop(c);
        break;
    }
  }

  void expire() {
    auto now = Clock::now();
    // Ids are gathered first because drop erases from conns, which would invalidate the running
    // iteration. Working connections have no deadline here.
    std::vector<uint64_t> late;
    for (auto& [id, c] : conns)
      if (c->state != State::Working && now >= c->deadline) late.push_back(id);
    for (uint64_t id : late) drop(*conns.at(id));
  }

  void finish_jobs() {
    std::deque<Done> ready;
    {
      std::lock_guard lock(mu);
      // Swapping keeps the lock short: replies are written without blocking workers that want to
      // deliver.
      ready.swap(done);
    }
    for (auto& d : ready) {
      auto it = conns.find(d.conn);
      if (it == conns.end()) continue;
      Conn& c = *it->second;
      if (hooks.log) hooks.log(c.req, d.reply.status);
      c.req.body.clear();
      c.req.body.shrink_to_fit();
      respond(c, d.reply, c.head.keep_alive);
    }
  }

  void loop() {
    epoll_event events[64];
    while (!stopping) {
      // The 100 ms timeout lets deadlines and the accept pause be checked when no socket is
      // active, so they take effect up to about that much late.
      int n = epoll_wait(ep, events, 64, 100);
      for (int i = 0; i < n; ++i) {
        int fd = events[i].data.fd;
        if (fd == wake) {
          uint64_t v;
          // Drained before the results are collected. A result pushed later writes to the eventfd
          // again and so wakes the next round.
          while (read(wake, &v, sizeof v) > 0) {}
          finish_jobs();
        } else if (fd == listen_fd) {
          accept_all();
        } else {
          on_event(fd, events[i].events);
        }
      }
      expire();
      if (accept_paused_until && Clock::now() >= *accept_paused_until) {
        accept_paused_until.reset();
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = listen_fd;
        epoll_ctl(ep, EPOLL_CTL_ADD, listen_fd, &ev);
      }
    }
  }
};

HttpFront::HttpFront(SSL_CTX* ctx, FrontLimits limits, FrontHooks hooks)
    : impl_(std::make_unique<Impl>(ctx, limits, std::move(hooks))) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
HttpFront::~HttpFront() = default;

int HttpFront::bind(const std::string& host, int port) {
  addrinfo hints{}, *res = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &res) != 0 || !res)
    throw std::runtime_error("cannot resolve " + host);
  int fd = -1;
  std::string err;
  // Tries the resolved addresses in order and keeps the first that both binds and listens. If none
  // does, the error of the last failed bind or listen goes into the exception.
  for (addrinfo* a = res; a; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 512) == 0) break;
    err = std::strerror(errno);
    close(fd);
    fd = -1;
  }
  freeaddrinfo(res);
  if (fd < 0) throw std::runtime_error("cannot listen on " + host + ":" + service + ": " + err);
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  // Reads the port back from the socket, since port 0 leaves the choice to the kernel.
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  int bound = sa.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
  impl_->listen_fd = fd;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  epoll_ctl(impl_->ep, EPOLL_CTL_ADD, fd, &ev);
  return bound;
}

// Starts the workers and blocks in the loop. They are not joined on return but in the destructor.
void HttpFront::run() {
  for (int i = 0; i < impl_->lim.workers; ++i) impl_->workers.emplace_back([this] { impl_->worker(); });
  impl_->loop();
}

// Sets the flag before waking the loop, so that epoll_wait returns early and the loop condition
// sees it.
void HttpFront::stop() {
  impl_->stopping = true;
  impl_->notify();
}

}  // namespace cloud
