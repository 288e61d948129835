#include "server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "cors.h"
#include "tls.h"

namespace cloud {

namespace {

// Percent-encodes everything outside a plain set, so a log line stays one line.
std::string log_escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || std::string_view("-._~/:,").find(char(c)) != std::string_view::npos) out += char(c);
    else {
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

std::string redacted_target(const std::string& path, const Params& params) {
  std::string out = log_escape(path);
  char sep = '?';
  for (auto& [k, v] : params) {
    out += sep;
    sep = '&';
    out += log_escape(k) + "=";
    out += (k == "access_token" || k == "secret") ? "***" : log_escape(v);
  }
  return out;
}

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
  std::fflush(stdout);
}

CloudServer::~CloudServer() { stop(); }

void CloudServer::start() {
  std::signal(SIGPIPE, SIG_IGN);
  http_ = std::make_unique<httplib::SSLServer>(cert_.c_str(), key_.c_str());
  if (!http_->is_valid()) throw std::runtime_error("cannot load " + cert_ + " / " + key_);
  auto& srv = *http_;
  // Small JSON replies: without this, delayed ACKs add ~40 ms to every request.
  srv.set_tcp_nodelay(true);
  srv.set_keep_alive_max_count(10000);
  srv.set_keep_alive_timeout(5);
  srv.set_read_timeout(10, 0);
  srv.set_write_timeout(10, 0);
  srv.set_payload_max_length(kMaxBody);

  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    HttpReply r =
        service_->handle(req.method, req.path, query_params(req.target), req.body, req.get_header_value("Origin"));
    res.status = r.status;
    res.set_content(r.body, "application/json");
  };
  // Cross-origin headers go on every answer; an allowed preflight is answered
  // here, before the API (which would call OPTIONS a wrong method).
  srv.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    CorsAnswer c = cors_answer(options_.cors_origins, req.method, req.get_header_value("Origin"),
                               req.get_header_value("Access-Control-Request-Method"));
    for (auto& [k, v] : c.headers) res.set_header(k, v);
    if (!c.preflight) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 204;
    return httplib::Server::HandlerResponse::Handled;
  });
  srv.Get(".*", handler);
  srv.Post(".*", handler);
  srv.Put(".*", handler);
  srv.Delete(".*", handler);
  srv.Patch(".*", handler);
  srv.Options(".*", handler);
  srv.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Refused before routing, so the page may still read why.
    for (auto& [k, v] : cors_answer(options_.cors_origins, req.method, req.get_header_value("Origin"), "").headers)
      res.set_header(k, v);
    // httplib answers an oversized body itself; give it the API's envelope.
    if (res.status == 413) {
      res.status = 200;
      res.set_content(Service::error_body(40097, "invalid args: body larger than 1 MiB"), "application/json");
    }
  });
  srv.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 200;
    res.set_content(Service::error_body(-1, "system error"), "application/json");
  });
  srv.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::fprintf(stderr, "%s %s %d\n", log_escape(req.method).c_str(), redacted_target(req.path, query_params(req.target)).c_str(),
                 res.status);
  });

  if (options_.port == 0) {
    port_ = srv.bind_to_any_port(options_.host);
    if (port_ < 0) throw std::runtime_error("cannot listen on " + options_.host);
  } else {
    if (!srv.bind_to_port(options_.host, options_.port))
      throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port));
    port_ = options_.port;
  }
  thread_ = std::thread([&srv] { srv.listen_after_bind(); });
  // The socket already queues connections; wait so that stop() cannot miss the loop.
  while (!srv.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CloudServer::stop() {
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string CloudServer::url() const {
  std::string host = options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
  return "https://" + host + ":" + std::to_string(port_);
}

}  // namespace cloud
