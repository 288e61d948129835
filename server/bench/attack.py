#!/usr/bin/env python3
"""Attacks a zorvat-cloud binary on loopback and reports its memory and the
latency of normal requests: the figures of server/README.md come from here.

    server/bench/attack.py build/server/zorvat-cloud [attack ...]

Starts the binary in a temporary data directory (with the rate limits off,
so the bounds themselves are measured, except in the "rate" attack), runs
each attack with bounded loops, and prints one line per attack: the
server's RSS before, its peak during (VmHWM is reset per attack by
restarting the server), and what the attacker saw.
"""
import json
import os
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def rss_kb(pid, field="VmRSS"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


class Server:
    def __init__(self, binary, extra=()):
        self.dir = tempfile.mkdtemp(prefix="zorvat-attack-")
        ready = os.path.join(self.dir, "ready")
        args = [binary, "--listen", "127.0.0.1:0", "--data-dir", self.dir + "/data", "--ready-file", ready, *extra]
        err = open(os.environ["SERVER_LOG"], "a") if os.environ.get("SERVER_LOG") else subprocess.DEVNULL
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=err)
        for _ in range(300):
            if os.path.exists(ready) and open(ready).read().strip():
                break
            time.sleep(0.02)
        url = open(ready).read().strip()
        self.port = int(url.rsplit(":", 1)[1])
        self.ca = self.dir + "/data/cert.pem"
        self.secret = open(self.dir + "/data/app-secret").read().strip()
        self.ctx = ssl.create_default_context(cafile=self.ca)
        self.peak = 0
        self._watch = True
        threading.Thread(target=self._sample, daemon=True).start()

    def _sample(self):
        while self._watch and self.proc.poll() is None:
            try:
                self.peak = max(self.peak, rss_kb(self.proc.pid))
            except OSError:
                return
            time.sleep(0.01)

    def rss(self):
        return rss_kb(self.proc.pid)

    def stop(self):
        self._watch = False
        self.proc.terminate()
        self.proc.wait(10)

    def connect(self, source="127.0.0.1", timeout=30):
        raw = socket.create_connection(("127.0.0.1", self.port), timeout=timeout, source_address=(source, 0))
        return self.ctx.wrap_socket(raw, server_hostname="127.0.0.1")

    def request(self, sock, method, target, body=b"", headers=""):
        head = f"{method} {target} HTTP/1.1\r\nHost: x\r\n{headers}"
        if body or method == "POST":
            head += f"Content-Length: {len(body)}\r\n"
        sock.sendall(head.encode() + b"\r\n" + body)
        return read_reply(sock)

    def token(self):
        s = self.connect()
        _, body = self.request(s, "GET", f"/cgi-bin/token?grant_type=client_credential&appid=zorvat-local&secret={self.secret}")
        s.close()
        return json.loads(body)["access_token"]

    def op(self, sock, op, token, query):
        body = json.dumps({"env": "zorvat-local-env", "query": query}).encode()
        return self.request(sock, "POST", f"/tcb/{op}?access_token={token}", body, "Content-Type: application/json\r\n")


