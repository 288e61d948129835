// The real program path: HTTPS on a free port with the certificate it makes.
#include <gtest/gtest.h>

#include <httplib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cors.h"
#include "server.h"
#include "tls.h"

namespace cloud {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, not an error, so callers check the size or
// content.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The mask drops the file type and keeps the permission bits. st starts zeroed, so a failed stat
// gives 0, which matches none of the modes expected here.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

struct TempDir {
  TempDir() {
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zorvat-cloud-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  // The tests declare TempDir before the server, and locals are destroyed in reverse order, so the
  // server has closed its files before the directory goes.
  ~TempDir() { fs::remove_all(path); }
  std::string path;
};

Options options_for(const std::string& dir) {
  Options o;
  // Port 0 lets the system pick a free one, so tests don't collide. The real port is only known
  // from the server's url() after start().
  o.port = 0;
  o.data_dir = dir + "/data";  // missing: the server makes it
  return o;
}

class Client {
 public:
  Client(const CloudServer& s, const std::string& ca) : cli_("127.0.0.1", port_of(s.url())) {
    cli_.set_ca_cert_path(ca.c_str());
    cli_.enable_server_certificate_verification(true);
    cli_.set_keep_alive(true);
  }
  // Reads the digits after the last colon; the first one belongs to the scheme. A URL ending in
  // :8443 gives 8443.
  static int port_of(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }
  Json get(const std::string& target) {
    auto r = cli_.Get(target.c_str());
    // A failed connection becomes a JSON value without the members the tests ask for, so their
    // checks fail and can print the error number.
    if (!r) return Json{{"transport", int(r.error())}};
    return Json::parse(r->body);
  }
  Json op(const std::string& op, const std::string& token, const std::string& query) {
    // Building the body as JSON escapes the quotes inside the command; pasting the text together
    // by hand would break on them.
    std::string body = nlohmann::json{{"env", "zorvat-local-env"}, {"query", query}}.dump();
    auto r = cli_.Post(("/tcb/" + op + "?access_token=" + token).c_str(), body, "application/json");
    if (!r) return Json{{"transport", int(r.error())}};
    // The API reports its own errors in errcode with HTTP status 200, so this holds for the
    // refused calls below as well.
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    return Json::parse(r->body);
  }

 private:
  httplib::SSLClient cli_;
};

TEST(Wire, RoundTripOverVerifiedTls) {
  TempDir tmp;
  Options o = options_for(tmp.path);
  std::string dir = o.data_dir;
  std::string cert, secret;
  {
    // The inner block ends this server's life before the second one opens the same data directory.
    CloudServer server(o);
    server.start();
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir + "/key.pem"), 0600u);
    EXPECT_EQ(mode_of(dir + "/app-secret"), 0600u);
    cert = slurp(dir + "/cert.pem");
    secret = slurp(dir + "/app-secret");
    // 32 characters and one closing character, which is dropped below because it must not go into
    // the token request.
    ASSERT_EQ(secret.size(), 33u);
    secret.pop_back();

    Client c(server, server.cert_path());
    Json tok = c.get("/cgi-bin/token?grant_type=client_credential&appid=zorvat-local&secret=" + secret);
    ASSERT_TRUE(tok.contains("access_token")) << tok;
    std::string t = tok["access_token"];

    Json added = c.op("databaseadd", t,
                      "db.collection('zorvat_ranking_list').add({data: [{userid: 'a', score: 5, time: '2024-05-01 10:00:00'},"
                      " {userid: 'b', score: 9, time: '2024-05-02 10:00:00'}]})");
    ASSERT_EQ(added["errcode"], 0) << added;
    Json page = c.op("databasequery", t, "db.collection('zorvat_ranking_list').orderBy('score', 'desc').get()");
    ASSERT_EQ(page["data"].size(), 2u) << page;
    // A record is JSON text inside the JSON reply, so it is parsed a second time. Score 9 sorts b
    // before a.
    EXPECT_EQ(Json::parse(page["data"][0].get<std::string>())["userid"], "b");
    EXPECT_EQ(page["pager"], (Json{{"Offset", 0}, {"Limit", 10}, {"Total", 2}}));
    EXPECT_EQ(c.op("databasecount", t, "db.collection('zorvat_ranking_list').where({score: _.gt(5)}).count()")["count"], 1);
    // Leaves only b, which is the record the restarted server must still have.
    EXPECT_EQ(c.op("databasedelete", t, "db.collection('zorvat_ranking_list').where({userid: 'a'}).remove()")["deleted"], 1);
    EXPECT_EQ(c.op("databasequery", "nope", "db.collection('zorvat_ranking_list').get()")["errcode"], 40001);

