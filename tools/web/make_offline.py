#!/usr/bin/env python3
"""Writes the web app manifest and the service worker into the site folder.

The service worker keeps the page's static files so the game starts offline
after one visit. Its cache is named by a hash of those files, so a new build
is a new service worker, whose cache replaces the old one. Last, every file
of the page but the pictures gets its precompressed copies beside it
(NAME.gz, gzip -9; NAME.br, Debian's brotli -q 11), which a server sends to
a browser that accepts them (tools/web/serve.py does)."""
import argparse
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys

# The files the page needs to start; each must be in the site.
PAGE_FILES = ["index.html", "settings.json", "index.js", "index.wasm", "index.data", "index.worker.js"]
MANIFEST = "manifest.webmanifest"
# Colours of the game's palette: the ink of its panels, and the letterbox
# behind the picture (the splash before the first frame).
THEME_COLOR = "#2b1d14"
BACKGROUND_COLOR = "#16100c"
# The home screen wants large icons; the small hicolor sizes are not listed.
MIN_ICON = 96


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def icons_from(hicolor):
    """(size, path) of each square zorvat.png of MIN_ICON pixels or more."""
    found = []
    if not hicolor:
        return found
    if not os.path.isdir(hicolor):
        sys.exit(f"make_offline: no icon folder {hicolor}")
    for name in sorted(os.listdir(hicolor)):
        m = re.fullmatch(r"(\d+)x\1", name)
        path = os.path.join(hicolor, name, "apps", "zorvat.png")
        if not m or not os.path.isfile(path):
            continue
        size = int(m.group(1))
        if size >= MIN_ICON and png_size(path) == (size, size):
            found.append((size, path))
    return sorted(found)


def compress(site, names):
    """Writes NAME.gz and NAME.br beside each file; a copy no smaller than
    its file is not kept. Returns {name: (size, gzip, brotli)}."""
    if not shutil.which("brotli"):
        sys.exit("make_offline: no brotli; install the Debian package brotli (tools/web/setup.sh)")
    sizes = {}
    for name in names:
        path = os.path.join(site, name)
        with open(path, "rb") as f:
            data = f.read()
        with open(path + ".gz.tmp", "wb") as f:
            f.write(gzip.compress(data, 9, mtime=0))
        os.replace(path + ".gz.tmp", path + ".gz")
        subprocess.run(["brotli", "-q", "11", "-f", "-n", "-o", path + ".br", path], check=True)
        got = [len(data)]
        for suffix in (".gz", ".br"):
            n = os.path.getsize(path + suffix)
            if n >= len(data):
                os.remove(path + suffix)
                n = len(data)
            got.append(n)
        sizes[name] = tuple(got)
    return sizes


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--site", required=True)
    ap.add_argument("--icons", default=None,
                    help="a hicolor folder drawn by zorvat_icon ('' for none); without it the site's icons stay")
    a = ap.parse_args()
    site = a.site
    for f in PAGE_FILES:
        if not os.path.isfile(os.path.join(site, f)):
            sys.exit(f"make_offline: {f} is missing from {site}")

    icon_dir = os.path.join(site, "icons")
    if a.icons is None:
        kept = []
        for name in os.listdir(icon_dir) if os.path.isdir(icon_dir) else []:
            m = re.fullmatch(r"zorvat-(\d+)\.png", name)
            if m and png_size(os.path.join(icon_dir, name)) == (int(m.group(1)),) * 2:
                kept.append(int(m.group(1)))
        sizes = sorted(kept)
    else:
        # Icons of an earlier run that this one does not list must not linger.
        shutil.rmtree(icon_dir, ignore_errors=True)
        sizes = []
        for size, src in icons_from(a.icons):
            os.makedirs(icon_dir, exist_ok=True)
            shutil.copyfile(src, os.path.join(icon_dir, f"zorvat-{size}.png"))
            sizes.append(size)
    icons = [{"src": f"icons/zorvat-{size}.png", "sizes": f"{size}x{size}", "type": "image/png", "purpose": "any"}
             for size in sizes]

    manifest = {
        "name": "Zorvat",
        "short_name": "Zorvat",
        "lang": "zh-Hans",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "theme_color": THEME_COLOR,
        "background_color": BACKGROUND_COLOR,
        "icons": icons,
    }
    with open(os.path.join(site, MANIFEST), "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=2)
        f.write("\n")

    files = PAGE_FILES + [MANIFEST] + [i["src"] for i in icons]
    digests = {}
    version = hashlib.sha256()
    for name in files:
        with open(os.path.join(site, name), "rb") as f:
            d = hashlib.sha256(f.read()).hexdigest()
        digests[name] = d
        version.update(f"{name}\0{d}\n".encode())
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "sw.js"), encoding="utf-8") as f:
        body = f.read()
    # The worker's own code is part of the version too.
    version.update(body.encode())
    head = (f"const VERSION = '{version.hexdigest()[:16]}';\n"
            f"const FILES = {json.dumps(digests, indent=2)};\n")
    tmp = os.path.join(site, "sw.js.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("// Made by tools/web/make_offline.py from tools/web/sw.js.\n" + head + body)
    os.replace(tmp, os.path.join(site, "sw.js"))
    print(f"make_offline: {len(files)} files, version {version.hexdigest()[:16]}, {len(icons)} icons")

    # Pictures are compressed already.
    sizes = compress(site, [f for f in files if not f.endswith(".png")] + ["sw.js"])
    total = [sum(v[i] for v in sizes.values()) for i in range(3)]
    print(f"make_offline: compressed copies: {total[0]} bytes as {total[1]} gzip, {total[2]} brotli")


if __name__ == "__main__":
    main()
