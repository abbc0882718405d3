#!/usr/bin/env python3
"""Writes the game's content under assets/ (scenes, templates, levels, sounds).

The output is committed; run this after changing a builder under tools/content/ and commit both.
    python3 tools/make_content.py [DIR]          (DIR: write there instead of assets/)
    python3 tools/make_content.py --watch [DIR]  (write again whenever a builder is saved)
"""

import glob
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "content"))

import common  # noqa: E402
import levels  # noqa: E402
import scene  # noqa: E402
import shoes  # noqa: E402
import sounds  # noqa: E402
import track  # noqa: E402


# How often --watch looks at the builders (seconds); with the game's own settling this keeps a
# save of a builder to the game's reload at about a second.
WATCH_PERIOD = 0.2


def build(root):
    w = common.Writer(root)
    shoes.write(w)
    track.write(w)
    levels.write(w)
    sounds.write(w)
    scene.write(w)
    print("wrote %d files under %s (%d changed)" % (len(w.written), root, len(w.changed)))


def builders():
    """The builders and their modification times."""
    paths = glob.glob(os.path.join(HERE, "content", "*.py")) + [os.path.abspath(__file__)]
    times = {}
    for p in paths:
        try:
            times[p] = os.stat(p).st_mtime_ns
        except OSError:
            pass  # removed between the listing and the look
    return times


def watch(root):
    """Builds at once and again after every save of a builder, each time in a fresh process (so
    every builder is imported anew); a builder that fails is reported and the watch goes on."""
    args = [sys.executable, os.path.abspath(__file__)] + ([root] if root else [])
    seen = None
    print("watching %s (Ctrl+C ends)" % os.path.join(HERE, "content"), flush=True)
    try:
        while True:
            now = builders()
            if now != seen:
                seen = now
                started = time.monotonic()
                done = subprocess.run(args, check=False)
                stamp = time.strftime("%H:%M:%S")
                if done.returncode == 0:
                    print("%s rebuilt in %.2f s" % (stamp, time.monotonic() - started), flush=True)
                else:
                    print("%s the build failed (above); assets/ may be partly written" % stamp, flush=True)
            time.sleep(WATCH_PERIOD)
    except KeyboardInterrupt:
        print()


def main():
    # An other root (python3 tools/make_content.py DIR) lets CI check that the committed
    # assets are exactly what the builders write.
    rest = [a for a in sys.argv[1:] if a != "--watch"]
    if len(rest) > 1 or any(a.startswith("-") for a in rest):
        sys.exit("usage: make_content.py [--watch] [DIR]")
    if "--watch" in sys.argv[1:]:
        watch(rest[0] if rest else None)
        return
    build(rest[0] if rest else os.path.join(os.path.dirname(HERE), "assets"))


if __name__ == "__main__":
    main()