    // A body over the cap gets the API's envelope, not a bare HTTP error.
    Json big = c.op("databasequery", t, std::string(kMaxBody, ' ') + "db.collection('zorvat_ranking_list').get()");
    EXPECT_EQ(big["errcode"], 40097);

    // Without our certificate as CA, the client must refuse the server.
    httplib::SSLClient stranger("127.0.0.1", Client::port_of(server.url()));
    stranger.enable_server_certificate_verification(true);
    stranger.set_ca_cert_path("/nonexistent-ca.pem");
    // A result without any HTTP response converts to false: the handshake has to fail, and an
    // error answer from the API would not do.
    EXPECT_FALSE(stranger.Get("/cgi-bin/token"));
  }
  // A restart keeps certificate, secret and records; tokens are fetched anew.
  CloudServer again(o);
  again.start();
  EXPECT_EQ(slurp(dir + "/cert.pem"), cert);
  Client c(again, again.cert_path());
  // Uses the secret read during the first run, so a token is given only if the restart kept it.
  Json tok = c.get("/cgi-bin/token?grant_type=client_credential&appid=zorvat-local&secret=" + secret);
  ASSERT_TRUE(tok.contains("access_token")) << tok;
  Json left = c.op("databasequery", tok["access_token"], "db.collection('zorvat_ranking_list').get()");
  ASSERT_EQ(left["data"].size(), 1u);
  EXPECT_EQ(Json::parse(left["data"][0].get<std::string>())["userid"], "b");
}

// A data directory made before (0755, as mkdir makes it) and a store file
// left 0644 become private; the store's side files follow the store.
TEST(Wire, DataDirectoryAndStoreArePrivate) {
  TempDir tmp;
  // Both rounds must end with the same modes, whether the server made the directory or found it.
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "existing 0755 directory, 0644 store" : "new directory");
    Options o = options_for(tmp.path + (existed ? "/old" : "/new"));
    if (existed) {
      fs::create_directories(o.data_dir);
      // Set explicitly, here and for the store file, because the modes given at creation depend on
      // the umask of whoever runs the test.
      chmod(o.data_dir.c_str(), 0755);
      std::ofstream(o.data_dir + "/cloud.sqlite3").close();
      chmod((o.data_dir + "/cloud.sqlite3").c_str(), 0644);
    }
    // start() is not called: the constructor alone must create the files and set their modes. The
    // server stays alive during the checks because SQLite normally removes the -wal and -shm files
    // when the last connection closes.
    CloudServer server(o);
    EXPECT_EQ(mode_of(o.data_dir), 0700u);
    for (const char* f : {"/cloud.sqlite3", "/cloud.sqlite3-wal", "/cloud.sqlite3-shm", "/key.pem", "/app-secret"}) {
      ASSERT_TRUE(fs::exists(o.data_dir + f)) << f;
      EXPECT_EQ(mode_of(o.data_dir + f), 0600u) << f;
    }
  }
}

TEST(Wire, CertificateNamesAndBadSan) {
  TempDir tmp;
  Options o = options_for(tmp.path);
  // The extra names are expected after the two built-in ones and in the order given, because the
  // comparison is between vectors.
  o.sans = {"192.168.7.20", "table.lan"};
  CloudServer server(o);
  auto names = certificate_names(server.cert_path());
  EXPECT_EQ(names, (std::vector<std::string>{"localhost", "127.0.0.1", "192.168.7.20", "table.lan"}));

  Options bad = options_for(tmp.path + "/other");
  // In OpenSSL's text form for alternative names a comma starts the next entry, so this one value
  // would read as two names. It has to be refused whole.
  bad.sans = {"x,DNS:evil.example"};
  // The braces matter: CloudServer(bad) as a statement would declare a new variable named bad and
  // construct nothing from these options.
  EXPECT_THROW(CloudServer{bad}, std::runtime_error);
}

