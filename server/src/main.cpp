// zorvat-cloud: the local stand-in for the cloud-database HTTP API.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

#include "server.h"

int main(int argc, char** argv) {
  cloud::Options opts;
  try {
    opts = cloud::parse_args(argc, argv);
  } catch (const cloud::UsageError& e) {
    std::fprintf(stderr, "zorvat-cloud: %s\n%s", e.what(), cloud::usage_text());
    return 2;
  }
  if (opts.help) { std::fputs(cloud::usage_text(), stdout); return 0; }
  if (opts.version) { std::printf("zorvat-cloud %s\n", ZORVAT_CLOUD_VERSION); return 0; }

  // Room for the connection bound (1000) and the files besides.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 2048 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2048);
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Block the stop signals in every thread; this one waits for them below.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    cloud::CloudServer server(opts);
    server.start();
    std::string url = server.url();
    if (!opts.ready_file.empty()) cloud::write_file_atomic(opts.ready_file, url + "\n", 0644);
    std::printf("zorvat-cloud listening on %s\n", url.c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop_signals, &sig);
    std::fprintf(stderr, "zorvat-cloud: stopping on signal %d\n", sig);
    server.stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorvat-cloud: %s\n", e.what());
    return 1;
  }
  return 0;
}
