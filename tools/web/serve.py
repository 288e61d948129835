#!/usr/bin/env python3
"""Serves the web build's folder of static files on this machine.

The game's threads share memory, which browsers allow only to a page that
isolates itself: every answer carries the COOP and COEP headers. Browsers
also allow it only in a secure context: http://localhost (or 127.0.0.1) is
one; another machine on the network needs HTTPS.

A file with a precompressed copy beside it (NAME.br, NAME.gz, written by
the build) is sent as that copy to a browser that accepts its encoding,
brotli first; a copy older than its file (the file edited since) is not. Every answer names its version (ETag, Last-Modified), so a
browser that holds it gets a bodiless 304."""
import argparse
import email.utils
import functools
import http.server
import os
import sys

# Preferred first.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The content codings an Accept-Encoding header allows (q > 0)."""
    codings = {}
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = 1.0
        for p in params.split(";"):
            k, _, v = p.strip().partition("=")
            if k == "q":
                try:
                    q = float(v)
                except ValueError:
                    q = 0.0
        if name:
            codings[name.strip().lower()] = q
    star = codings.get("*", 0.0)
    return {c for c, _ in ENCODINGS if codings.get(c, star) > 0}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not self.path.split("?", 1)[0].endswith("/") or not os.path.isfile(index):
                return super().send_head()  # the redirect to "dir/", or the 404
            path = index
        if not os.path.isfile(path) or path.endswith((".br", ".gz")) and os.path.isfile(path[:-3]):
            # The copies are only sent in place of their file.
            if os.path.isfile(path):
                self.send_error(404, "File not found")
                return None
            return super().send_head()
        ok = accepted(self.headers.get("Accept-Encoding"))
        coding, sent = None, path
        for name, suffix in ENCODINGS:
            if name in ok and os.path.isfile(path + suffix) and \
                    os.path.getmtime(path + suffix) >= os.path.getmtime(path):
                coding, sent = name, path + suffix
                break
        try:
            f = open(sent, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            st = os.fstat(f.fileno())
            etag = f'"{st.st_size:x}-{int(st.st_mtime_ns):x}{"-" + coding if coding else ""}"'
            modified = email.utils.formatdate(st.st_mtime, usegmt=True)
            tags = [t.strip() for t in self.headers.get("If-None-Match", "").split(",") if t.strip()]
            fresh = etag in tags or "*" in tags
            if not tags and self.headers.get("If-Modified-Since"):
                try:
                    since = email.utils.parsedate_to_datetime(self.headers["If-Modified-Since"]).timestamp()
                    fresh = int(st.st_mtime) <= since
                except (TypeError, ValueError, OverflowError):
                    fresh = False
            self.send_response(304 if fresh else 200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Vary", "Accept-Encoding")
            self.send_header("ETag", etag)
            self.send_header("Last-Modified", modified)
            if fresh:
                self.end_headers()
                f.close()
                return None
            if coding:
                self.send_header("Content-Encoding", coding)
            self.send_header("Content-Length", str(st.st_size))
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise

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
