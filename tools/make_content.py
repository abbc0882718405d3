#!/usr/bin/env python3
"""Writes the game's content under assets/ (scenes, templates, levels, sounds).

The output is committed; run this after changing a builder under tools/content/ and commit both.
    python3 tools/make_content.py [DIR]     (DIR: write there instead of assets/)
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "content"))

import common  # noqa: E402
import levels  # noqa: E402
import scene  # noqa: E402
import shoes  # noqa: E402
import sounds  # noqa: E402
import track  # noqa: E402


def main():
    # An other root (python3 tools/make_content.py DIR) lets CI check that the committed
    # assets are exactly what the builders write.
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(HERE), "assets")
    w = common.Writer(root)
    shoes.write(w)
    track.write(w)
    levels.write(w)
    sounds.write(w)
    scene.write(w)
    print("wrote %d files under %s" % (len(w.written), root))


if __name__ == "__main__":
    main()
