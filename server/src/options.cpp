/*
 * Turns the command line, the environment and files in the data directory into the settings the
 * server runs with. parse_args checks one flag at a time and reports trouble as UsageError;
 * load_service_config then lays the flags over server.json and finds or makes the app secret,
 * reporting trouble as runtime_error. The flags it lays over the file are optionals in Options, so
 * one that was not given leaves the file's value standing. resolve_data_dir only builds a path:
 * the directory has to exist, through make_private_dir, before load_service_config may need to
 * write a new secret into it.
 */
#include "options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cors.h"

namespace cloud {

const char* usage_text() {
  return "usage: zorvat-cloud [options]\n"
         "  --listen HOST:PORT      address to serve on (default 127.0.0.1:8443; port 0 picks one)\n"
         "  --data-dir DIR          data directory (default $ZORVAT_CLOUD_DATA_DIR, else the game's data dir/cloud)\n"
         "  --cert FILE --key FILE  use this certificate and key instead of DIR/cert.pem and DIR/key.pem\n"
         "  --san NAME              extra host name or IP for a newly made certificate (repeatable)\n"
         "  --app-id ID             app id (default from DIR/server.json, else zorvat-local)\n"
         "  --env-id ID             env id (default from DIR/server.json, else zorvat-local-env)\n"
         "  --app-secret-file FILE  read the app secret from FILE (else $ZORVAT_CLOUD_APP_SECRET, else DIR/app-secret)\n"
         "  --token-ttl SECONDS     lifetime of an access token (default 7200)\n"
         "  --token-grace SECONDS   how long the previous token still works after a new one (default 300)\n"
         "  --ready-file PATH       write the service URL there once listening\n"
         "  --cors-origin ORIGIN    let a web page from ORIGIN (https://host:port) call the API (repeatable)\n"
         "  --web-token             hand access tokens to the pages of those origins at GET /zorvat/web-token\n"
         "  --rate-per-address N    requests a second from one client address (default 20; 0: no limit)\n"
         "  --rate-per-token N      requests a second with one access token (default 10; 0: no limit)\n"
         "  --help, --version\n";
}

namespace {

// Accepts 0 up to ten years (315360000 seconds). Zero passes for both flags that use it;
// load_service_config later refuses it as a token lifetime but not as a grace period.
int64_t parse_seconds(const std::string& flag, const std::string& v) {
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(v.c_str(), &end, 10);
  // strtoll on an empty text leaves *end at zero as well, so emptiness has its own test; *end
  // catches a tail such as the s of 10s, and errno, cleared above, catches overflow.
  if (v.empty() || *end || errno || n < 0 || n > 10LL * 365 * 24 * 3600)
    throw UsageError(flag + " takes a number of seconds");
  return n;
}

// Whole numbers only, although Options keeps rates as doubles: server.json may give a fraction, a
// flag may not.
int64_t parse_rate(const std::string& flag, const std::string& v) {
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(v.c_str(), &end, 10);
  if (v.empty() || *end || errno || n < 0 || n > 1000000) throw UsageError(flag + " takes a whole number of requests a second");
  return n;
}

void parse_listen(const std::string& v, Options& o) {
  // The last colon, so that an IPv6 host keeps its own: [::1]:8443 gives host ::1 and port 8443.
  auto colon = v.rfind(':');
  if (colon == std::string::npos || colon == 0) throw UsageError("--listen takes HOST:PORT");
  std::string host = v.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::string port = v.substr(colon + 1);
  char* end = nullptr;
  long p = std::strtol(port.c_str(), &end, 10);
  // A number too big for long comes back clamped to the limit of the type, so the range test
  // refuses it without a look at errno.
  if (port.empty() || *end || p < 0 || p > 65535) throw UsageError("--listen: bad port " + port);
  o.host = host;
  o.port = int(p);
}

// Lets a secret be kept in a file that ends in a newline. A text of blanks only becomes empty.
std::string trim(std::string s) {
  while (!s.empty() && std::isspace((unsigned char)s.back())) s.pop_back();
  size_t b = 0;
  while (b < s.size() && std::isspace((unsigned char)s[b])) ++b;
  return s.substr(b);
}

// nullopt means the file could not be opened; an empty file gives an empty string.
// load_service_config relies on the difference.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string home_dir() {
  const char* h = std::getenv("HOME");
  if (!h || !*h) throw std::runtime_error("HOME is not set; give --data-dir");
  return h;
}

}  // namespace

