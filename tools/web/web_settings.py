#!/usr/bin/env python3
"""Writes the settings a web build's page reads (site/settings.json).

A static site is readable by anyone, so it carries no secret: a settings
file with a secret in it is refused. The page gets its cloud access tokens
from a relay instead (cloudTokenUrl; by default the stand-in's own, at
cloudApiHost + /zorvat/web-token). Files the page cannot read (the secret's
file, a certificate file: the browser checks certificates itself) are left
out."""
import argparse
import json
import sys

SECRETS = ("cloudAppSecret", "accountClientToken")
NOT_FOR_A_PAGE = ("cloudAppSecretFile", "cloudCaFile")
DEFAULT_HOST = "https://127.0.0.1:8443"
RELAY_PATH = "/zorvat/web-token"


def web_settings(settings):
    if not isinstance(settings, dict):
        raise ValueError("not a JSON object")
    for key in SECRETS:
        if settings.get(key):
            raise ValueError(f'"{key}" is set: a page is public, give it no secret')
    out = {k: v for k, v in settings.items() if k not in SECRETS + NOT_FOR_A_PAGE}
    # The page has no secret file: an empty name keeps it from looking.
    out["cloudAppSecretFile"] = ""
    out["cloudCaFile"] = ""
    if not out.get("cloudTokenUrl"):
        out["cloudTokenUrl"] = str(out.get("cloudApiHost") or DEFAULT_HOST).rstrip("/") + RELAY_PATH
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("source", help="a settings.json of the game")
    ap.add_argument("out")
    a = ap.parse_args()
    try:
        with open(a.source, encoding="utf-8") as f:
            out = web_settings(json.load(f))
    except (OSError, ValueError) as e:
        sys.exit(f"web_settings: {a.source}: {e}")
    with open(a.out, "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
