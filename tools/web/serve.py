#!/usr/bin/env python3
"""Serves the web build's folder of static files on this machine.

The game's threads share memory, which browsers allow only to a page that
isolates itself: every answer carries the COOP and COEP headers. Browsers
also allow it only in a secure context: http://localhost (or 127.0.0.1) is
one; another machine on the network needs HTTPS."""
import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        if not self.server.quiet:
            super().log_message(fmt, *args)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("dir", nargs="?", default=os.path.join(here, "..", "..", "build-web", "site"))
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--bind", default="127.0.0.1", help="address to listen on (default: this machine only)")
    ap.add_argument("--quiet", action="store_true", help="no line per request")
    a = ap.parse_args()
    site = os.path.abspath(a.dir)
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.exit(f"serve: no index.html in {site}; build it first with tools/web/build.sh")
    server = http.server.ThreadingHTTPServer((a.bind, a.port), functools.partial(Handler, directory=site))
    server.quiet = a.quiet
    host = "localhost" if a.bind in ("127.0.0.1", "::1") else a.bind
    print(f"serve: {site} at http://{host}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