// Starts from the defaults in Options. A repeated flag replaces its earlier value, except --san
// and --cors-origin, which collect. Rules about two flags wait until the loop is over, so the
// flags may come in either order.
Options parse_args(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    bool inline_value = false;
    // Both --flag value and --flag=value work. The cut is at the first equals sign, so
    // --data-dir=a=b gives the value a=b, and the bare flag is left for the comparisons and
    // messages below.
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      inline_value = true;
    }
    // Captures i by reference: taking the following argument also steps the loop past it. A branch
    // must therefore call this once, and only if its flag needs a value.
    auto next = [&]() -> std::string {
      if (inline_value) return value;
      if (i + 1 >= argc) throw UsageError(a + " needs a value");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--listen") parse_listen(next(), o);
    else if (a == "--data-dir") o.data_dir = next();
    else if (a == "--cert") o.cert_file = next();
    else if (a == "--key") o.key_file = next();
    else if (a == "--san") o.sans.push_back(next());
    else if (a == "--app-id") o.app_id = next();
    else if (a == "--env-id") o.env_id = next();
    else if (a == "--app-secret-file") o.secret_file = next();
    else if (a == "--token-ttl") o.token_ttl = parse_seconds(a, next());
    else if (a == "--token-grace") o.token_grace = parse_seconds(a, next());
    else if (a == "--ready-file") o.ready_file = next();
    else if (a == "--cors-origin") {
      try {
        o.cors_origins.push_back(checked_origin(next()));
      } catch (const std::invalid_argument& e) {
        // Rethrown as UsageError so that main prints the usage and exits with 2, as for other bad
        // flags.
        throw UsageError("--cors-origin: " + std::string(e.what()));
      }
    }
    else if (a == "--web-token") o.web_token = true;
    else if (a == "--rate-per-address") o.rate_per_address = double(parse_rate(a, next()));
    else if (a == "--rate-per-token") o.rate_per_token = double(parse_rate(a, next()));
    else if (a == "--app-secret" || a == "--secret")
      throw UsageError(a + " is not accepted: the command line is visible to every user; use --app-secret-file");
    else throw UsageError("unknown option " + a);
  }
  // True when exactly one of the two is empty.
  if (o.cert_file.empty() != o.key_file.empty()) throw UsageError("--cert and --key go together");
  if (o.web_token && o.cors_origins.empty())
    throw UsageError("--web-token serves the pages named with --cors-origin; name at least one");
  return o;
}

// The first match wins, and a variable set to an empty text counts as unset. Only the game's
// directories get /cloud appended: XDG_DATA_HOME=/x gives /x/zorvat/cloud, while --data-dir /x is
// used as it stands.
std::string resolve_data_dir(const std::string& flag) {
  if (!flag.empty()) return flag;
  if (const char* d = std::getenv("ZORVAT_CLOUD_DATA_DIR"); d && *d) return d;
  std::string game;
  if (const char* d = std::getenv("ZORVAT_DATA_DIR"); d && *d) game = d;
  else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) game = std::string(x) + "/zorvat";
  else game = home_dir() + "/.local/share/zorvat";
  return game + "/cloud";
}

namespace {
// Recurses towards the root until it meets a directory that exists, then creates the missing ones
// on the way back. Existing directories keep their mode here.
void make_dirs(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error(path + " is not a directory");
    return;
  }
  auto slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) make_dirs(path.substr(0, slash));
  // EEXIST is accepted because another process may have made the directory since the stat, and
  // because for a/b/ the recursion has just made a/b.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
}
}  // namespace

// The directory holds the key, the secret and every record: private even
// when it was made before, by hand or by an older version.
void make_private_dir(const std::string& path) {
  make_dirs(path);
  if (chmod(path.c_str(), 0700) != 0)
    throw std::runtime_error("cannot make " + path + " private (mode 0700): " + std::strerror(errno));
}

// A reader of path sees the old content or the complete new one, since rename swaps the name in
// one step. The temp file sits beside path because rename cannot cross file systems.
void write_file_atomic(const std::string& path, const std::string& content, unsigned mode) {
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  // A file left by an earlier process with the same pid would make O_EXCL fail.
  unlink(tmp.c_str());
  // O_EXCL insists on a new file, so mode (less what the umask removes) holds from the first byte;
  // an existing file would have kept its own.
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw std::runtime_error("cannot write " + tmp + ": " + std::strerror(errno));
  size_t off = 0;
  // write may take fewer bytes than asked, so off carries on from where it stopped; an interrupted
  // call is simply tried again.
  while (off < content.size()) {
    ssize_t n = write(fd, content.data() + off, content.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      unlink(tmp.c_str());
      throw std::runtime_error("cannot write " + tmp + ": " + std::strerror(errno));
    }
    off += size_t(n);
  }
  // Flushed ahead of the rename, so that the new name does not reach the disk before its data.
  fsync(fd);
  close(fd);
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    throw std::runtime_error("cannot rename to " + path + ": " + std::strerror(errno));
  }
}