TEST(Options, SecretNeverOnCommandLine) {
  const char* argv[] = {"zorvat-cloud", "--app-secret", "abc"};
  EXPECT_THROW(parse_args(3, const_cast<char**>(argv)), UsageError);
  // Mixes the two spellings, "--name value" and "--name=value". The brackets let the parser tell
  // the colons of the IPv6 host from the one before the port, and they are removed from the host.
  const char* ok[] = {"zorvat-cloud", "--listen", "[::1]:0", "--token-ttl=60", "--san", "a.lan"};
  Options o = parse_args(6, const_cast<char**>(ok));
  EXPECT_EQ(o.host, "::1");
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.token_ttl, 60);
  // 99999 is above 65535, the largest port.
  const char* badport[] = {"zorvat-cloud", "--listen", "127.0.0.1:99999"};
  EXPECT_THROW(parse_args(3, const_cast<char**>(badport)), UsageError);
  // Zero is an accepted rate, while the loop below shows that a negative, fractional, empty or
  // non-numeric one is refused.
  const char* rates[] = {"zorvat-cloud", "--rate-per-address", "0", "--rate-per-token=5"};
  Options r = parse_args(4, const_cast<char**>(rates));
  EXPECT_EQ(r.rate_per_address, 0.0);
  EXPECT_EQ(r.rate_per_token, 5.0);
  for (const char* bad : {"-1", "1.5", "", "x"}) {
    const char* argv_bad[] = {"zorvat-cloud", "--rate-per-token", bad};
    EXPECT_THROW(parse_args(3, const_cast<char**>(argv_bad)), UsageError) << bad;
  }
}

}  // namespace
}  // namespace cloud

