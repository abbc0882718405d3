#!/usr/bin/env python3
"""Checks that the content builders write exactly the committed assets/: every file the
builders write is there byte for byte, and no scene, template or level is left that they no
longer write. Exit 1 with the differences listed.
    python3 tools/check_content.py [REPO]"""

import filecmp
import os
import subprocess
import sys
import tempfile

BUILT = ("scenes", "templates", "levels", "sounds", "resources")
# The engine's demo scene and its click sound are written by hand, not by the game's builders.
HAND_MADE = {"scenes/demo.json", "sounds/demo_click.json"}


def listing(root):
    out = set()
    for top in BUILT:
        for base, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                out.add(os.path.relpath(os.path.join(base, n), root))
    return out


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    assets = os.path.join(repo, "assets")
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(repo, "tools", "make_content.py"), tmp], check=True,
                       stdout=subprocess.DEVNULL)
        built, committed = listing(tmp), listing(assets)
        problems = ["not committed: assets/" + f for f in sorted(built - committed)]
        problems += ["no longer built: assets/" + f for f in sorted(committed - built - HAND_MADE)]
        problems += ["differs from its builder: assets/" + f for f in sorted(built & committed)
                     if not filecmp.cmp(os.path.join(tmp, f), os.path.join(assets, f), shallow=False)]
    for p in problems:
        print(p)
    if problems:
        print("run python3 tools/make_content.py and commit assets/")
        return 1
    print("content reproduces: %d files" % len(built))
    return 0


if __name__ == "__main__":
    sys.exit(main())
