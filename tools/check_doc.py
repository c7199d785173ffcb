#!/usr/bin/env python3
"""Checks the user guide: every anchor the programs open it at exists, ids
are unique, every internal link points to an existing anchor, and every
image and linked local file exists beside it (a PNG with the width and
height the page gives it).

    check_doc.py GUIDE.htm [--sources DIR ...] [--require ANCHOR ...]

Anchors the programs use are the fixed ones below plus every string literal
passed to OpenHelp in the C++ sources under the --sources folders.
"""
import argparse
import html.parser
import os
import re
import sys
import urllib.parse

# The plant dialog opens the guide at its pages; the control panel's
# warnings send the reader to the Troubleshooting section.
PROGRAM_ANCHORS = ["PlantCare", "PlantOptions", "PlantInfo", "Troubleshooting"]
VERSION = "1.8.2"


def to_int(text):
    return int(text) if text and text.isdigit() else None


def png_size(path):
    """Width and height from a PNG's header; None for other files."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


class GuideParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = []          # (id, line)
        self.links = []        # (href, line)
        self.images = []       # (src, line)
        self.title = ""
        self._in_title = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        line = self.getpos()[0]
        for key in ("id",) + (("name",) if tag == "a" else ()):
            if attrs.get(key):
                self.ids.append((attrs[key], line))
        if tag == "a" and attrs.get("href") is not None:
            self.links.append((attrs["href"], line))
        if tag == "img":
            self.images.append((attrs.get("src") or "", to_int(attrs.get("width")),
                                to_int(attrs.get("height")), line))
        if tag == "title":
            self._in_title = True

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False

    def handle_data(self, data):
        if self._in_title:
            self.title += data


def anchors_in_sources(folders):
    found = set()
    call = re.compile(r'OpenHelp\s*\(\s*"([^"]+)"')
    for folder in folders:
        for root, _, files in os.walk(folder):
            if "/build" in root or "/." in root:
                continue
            for name in files:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                        found.update(call.findall(f.read()))
    return found


def check(guide, sources, required):
    problems = []
    parser = GuideParser()
    with open(guide, encoding="utf-8") as f:
        parser.feed(f.read())
    base = os.path.dirname(os.path.abspath(guide))

    ids = {}
    for name, line in parser.ids:
        if name in ids and ids[name] != line:
            problems.append(f"line {line}: id '{name}' also on line {ids[name]}")
        ids.setdefault(name, line)

    wanted = list(PROGRAM_ANCHORS) + list(required) + sorted(anchors_in_sources(sources))
    for anchor in dict.fromkeys(wanted):
        if anchor not in ids:
            problems.append(f"anchor '{anchor}' that the programs open is missing")

    for href, line in parser.links:
        parts = urllib.parse.urlsplit(href)
        if parts.scheme in ("http", "https", "mailto"):
            continue
        if parts.scheme:
            problems.append(f"line {line}: link '{href}' with scheme '{parts.scheme}'")
            continue
        if parts.path:
            target = os.path.join(base, urllib.parse.unquote(parts.path))
            if not os.path.exists(target):
                problems.append(f"line {line}: link '{href}' to a missing file")
                continue
            if parts.fragment and os.path.abspath(target) != os.path.abspath(guide):
                continue
        if parts.fragment and parts.fragment not in ids:
            problems.append(f"line {line}: link '{href}' to a missing anchor")
        if not parts.path and not parts.fragment:
            problems.append(f"line {line}: empty link")

    for src, width, height, line in parser.images:
        parts = urllib.parse.urlsplit(src)
        if not src or parts.scheme or os.path.isabs(parts.path) or "\\" in src:
            problems.append(f"line {line}: image '{src}' is not a relative path")
            continue
        path = os.path.join(base, urllib.parse.unquote(parts.path))
        if not os.path.isfile(path):
            problems.append(f"line {line}: image '{src}' is missing")
            continue
        size = png_size(path)
        if size and (width, height) != (None, None) and (width, height) != size:
            problems.append(f"line {line}: image '{src}' is {size[0]}x{size[1]}, "
                            f"the page says {width}x{height}")

    if VERSION not in parser.title:
        problems.append(f"title '{parser.title.strip()}' does not name version {VERSION}")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("guide")
    ap.add_argument("--sources", nargs="*", default=[])
    ap.add_argument("--require", nargs="*", default=[])
    args = ap.parse_args()
    problems = check(args.guide, args.sources, args.require)
    for p in problems:
        print(f"{args.guide}: {p}", file=sys.stderr)
    if problems:
        return 1
    print(f"{args.guide}: anchors, links and images are in order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