// Later layers win: the defaults of ServiceConfig, then server.json, then flags. Ranges are
// checked on the final values, so a bad number in the file does not matter when a flag replaces
// it.
ServiceConfig load_service_config(const Options& o, const std::string& dir, std::vector<std::string>& collections) {
  ServiceConfig c;
  // This list is final: names in server.json are only compared with the game's to warn about
  // unknown ones, and neither extend nor shorten it.
  collections = game_collection_names();
  if (auto text = read_file(dir + "/server.json")) {
    // With exceptions off, a syntax error gives a discarded value; the try block below is for
    // members of the wrong type.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw std::runtime_error(dir + "/server.json is not a JSON object");
    try {
      if (j.contains("appId")) c.app_id = j["appId"].get<std::string>();
      if (j.contains("envId")) c.env_id = j["envId"].get<std::string>();
      if (j.contains("tokenTtl")) c.token_ttl = j["tokenTtl"].get<int64_t>();
      if (j.contains("tokenGrace")) c.token_grace = j["tokenGrace"].get<int64_t>();
      if (j.contains("collections"))
        for (auto& name : j["collections"].get<std::vector<std::string>>())
          if (!find_collection(name))
            std::fprintf(stderr, "zorvat-cloud: warning: %s/server.json: collection %s is not one of the game's; ignored\n",
                         dir.c_str(), name.c_str());
      if (j.contains("ratePerAddress")) c.rate_per_address = j["ratePerAddress"].get<double>();
      if (j.contains("ratePerToken")) c.rate_per_token = j["ratePerToken"].get<double>();
    } catch (const nlohmann::json::exception&) {
      throw std::runtime_error(dir + "/server.json: appId/envId are strings, tokenTtl/tokenGrace/ratePerAddress/"
                               "ratePerToken numbers, collections a list of strings");
    }
  }
  if (o.app_id) c.app_id = *o.app_id;
  if (o.env_id) c.env_id = *o.env_id;
  if (o.token_ttl) c.token_ttl = *o.token_ttl;
  if (o.token_grace) c.token_grace = *o.token_grace;
  if (o.rate_per_address) c.rate_per_address = *o.rate_per_address;
  if (o.rate_per_token) c.rate_per_token = *o.rate_per_token;
  // The negated >= also refuses NaN, which x < 0 would let through.
  if (!(c.rate_per_address >= 0) || !(c.rate_per_token >= 0)) throw std::runtime_error("rates must not be negative");
  if (c.token_ttl <= 0) throw std::runtime_error("tokenTtl must be positive");
  if (c.token_grace < 0) throw std::runtime_error("tokenGrace must not be negative");

  // The first source present decides, even when its content is bad: an unreadable
  // --app-secret-file stops the start, and an empty DIR/app-secret reaches the check below instead
  // of being replaced.
  if (!o.secret_file.empty()) {
    auto s = read_file(o.secret_file);
    if (!s) throw std::runtime_error("cannot read " + o.secret_file);
    c.app_secret = trim(*s);
  } else if (const char* e = std::getenv("ZORVAT_CLOUD_APP_SECRET"); e && *e) {
    c.app_secret = trim(e);
  } else if (auto s = read_file(dir + "/app-secret")) {
    c.app_secret = trim(*s);
  } else {
    // 16 random bytes become 32 hex digits, high half first: 0xA7 gives a7. Saving them lets the
    // next start read the same secret back.
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no randomness for the app secret");
    static const char* hex = "0123456789abcdef";
    for (unsigned char ch : b) { c.app_secret += hex[ch >> 4]; c.app_secret += hex[ch & 15]; }
    write_file_atomic(dir + "/app-secret", c.app_secret + "\n", 0600);
    std::fprintf(stdout, "app secret: made %s/app-secret\n", dir.c_str());
  }
  if (c.app_secret.empty()) throw std::runtime_error("the app secret is empty");
  // --cors-origin alone does not fill the relay's list. With --web-token, parse_args has made sure
  // that it is not empty.
  if (o.web_token) c.web_token_origins = o.cors_origins;
  return c;
}

}  // namespace cloud