def read_reply(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return "closed", data
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        k, _, v = line.partition(b":")
        if k.strip().lower() == b"content-length":
            length = int(v)
    while len(rest) < length:
        chunk = sock.recv(1 << 20)
        if not chunk:
            break
        rest += chunk
    return head.split(b"\r\n")[0].decode(), rest[:length]


def mb(kb):
    return f"{kb / 1024:.1f} MB"


def attack_chunked(srv, copies=1):
    """A 1000 MiB chunked body to an unknown path."""
    def one():
        try:
            s = srv.connect()
            s.sendall(b"POST /nowhere HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n")
            chunk = b"100000\r\n" + b"a" * 0x100000 + b"\r\n"
            for _ in range(1000):
                s.sendall(chunk)
            s.sendall(b"0\r\n\r\n")
            return read_reply(s)[0]
        except OSError as e:
            return f"cut off ({type(e).__name__})"
    results = []
    threads = [threading.Thread(target=lambda: results.append(one())) for _ in range(copies)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return ", ".join(sorted(set(results)))


def attack_headers(srv, n=1_000_000):
    """One request with a million headers."""
    try:
        s = srv.connect()
        s.sendall(b"GET /cgi-bin/token HTTP/1.1\r\nHost: x\r\n")
        line = b"X-Filler: yyyyyyyy\r\n" * 1000
        for _ in range(n // 1000):
            s.sendall(line)
        s.sendall(b"\r\n")
        return read_reply(s)[0]
    except OSError as e:
        return f"cut off ({type(e).__name__})"


def attack_in(srv, queries=40):
    """_.in lists of ~200,000 elements, each of another length."""
    tok = srv.token()
    s = srv.connect()
    seen = set()
    for i in range(queries):
        n = 200_000 - i
        q = "db.collection('zorvat_ranking_list').where({score: _.in([" + ",".join("1" for _ in range(n)) + "])}).get()"
        status, body = srv.op(s, "databasequery", tok, q)
        if status == "closed":
            s = srv.connect()
        try:
            seen.add(json.loads(body).get("errcode"))
        except ValueError:
            seen.add(status)
    return "errcodes " + ", ".join(str(x) for x in sorted(seen, key=str))


def attack_replies(srv, parallel=4):
    """limit(1000).get() over large records, four at once."""
    tok = srv.token()
    s = srv.connect()
    big = "x" * 15000
    added = 0
    # Records with a 15 KB member, which the game's form no longer allows.
    for i in range(1000):
        q = ("db.collection('zorvat_ranking_list').add({data: {userid: 'u%d', score: %d, "
             "time: '2024-05-01 10:00:00', pad: '%s'}})") % (i, i, big)
        status, body = srv.op(s, "databaseadd", tok, q)
        if json.loads(body).get("errcode") == 0:
            added += 1
    if added == 0:
        # The form of the game's records: the largest record that form allows.
        for i in range(1000):
            q = ("db.collection('zorvat_ranking_list').add({data: {userid: '%s', nickname: '%s', score: %d, "
                 "time: '2024-05-01 10:00:00'}})") % ("u%d-" % i + "i" * 120, "昵" * 100, i)
            status, body = srv.op(s, "databaseadd", tok, q)
            if json.loads(body).get("errcode") == 0:
                added += 1
    s.close()
    before = srv.rss()
    srv.peak = before
    out = []

    def one():
        c = srv.connect()
        status, body = srv.op(c, "databasequery", tok, "db.collection('zorvat_ranking_list').limit(1000).get()")
        try:
            j = json.loads(body)
            out.append(f"errcode {j.get('errcode')} {len(body) // 1024} KB")
        except ValueError:
            out.append(status)
    threads = [threading.Thread(target=one) for _ in range(parallel)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return f"{added} records added; replies: " + ", ".join(sorted(set(out))), before


def latency(srv, label, slow=14, idle=100, samples=int(os.environ.get("SAMPLES", "60"))):
    """Median and worst time of a normal request while slow and idle clients hold connections."""
    tok = srv.token()
    held = []
    stop = threading.Event()

    # Both kinds come back as soon as the server closes them, as an attacker would.
    def trickle(i):
        while not stop.is_set():
            try:
                s = socket.create_connection(("127.0.0.1", srv.port), timeout=200, source_address=(f"127.0.1.{i + 1}", 0))
                s = srv.ctx.wrap_socket(s, server_hostname="127.0.0.1")
                s.sendall(b"POST /tcb/databasecount HTTP/1.1\r\nHost: x\r\n")
                while not stop.is_set():
                    s.sendall(b"X")
                    stop.wait(1)
            except OSError:
                stop.wait(0.1)

    def idler(i):
        while not stop.is_set():
            try:
                c = srv.connect(source=f"127.0.2.{i + 1}", timeout=200)
                srv.op(c, "databasecount", tok, "db.collection('zorvat_ranking_list').count()")
                held.append(1)
                c.recv(1)  # waits, idle, until the server closes it
            except OSError:
                pass
            stop.wait(0.1)
    for i in range(slow):
        threading.Thread(target=trickle, args=(i,), daemon=True).start()
    for i in range(idle):
        threading.Thread(target=idler, args=(i,), daemon=True).start()
    time.sleep(2)
    times, failed = [], 0
    for i in range(samples):
        t0 = time.monotonic()
        try:
            c = srv.connect(source="127.0.3.1", timeout=20)
            status, body = srv.op(c, "databasecount", tok, "db.collection('zorvat_ranking_list').count()")
            c.close()
            if json.loads(body).get("errcode") != 0:
                failed += 1
        except (OSError, ValueError):
            failed += 1
        times.append(time.monotonic() - t0)
        time.sleep(0.25)
    stop.set()
    times.sort()
    return (f"{label}: RSS peak {mb(srv.peak)}; {slow} slow + {idle} idle clients ({len(held)} idle connections made): median {statistics.median(times) * 1000:.0f} ms, "
            f"worst {times[-1] * 1000:.0f} ms, {failed} of {samples} failed")


def attack_shapes(srv, queries=300):
    """Filters of 16 members with _.in lists of every length: a statement shape each."""
    tok = srv.token()
    s = srv.connect()
    codes = set()
    for i in range(queries):
        n = 100 - (i % 100)
        members = ",".join("m%d: _.in([%s])" % (k, ",".join(["1", "'a'", "true"][j % 3] for j in range(n)))
                           for k in range(16 - i // 100))
        _, body = srv.op(s, "databasequery", tok, "db.collection('zorvat_ranking_list').where({%s}).get()" % members)
        codes.add(json.loads(body).get("errcode"))
    return "errcodes " + ", ".join(str(c) for c in sorted(codes))


def attack_rate(srv, n=200):
    """The relay's token, 200 requests as fast as one program sends them."""
    s = srv.connect()
    _, body = srv.request(s, "GET", "/zorvat/web-token", headers="Origin: http://localhost:8080\r\n")
    tok = json.loads(body)["access_token"]
    codes = {}
    t0 = time.monotonic()
    for _ in range(n):
        _, body = srv.op(s, "databasecount", tok, "db.collection('zorvat_ranking_list').count()")
        code = json.loads(body).get("errcode")
        codes[code] = codes.get(code, 0) + 1
    took = time.monotonic() - t0
    return f"{n} requests in {took:.2f} s: " + ", ".join(f"{v} x errcode {k}" for k, v in sorted(codes.items()))


def main():
    binary = sys.argv[1]
    wanted = sys.argv[2:] or ["chunked", "chunked3", "headers", "in", "shapes", "replies", "quiet", "latency", "rate"]
    no_rates = ["--rate-per-address", "0", "--rate-per-token", "0"]
    probe = subprocess.run([binary, "--help"], capture_output=True, text=True).stdout
    extra = no_rates if "--rate-per-address" in probe else []
    for name in wanted:
        if name == "rate":
            srv = Server(binary, ["--cors-origin", "http://localhost:8080", "--web-token"])
            print("rate: " + attack_rate(srv), flush=True)
            srv.stop()
            continue
        srv = Server(binary, extra)
        time.sleep(0.3)
        idle = srv.rss()
        srv.peak = idle
        t0 = time.monotonic()
        if name == "chunked":
            what = attack_chunked(srv)
        elif name == "chunked3":
            what = attack_chunked(srv, 3)
        elif name == "headers":
            what = attack_headers(srv)
        elif name == "in":
            what = attack_in(srv)
        elif name == "shapes":
            what = attack_shapes(srv)
        elif name == "replies":
            what, idle = attack_replies(srv)
        elif name == "quiet":
            print(f"RSS idle {mb(idle)}; " + latency(srv, "no attack", slow=0, idle=0), flush=True)
            srv.stop()
            continue
        elif name == "latency":
            print(f"RSS idle {mb(idle)}; " + latency(srv, "latency"), flush=True)
            srv.stop()
            continue
        else:
            raise SystemExit("unknown attack " + name)
        took = time.monotonic() - t0
        time.sleep(0.5)
        after = srv.rss()
        print(f"{name}: RSS idle {mb(idle)}, peak {mb(srv.peak)}, after {mb(after)}; {took:.1f} s; {what}", flush=True)
        srv.stop()


if __name__ == "__main__":
    main()