namespace cloud {
namespace {

TEST(Cors, Origins) {
  // An accepted origin is a scheme, a host and perhaps a port, and comes back unchanged. Even a
  // closing slash is refused: a browser's Origin header never has one, so such an entry could
  // never match.
  struct Case {
    const char* origin;
    bool ok;
  } cases[] = {
      {"https://play.example", true}, {"http://localhost:8080", true}, {"https://[::1]:8443", true},
      {"*", false}, {"null", false}, {"https://play.example/", false}, {"https://play.example/x", false},
      {"https://*.example", false}, {"ftp://play.example", false}, {"https://", false}, {"play.example", false},
      {"https://a.example, https://b.example", false},
  };
  for (auto& c : cases) {
    if (c.ok) {
      EXPECT_EQ(checked_origin(c.origin), c.origin);
    } else {
      EXPECT_THROW(checked_origin(c.origin), std::invalid_argument) << c.origin;
    }
  }
  // On the command line the same refusal has to surface as UsageError, not as the invalid_argument
  // that checked_origin throws.
  const char* star[] = {"zorvat-cloud", "--cors-origin", "*"};
  EXPECT_THROW(parse_args(3, const_cast<char**>(star)), UsageError);
  // The option may be repeated; the values add up in the order given.
  const char* two[] = {"zorvat-cloud", "--cors-origin", "https://a.example", "--cors-origin=http://localhost:8080"};
  EXPECT_EQ(parse_args(4, const_cast<char**>(two)).cors_origins,
            (std::vector<std::string>{"https://a.example", "http://localhost:8080"}));
}

// Over the wire: what a browser would see for each origin and kind of request.
TEST(Cors, Answers) {
  const std::string page = "http://localhost:8080";
  // A preflight from a listed origin is answered at once with 204. Any other goes on to the API
  // and gets 200 with an error envelope, and without the allow header the browser stops there. A
  // different port on the same host is a different origin.
  struct Case {
    const char* what;
    bool configured;       // --cors-origin page given
    std::string origin;    // "" = no Origin header
    bool preflight;        // OPTIONS with Access-Control-Request-Method: POST
    bool allow;            // Access-Control-Allow-Origin expected (and equal to origin)
    int status;
  } cases[] = {
      {"allowed origin, POST", true, page, false, true, 200},
      {"other origin, POST", true, "https://evil.example", false, false, 200},
      {"no origin, POST", true, "", false, false, 200},
      {"allowed origin, preflight", true, page, true, true, 204},
      {"other origin, preflight", true, "https://evil.example", true, false, 200},
      {"same host, other port", true, "http://localhost:8081", false, false, 200},
      {"not configured, POST", false, page, false, false, 200},
      {"not configured, preflight", false, page, true, false, 200},
  };
  TempDir tmp;
  // The setting belongs to the server, so there is one server for each value, with its own data
  // directory, and each runs only the cases meant for it.
  for (bool configured : {true, false}) {
    Options o = options_for(tmp.path + (configured ? "/on" : "/off"));
    if (configured) o.cors_origins = {page};
    CloudServer server(o);
    server.start();
    httplib::SSLClient cli("127.0.0.1", Client::port_of(server.url()));
    cli.set_ca_cert_path(server.cert_path().c_str());
    cli.enable_server_certificate_verification(true);
    for (auto& c : cases) {
      if (c.configured != configured) continue;
      SCOPED_TRACE(c.what);
      httplib::Headers h;
      if (!c.origin.empty()) h.emplace("Origin", c.origin);
      if (c.preflight) {
        // These two headers are what a browser sends before a cross-origin POST with a JSON body.
        h.emplace("Access-Control-Request-Method", "POST");
        h.emplace("Access-Control-Request-Headers", "content-type");
      }
      // The token and the body are not meant to work. Only the headers and the shape of the answer
      // count here.
      auto r = c.preflight ? cli.Options("/tcb/databasequery?access_token=x", h)
                           : cli.Post("/tcb/databasequery?access_token=x", h, "{}", "application/json");
      ASSERT_TRUE(r) << int(r.error());
      EXPECT_EQ(r->status, c.status);
      EXPECT_EQ(r->has_header("Access-Control-Allow-Origin"), c.allow);
      if (c.allow) {
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), c.origin);
      }
      EXPECT_FALSE(r->has_header("Access-Control-Allow-Credentials"));
      // With origins configured, Vary is expected even on answers without an allow header, so that
      // a cache does not hand one origin's answer to another. A missing header reads as an empty
      // string.
      EXPECT_EQ(r->get_header_value("Vary"), configured ? "Origin" : "");
      EXPECT_EQ(r->has_header("Access-Control-Allow-Methods"), c.allow && c.preflight);
      if (c.allow && c.preflight) {
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), "POST");
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
        EXPECT_EQ(r->body, "");
      } else {
        // Everything else still reaches the API, which answers in its envelope.
        Json body = Json::parse(r->body, nullptr, false);
        // The parse above is told not to throw; text that is not JSON gives a discarded value,
        // which is no object, and the check fails with the body shown.
        EXPECT_TRUE(body.is_object() && body.contains("errcode")) << r->body;
      }
    }
  }
}


// The relay over the wire: the page's Origin header reaches it, and the
// browser may read the token it gets.
TEST(Cors, WebTokenOverTheWire) {
  const std::string page = "http://localhost:8080";
  TempDir tmp;
  Options o = options_for(tmp.path);
  o.cors_origins = {page};
  // Needs cors_origins as well: the last check of this test has --web-token alone refused as a
  // usage error.
  o.web_token = true;
  CloudServer server(o);
  server.start();
  httplib::SSLClient cli("127.0.0.1", Client::port_of(server.url()));
  cli.set_ca_cert_path(server.cert_path().c_str());
  cli.enable_server_certificate_verification(true);
  auto ok = cli.Get("/zorvat/web-token", httplib::Headers{{"Origin", page}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Origin"), page);
  // value() falls back to an empty string when the member is missing, so an error reply fails on
  // the length.
  EXPECT_GE(Json::parse(ok->body).value("access_token", "").size(), 64u) << ok->body;
  auto other = cli.Get("/zorvat/web-token", httplib::Headers{{"Origin", "https://evil.example"}});
  ASSERT_TRUE(other);
  // Unlike the database calls, this path refuses an unlisted origin with a real HTTP status.
  // Leaving out the allow header would only stop the page from reading the token, so the body is
  // also checked to contain none.
  EXPECT_EQ(other->status, 403);
  EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
  EXPECT_EQ(other->body.find("access_token"), std::string::npos);

  const char* lone[] = {"zorvat-cloud", "--web-token"};
  EXPECT_THROW(parse_args(2, const_cast<char**>(lone)), UsageError);
}

}  // namespace
}  // namespace cloud
