/*
 * Brings up the HTTPS side of the service and ties its parts together. The constructor settles
 * paths, certificate, configuration, store and service; start() then loads the certificate, wires
 * the hooks and runs the front on thread_. A request reaches the handle hook, which answers CORS
 * preflights itself and passes the rest to Service::handle with the query decoded. The log hook
 * writes a redacted form of the target. stop() has to finish before the members are destroyed,
 * since the hooks use this object.
 */
#include "server.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "cors.h"
#include "front.h"
#include "tls.h"

namespace cloud {

namespace {

// Percent-encodes everything outside a plain set, so a log line stays one line.
std::string log_escape(const std::string& s) {
  std::string out;
  // The unsigned type matters: std::isalnum is undefined for negative values, which bytes above
  // 0x7F would be as plain char. A newline becomes "%0A", and '%' itself "%25", so escaped and
  // literal text cannot be confused.
  for (unsigned char c : s) {
    if (std::isalnum(c) || std::string_view("-._~/:,").find(char(c)) != std::string_view::npos) out += char(c);
    else {
      // Room for '%', two hex digits and the terminating NUL.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes '+' to a space and %XX to its byte, so "a%2Fb+c" gives "a/b c". A '%' without two hex
// digits after it is kept as it stands, as in "100%"; nothing is rejected.
std::string url_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') out += ' ';
    else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
             hex_value(s[i + 2]) >= 0) {
      out += char(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else out += s[i];
  }
  return out;
}

}  // namespace

// Only the URL's own query counts: httplib also merges a form-encoded body
// into req.params, which would let body text pose as the token or reach the log.
Params query_params(const std::string& target) {
  Params out;
  auto q = target.find('?');
  if (q == std::string::npos) return out;
  std::string_view rest(target);
  rest.remove_prefix(q + 1);
  // Splits before decoding, so an encoded "%26" or "%3D" stays part of its name or value. "a=1&&b"
  // yields a="1" and b="": empty pairs are skipped, and a name without '=' gets an empty value.
  // Repeated names are all kept, as Params is a multimap.
  while (!rest.empty()) {
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    out.emplace(url_decode(pair.substr(0, eq)), eq == std::string_view::npos ? "" : url_decode(pair.substr(eq + 1)));
  }
  return out;
}

// Only values known to be harmless are shown: whatever else a client puts
// into a target (a secret under any name, a token) stays out of the log.
std::string redacted_target(const std::string& path, const Params& params) {
  static const char* known[] = {"/cgi-bin/token", "/zorvat/web-token", "/tcb/databasequery", "/tcb/databaseadd",
                                "/tcb/databasedelete", "/tcb/databasecount"};
  bool is_known = std::find(std::begin(known), std::end(known), path) != std::end(known);
  // An unknown path shows only its length: "/secret" is logged as "(other path, 7 bytes)".
  std::string out = is_known ? path : "(other path, " + std::to_string(path.size()) + " bytes)";
  char sep = '?';
  for (auto& [k, v] : params) {
    out += sep;
    sep = '&';
    // The cut to 32 bytes comes before escaping, which can triple the length. The test for showing
    // a value uses the full name, so a long name that merely begins like a known one still gets
    // "***".
    out += log_escape(k.substr(0, 32)) + "=";
    out += (k == "grant_type" || k == "appid") ? log_escape(v.substr(0, 64)) : "***";
  }
  return out;
}

// The order matters: the directory must exist before the certificate and database go into it, and
// load_service_config fills collections, which the store needs. Service keeps a reference to the
// store, so store_ is created first and, being declared first, destroyed last.
CloudServer::CloudServer(const Options& options) : options_(options) {
  dir_ = resolve_data_dir(options.data_dir);
  make_private_dir(dir_);
  if (!options.cert_file.empty()) {
    cert_ = options.cert_file;
    key_ = options.key_file;
  } else {
    cert_ = dir_ + "/cert.pem";
    key_ = dir_ + "/key.pem";
    if (ensure_certificate(cert_, key_, options.sans)) {
      std::printf("certificate: %s \u2014 point the game's cloudCaFile at it\n", cert_.c_str());
    } else {
      // Only the certificate in the data directory is compared with the wanted names; one given by
      // options.cert_file is used without this check. A missing name is a warning, not an error.
      auto names = certificate_names(cert_);
      for (auto& want : options.sans)
        if (std::find(names.begin(), names.end(), want) == names.end())
          std::fprintf(stderr,
                       "zorvat-cloud: warning: %s is not valid for %s; remove cert.pem and key.pem to make a new one\n",
                       cert_.c_str(), want.c_str());
    }
  }
  std::vector<std::string> collections;
  ServiceConfig config = load_service_config(options, dir_, collections);
  store_ = std::make_unique<Store>(dir_ + "/cloud.sqlite3", collections);
  service_ = std::make_unique<Service>(std::move(config), *store_);
  // stdout is fully buffered when it is not a terminal, so without this the certificate line could
  // stay unseen while the server runs.
  std::fflush(stdout);
}

CloudServer::~CloudServer() { stop(); }

void CloudServer::start() {
  // Writing to a connection the client has closed would otherwise raise SIGPIPE and end the
  // process. The setting is process-wide.
  std::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) throw std::runtime_error("TLS: no context");
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // Partial writes and a moving buffer let a retried SSL_write continue from another address, as
  // non-blocking output needs; releasing buffers saves memory on idle connections.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
  SSL_CTX_sess_set_cache_size(ctx, 256);
  if (SSL_CTX_use_certificate_chain_file(ctx, cert_.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, key_.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("cannot load " + cert_ + " / " + key_);
  }

  FrontHooks hooks;
  // Adds the cross-origin headers to the reply and returns whether the request is an allowed
  // preflight. The hooks below hold copies of this lambda, because they outlive start().
  auto cors = [this](const FrontRequest& req, FrontReply& out, const std::string& request_method) {
    CorsAnswer c = cors_answer(options_.cors_origins, req.method, req.header("origin"), request_method);
    for (auto& [k, v] : c.headers) out.headers.emplace_back(k, v);
    return c.preflight;
  };
  hooks.handle = [this, cors](const FrontRequest& req) {
    FrontReply out;
    // An allowed preflight is answered here, before the API (which would
    // call OPTIONS a wrong method); cross-origin headers go on every answer.
    if (cors(req, out, req.header("access-control-request-method"))) {
      out.status = 204;
      return out;
    }
    std::string path = req.target.substr(0, req.target.find('?'));
    HttpReply r = service_->handle(req.method, path, query_params(req.target), req.body, req.header("origin"), req.peer);
    out.status = r.status;
    out.body = std::move(r.body);
    return out;
  };
  hooks.body_too_large = [cors](const FrontRequest& req) {
    FrontReply out;
    // Only the headers are wanted here, so the result is ignored. Without them a browser would
    // hide this error from the page that sent the request.
    cors(req, out, "");
    out.body = Service::error_body(40097, "invalid args: body larger than 1 MiB");
    return out;
  };
  hooks.log = [](const FrontRequest& req, int status) {
    if (req.method.empty()) {
      std::fprintf(stderr, "- (malformed request) %d\n", status);
      return;
    }
    std::string path = req.target.substr(0, req.target.find('?'));
    std::fprintf(stderr, "%s %s %d\n", log_escape(req.method).c_str(), redacted_target(path, query_params(req.target)).c_str(),
                 status);
  };
  FrontLimits limits = options_.limits;
  // Overrides whatever the options say, so the front and Service::database share one limit, the 1
  // MiB named in the error text.
  limits.max_body = kMaxBody;
  front_ = std::make_unique<HttpFront>(ctx, limits, std::move(hooks));
  SSL_CTX_free(ctx);  // the front holds its own reference
  // Bound before the thread starts, so port_ is set by the time start() returns and url() can use
  // it. Before that url() shows port 0.
  port_ = front_->bind(options_.host, options_.port);
  thread_ = std::thread([this] { front_->run(); });
}

// The front is told to stop first so that run() returns, then the thread is joined, and only then
// is the front destroyed, as the thread uses it until its end. A second call, or one without
// start(), does nothing.
void CloudServer::stop() {
  if (front_) front_->stop();
  if (thread_.joinable()) thread_.join();
  front_.reset();
}

std::string CloudServer::url() const {
  std::string host = options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
  return "https://" + host + ":" + std::to_string(port_);
}

}  // namespace cloud
