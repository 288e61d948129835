#!/usr/bin/env python3
"""Cuts the Simplified Chinese faces of the Noto CJK collections down to the
characters the game can show: every non-ASCII character written in the
sources, plus printable ASCII (numbers, Latin names, punctuation)."""
import argparse
import os
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTCollection

# (collection file, output file): the faces the game draws with.
FACES = [
    ("NotoSansCJK-Regular.ttc", "noto-sans-cjk-sc.otf"),
    ("NotoSansCJK-Bold.ttc", "noto-sans-cjk-sc-bold.otf"),
    ("NotoSerifCJK-Bold.ttc", "noto-serif-cjk-sc-bold.otf"),
]
SUFFIX = " SC"  # the Simplified Chinese face of a collection


def source_chars(roots):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for root in roots:
        for dirpath, _, files in os.walk(root):
            for name in files:
                if not name.endswith((".cpp", ".h", ".json")):
                    continue
                with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                    chars.update(c for c in f.read() if ord(c) >= 0x80 and c.isprintable())
    return "".join(sorted(chars))


def sc_index(path):
    for i, font in enumerate(TTCollection(path).fonts):
        names = font["name"]
        for nid in (16, 1):
            n = names.getName(nid, 3, 1, 0x409)
            if n and str(n).endswith(SUFFIX):
                return i
    sys.exit(f"subset_fonts: no face ending in '{SUFFIX}' in {path}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--fonts", required=True)
    ap.add_argument("--pyftsubset", default="pyftsubset")
    ap.add_argument("roots", nargs="+")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    text = source_chars(a.roots)
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as t:
        t.write(text)
    try:
        for src, dst in FACES:
            path = os.path.join(a.fonts, src)
            if not os.path.isfile(path):
                sys.exit(f"subset_fonts: {path} missing; install the Debian package fonts-noto-cjk")
            subprocess.run([a.pyftsubset, path, f"--font-number={sc_index(path)}", f"--text-file={t.name}",
                            f"--output-file={os.path.join(a.out, dst)}", "--desubroutinize"], check=True)
    finally:
        os.unlink(t.name)
    print(f"subset_fonts: {len(text)} characters in {len(FACES)} faces")


if __name__ == "__main__":
    main()
