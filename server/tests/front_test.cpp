// The HTTPS front against raw bytes over verified TLS on loopback: framing,
// bounds, time limits and what reaches the log. Loops are bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "front.h"
#include "server.h"

namespace cloud {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A fresh directory for each test; mkdtemp fills in the X characters of tmpl in place, hence the
// writable array.
struct Dir {
  Dir() {
    char tmpl[] = "/tmp/zorvat-front-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~Dir() { fs::remove_all(path); }
  std::string path;
};

int tcp_connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Returns -1 when nothing accepts the connection; Raw then stays not ok and its methods return
  // at once.
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  timeval tv{5, 0};  // no read waits longer than this
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// A blocking TLS client that verifies the server against its certificate.
class Raw {
 public:
  Raw(int port, const std::string& ca) {
    ctx_ = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(ctx_, ca.c_str(), nullptr);
    // SSL_connect fails unless the chain leads to ca and, through SSL_set1_host below, the
    // certificate names 127.0.0.1. So ok() also shows that the server's certificate works for a
    // client.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    fd_ = tcp_connect(port);
    if (fd_ < 0) return;
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    SSL_set1_host(ssl_, "127.0.0.1");
    ok_ = SSL_connect(ssl_) == 1;
  }
  ~Raw() {
    if (ssl_) SSL_free(ssl_);
    if (fd_ >= 0) close(fd_);
    SSL_CTX_free(ctx_);
  }
  bool ok() const { return ok_; }
  bool send(const std::string& s) {
    // Partial writes are off by default in OpenSSL, so a blocking write either takes the whole
    // string or fails.
    return ok_ && SSL_write(ssl_, s.data(), int(s.size())) == int(s.size());
  }
  // Reads until the server closes (or the read time limit passes).
  std::string read_all() {
    std::string out;
    char buf[4096];
    while (ok_) {
      int n = SSL_read(ssl_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
    return out;
  }
  // Reads one reply (head and Content-Length body).
  std::string read_reply() {
    std::string out;
    char buf[4096];
    while (ok_) {
      auto end = out.find("\r\n\r\n");
      if (end != std::string::npos) {
        auto cl = out.find("Content-Length: ");
        // "Content-Length: " is 16 characters, and stoul stops at the line end. A match beyond the
        // head belongs to the body and is ignored. With no length the reply ends at its blank
        // line, so an interim 100 reply would be returned by itself.
        size_t len = cl == std::string::npos || cl > end ? 0 : std::stoul(out.substr(cl + 16));
        if (out.size() >= end + 4 + len) break;
      }
      int n = SSL_read(ssl_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
    return out;
  }
  // What one read gives ("" when closed).
  std::string read_some() {
    char buf[4096];
    int n = ok_ ? SSL_read(ssl_, buf, sizeof buf) : 0;
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
  }
  // True once the server has closed the connection.
  bool closed() {
    char c;
    // A read that runs into the five-second limit gives the same result as a close, so tests of
    // the time limits also measure how long this took. A byte that does arrive is consumed.
    return !ok_ || SSL_read(ssl_, &c, 1) <= 0;
  }

 private:
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  int fd_ = -1;
  bool ok_ = false;
};

// Takes what follows the last colon of the URL, past the one after the scheme.
int port_of(const CloudServer& s) { return std::stoi(s.url().substr(s.url().rfind(':') + 1)); }

std::string status_of(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// Each test starts its own server in-process, with its own limits, and talks to it through raw().
class FrontTest : public ::testing::Test {
 protected:
  void start(FrontLimits limits = {}, std::optional<double> rate_per_address = {}) {
    Options o;
    // Port 0 lets the system choose a free port; the real one is read back from the server's URL.
    o.port = 0;
    o.data_dir = dir.path + "/data";
    o.limits = limits;
    o.rate_per_address = rate_per_address;
    server = std::make_unique<CloudServer>(o);
    server->start();
    port = port_of(*server);
  }
  std::unique_ptr<Raw> raw() { return std::make_unique<Raw>(port, server->cert_path()); }

  // Declared before server, so it is destroyed after it: the data directory is still there while
  // the server shuts down.
  Dir dir;
  std::unique_ptr<CloudServer> server;
  int port = 0;
};

// Ends after the Host line without the blank line, so each test adds its own framing headers and
// body.
const std::string kPost = "POST /tcb/databasecount?access_token=x HTTP/1.1\r\nHost: a\r\n";

// Framing HTTP/1.1 calls invalid gets 400 (or 501, 431) and the connection
// closes; valid framing reaches the API (40001: the token is made up).
TEST_F(FrontTest, FramingIsStrict) {
  start();
  // 17 << 10 is 17408 bytes, just over the 16384 of the head limit.
  const std::string big_head(17 << 10, 'a');
  std::string many;
  // These come on top of the Host line in kPost, which makes 66 headers in that case.
  for (int i = 0; i < 65; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
  // Only the last two cases are valid: a length repeated with the same value, and a body in two
  // chunks, "{" and "}", with a chunk extension and a trailer. Both must reach the API as "{}".
  struct Case {
    const char* what;
    std::string bytes;
    const char* status;
    bool closes;
  } cases[] = {
      {"two different lengths", kPost + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}x", "HTTP/1.1 400", true},
      {"length and chunked", kPost + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
       "HTTP/1.1 400", true},
      {"chunked and length", kPost + "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
       "HTTP/1.1 400", true},
      {"+5 as a length", kPost + "Content-Length: +2\r\n\r\n{}", "HTTP/1.1 400", true},
      {"a list as a length", kPost + "Content-Length: 2, 2\r\n\r\n{}", "HTTP/1.1 400", true},
      {"negative length", kPost + "Content-Length: -1\r\n\r\n", "HTTP/1.1 400", true},
      {"hex length", kPost + "Content-Length: 0x2\r\n\r\n{}", "HTTP/1.1 400", true},
      {"unknown coding", kPost + "Transfer-Encoding: gzip\r\n\r\n", "HTTP/1.1 501", true},
      {"chunked twice", kPost + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 400", true},
      {"bad chunk size", kPost + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", "HTTP/1.1 400", true},
      {"signed chunk size", kPost + "Transfer-Encoding: chunked\r\n\r\n+2\r\n{}\r\n0\r\n\r\n", "HTTP/1.1 400", true},
      {"chunk longer than said", kPost + "Transfer-Encoding: chunked\r\n\r\n1\r\n{}\r\n0\r\n\r\n", "HTTP/1.1 400", true},
      {"empty method", " /cgi-bin/token HTTP/1.1\r\n\r\n", "HTTP/1.1 400", true},
      {"tab in the request line", "GET\t/cgi-bin/token HTTP/1.1\r\n\r\n", "HTTP/1.1 400", true},
      {"no version", "GET /cgi-bin/token\r\n\r\n", "HTTP/1.1 400", true},
      {"folded header", kPost + "X-A: 1\r\n  2\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 400", true},
      {"space before colon", kPost + "Content-Length : 2\r\n\r\n{}", "HTTP/1.1 400", true},
      {"an expectation not known", kPost + "Expect: later\r\nContent-Length: 2\r\n\r\n{}", "HTTP/1.1 417", true},
      {"65 headers", kPost + many + "\r\n", "HTTP/1.1 431", true},
      {"head over 16 KiB", kPost + "X-Big: " + big_head + "\r\n\r\n", "HTTP/1.1 431", true},
      {"same length twice", kPost + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", "HTTP/1.1 200", false},
      {"chunked body", kPost + "Transfer-Encoding: chunked\r\n\r\n1;ext=1\r\n{\r\n1\r\n}\r\n0\r\nX-T: 1\r\n\r\n",
       "HTTP/1.1 200", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new connection for each case, because a refused one is closed.
    auto r = raw();
    ASSERT_TRUE(r->ok());
    ASSERT_TRUE(r->send(c.bytes));
    std::string reply = r->read_reply();
    // Twelve characters cover the version and the code, as in "HTTP/1.1 400"; the reason phrase is
    // left open.
    EXPECT_EQ(status_of(reply).substr(0, 12), c.status) << reply.substr(0, 200);
    if (c.closes) {
      // After broken framing, nobody can tell where the next request would start, so the
      // connection must not be reused.
      EXPECT_NE(reply.find("Connection: close"), std::string::npos);
      EXPECT_TRUE(r->closed());
    } else {
      // API errors arrive with HTTP status 200, so the code in the body is what shows that the
      // request got through the framing checks.
      EXPECT_NE(reply.find("\"errcode\":40001"), std::string::npos) << reply;
      // Still open: a second request on the same connection is answered.
      ASSERT_TRUE(r->send(kPost + "Content-Length: 2\r\n\r\n{}"));
      EXPECT_EQ(status_of(r->read_reply()), "HTTP/1.1 200 OK");
    }
  }
}

// Bodies past 1 MiB, however framed, are refused in the API's envelope
// without being read whole: the chunked stream is cut off.
TEST_F(FrontTest, BodiesAreBoundedHoweverFramed) {
  start();
  {
    auto r = raw();
    // Only the head is sent: it announces 1 GiB, and the refusal has to come from that number
    // alone.
    ASSERT_TRUE(r->send(kPost + "Content-Length: 1073741824\r\nExpect: 100-continue\r\n\r\n"));
    std::string reply = r->read_reply();
    // read_reply() would stop after an interim 100 reply, so this check fails as well if the
    // server asks for the body first.
    EXPECT_NE(reply.find("\"errcode\":40097"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("100 Continue"), std::string::npos) << "no body is asked for";
  }
  {
    auto r = raw();
    ASSERT_TRUE(r->send(kPost + "Transfer-Encoding: chunked\r\n\r\n"));
    // 0x10000 is 65536, written as "10000" in the chunk header; 32 of these chunks make 2 MiB,
    // twice the bound.
    const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    // 2 MiB and no last chunk: the answer can only come from a server that
    // stopped reading at the bound.
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(r->send(chunk)) << i;
    std::string reply = r->read_reply();
    EXPECT_NE(reply.find("\"errcode\":40097"), std::string::npos) << reply.substr(0, 200);
    EXPECT_TRUE(r->closed());
  }
  {
    // A client that waits for 100 Continue (curl does for larger bodies) gets it, then the answer.
    auto r = raw();
    ASSERT_TRUE(r->send(kPost + "Content-Length: 2\r\nExpect: 100-continue\r\n\r\n"));
    std::string interim;
    // Reads on until the blank line, since the interim reply may come in pieces; an empty part
    // means a close or the read limit and ends the loop.
    while (interim.find("\r\n\r\n") == std::string::npos) {
      std::string part = r->read_some();
      if (part.empty()) break;
      interim += part;
    }
    // Compared as a whole: nothing else may come before the body, which is sent only after this.
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(r->send("{}"));
    EXPECT_NE(r->read_reply().find("\"errcode\":40001"), std::string::npos);
  }
  {
    // Just under the bound is read and answered.
    auto r = raw();
    ASSERT_TRUE(r->send(kPost + "Transfer-Encoding: chunked\r\n\r\n"));
    // The text around the spaces is 22 bytes long, so the body is kMaxBody - 78 bytes and goes out
    // as a single chunk.
    std::string body = "{\"env\":\"x\",\"query\":\"" + std::string(kMaxBody - 100, ' ') + "\"}";
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    ASSERT_TRUE(r->send(size + body + "\r\n0\r\n\r\n"));
    EXPECT_NE(r->read_reply().find("\"errcode\":40001"), std::string::npos);
  }
}

TEST_F(FrontTest, TimeLimitsAndConnectionsPerAddress) {
  // Limits far below the 2000 ms the checks allow, so a limit that works trips well in time even
  // on a slow machine.
  FrontLimits l;
  l.handshake_ms = 300;
  l.head_ms = 400;
  l.body_ms = 400;
  l.idle_ms = 300;
  l.per_address = 6;
  start(l);
  // The clock matters: a connection the server keeps open also ends the read, but only after the
  // client's five seconds, which is over the bound given here.
  auto gone_within = [&](auto&& conn_closed, int ms) {
    auto t0 = Clock::now();
    bool gone = conn_closed();
    return gone && Clock::now() - t0 < milliseconds(ms);
  };
  {
    SCOPED_TRACE("no TLS handshake");
    // Plain TCP that never starts TLS, so only the handshake limit can end it.
    int fd = tcp_connect(port);
    char c;
    EXPECT_TRUE(gone_within([&] { return read(fd, &c, 1) <= 0; }, 2000));
    close(fd);
  }
  {
    SCOPED_TRACE("idle keep-alive");
    auto r = raw();
    // One full request comes first, so the connection is between requests when the idle limit
    // runs.
    ASSERT_TRUE(r->send(kPost + "Content-Length: 2\r\n\r\n{}"));
    EXPECT_EQ(status_of(r->read_reply()), "HTTP/1.1 200 OK");
    EXPECT_TRUE(gone_within([&] { return r->closed(); }, 2000));
  }
  {
    SCOPED_TRACE("a head sent a byte at a time");
    auto r = raw();
    std::string head = kPost + "X-Slow: " + std::string(200, 'a') + "\r\n\r\n";
    auto t0 = Clock::now();
    size_t i = 0;
    // At 20 ms a byte, the 212 bytes of the slow header alone would take over four seconds. A
    // limit restarted by each byte would never trip; the 400 ms must cover the head as a whole.
    // The loop ends when a send fails.
    for (; i < head.size() && r->send(head.substr(i, 1)); ++i) std::this_thread::sleep_for(milliseconds(20));
    EXPECT_LT(i, head.size()) << "the whole head went through";
    EXPECT_LT(Clock::now() - t0, milliseconds(2000));
  }
  {
    SCOPED_TRACE("a body that never ends");
    auto r = raw();
    // One of the 100 promised bytes is sent and then nothing, so the body limit has to close it.
    ASSERT_TRUE(r->send(kPost + "Content-Length: 100\r\n\r\n{"));
    EXPECT_TRUE(gone_within([&] { return r->closed(); }, 2000));
  }
  {
    SCOPED_TRACE("connections of one address");
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < l.per_address; ++i) {
      held.push_back(raw());
      EXPECT_TRUE(held.back()->ok()) << i;
    }
    // The refusal shows as a failed handshake: the seventh connection never becomes usable.
    EXPECT_FALSE(raw()->ok()) << "one more than allowed";
    // Destroying one Raw closes its socket; the short sleep gives the server time to notice before
    // the next attempt.
    held.pop_back();
    std::this_thread::sleep_for(milliseconds(50));
    auto r = raw();
    EXPECT_TRUE(r->ok()) << "a place is free again";
  }
}

// Slow connections hold no worker: with more trickling clients than
// workers, a normal request is answered at once.
TEST_F(FrontTest, SlowClientsDoNotStallOthers) {
  FrontLimits l;
  // All connections come from one address, so this must exceed the 20 slow ones plus the normal
  // one.
  l.per_address = 64;
  l.workers = 2;
  start(l);
  std::vector<std::unique_ptr<Raw>> slow;
  for (int i = 0; i < 20; ++i) {
    slow.push_back(raw());
    // Fifty bytes are promised, and one now plus one in each of five rounds makes six, so these
    // requests stay unfinished for the whole test.
    ASSERT_TRUE(slow.back()->send(kPost + "Content-Length: 50\r\n\r\n{"));
  }
  for (int round = 0; round < 5; ++round) {
    for (auto& s : slow) s->send(" ");
    // The measured time includes connecting and the TLS handshake, not just the request.
    auto t0 = Clock::now();
    auto r = raw();
    ASSERT_TRUE(r->send(kPost + "Content-Length: 2\r\n\r\n{}"));
    EXPECT_EQ(status_of(r->read_reply()), "HTTP/1.1 200 OK");
    EXPECT_LT(Clock::now() - t0, milliseconds(1000));
  }
}

// The client's address reaches the rate limit: over the wire, one address's
// burst (five seconds' worth) is answered, the next request is refused.
TEST_F(FrontTest, TheRatePerAddressCountsTheClient) {
  // One request a second gives a burst of five, so the sixth, sent right after, must be refused.
  start({}, 1);
  auto r = raw();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(r->send(kPost + "Content-Length: 2\r\n\r\n{}"));
    EXPECT_NE(r->read_reply().find("\"errcode\":40001"), std::string::npos) << i;
  }
  ASSERT_TRUE(r->send(kPost + "Content-Length: 2\r\n\r\n{}"));
  EXPECT_NE(r->read_reply().find("\"errcode\":-501003"), std::string::npos);
}

// Whatever the request line looks like, the secret and tokens stay out of
// the log; a malformed line is logged without its target.
TEST_F(FrontTest, LogNeverShowsSecrets) {
  start();
  const std::string secret = "5ec345d4a027afb611eb965777f3df72";
  // The secret is placed as a query value, under other spellings of the parameter name, in the
  // path, as an access token, and in lines that don't parse, each of which could reach the log by
  // another way.
  const std::string lines[] = {
      "GET /cgi-bin/token?grant_type=client_credential&appid=zorvat-local&secret=" + secret + " HTTP/1.1\r\n\r\n",
      " /cgi-bin/token?secret=" + secret + " HTTP/1.1\r\n\r\n",
      "GET\t/cgi-bin/token?secret=" + secret + " HTTP/1.1\r\n\r\n",
      "GET /cgi-bin/token?SECRET=" + secret + "&secret%00=" + secret + " HTTP/1.1\r\n\r\n",
      "GET /" + secret + " HTTP/1.1\r\n\r\n",
      "POST /tcb/databasequery?access_token=" + secret + " HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}",
      "GET /cgi-bin/token?secret=" + secret + " HTTP/1.1\r\nContent-Length: +1\r\n\r\n",
  };
  testing::internal::CaptureStderr();
  for (auto& line : lines) {
    auto r = raw();
    // Results are not checked: some of these requests are refused, and only the log matters here.
    r->send(line);
    r->read_reply();
  }
  // Stopped before the capture is read, so that lines from requests still being finished are in
  // it.
  server->stop();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find(secret), std::string::npos) << log;
  EXPECT_NE(log.find("(malformed request) 400"), std::string::npos) << log;
  // The logged target is not the raw one: parameters come out sorted by name, appid before
  // grant_type, and the secret's value is replaced by stars.
  EXPECT_NE(log.find("GET /cgi-bin/token?appid=zorvat-local&grant_type=client_credential&secret=*** 200"),
            std::string::npos)
      << log;
}

TEST(FrontHead, ParsesWhatHttpAllows) {
  ParsedHead h;
  // parse_head() gets the head without its closing blank line and returns 0 or the HTTP status to
  // refuse with. Header names match in any case, and blanks around the value are dropped.
  EXPECT_EQ(parse_head("POST /x?a=1 HTTP/1.1\r\nHost: a\r\ncontent-LENGTH:  12 \r\nConnection: close", 64, h), 0);
  EXPECT_EQ(h.method, "POST");
  EXPECT_EQ(h.target, "/x?a=1");
  EXPECT_EQ(h.content_length, 12);
  EXPECT_FALSE(h.keep_alive);
  ParsedHead old;
  // HTTP/1.0 connections close after the reply unless asked otherwise; HTTP/1.1 ones stay open by
  // default.
  EXPECT_EQ(parse_head("GET / HTTP/1.0", 64, old), 0);
  EXPECT_FALSE(old.keep_alive);
  ParsedHead bad;
  // Chunked coding does not exist in HTTP/1.0, so the combination is refused. The next two are an
  // absolute URL as target and a version other than 1.x.
  EXPECT_EQ(parse_head("GET / HTTP/1.0\r\nTransfer-Encoding: chunked", 64, bad), 400);
  EXPECT_EQ(parse_head("GET http://a/ HTTP/1.1", 64, bad), 400);
  EXPECT_EQ(parse_head("GET / HTTP/2", 64, bad), 400);
}

}  // namespace
}  // namespace cloud
