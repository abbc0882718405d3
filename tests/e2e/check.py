#!/usr/bin/env python3
"""Checks what an end-to-end replay left in its data directory: the stored keys and the
analytics lines. Usage: check.py REPLAY_NAME DATA_DIR"""

import json
import sqlite3
import sys

# Per replay: stored keys and their values, and analytics events (type, name, value) that must
# be there, in this order among the others.
EXPECT = {
    "first_level_keep": {
        "prefs": {"level": 1, "0_boxID_0_posIndex": 1, "0_boxID_0_1_activated": 1, "0_boxID_0_1_shapeType": 1,
                  "firstKeep": 1, "shoesCollection11": 1, "valueAtEndingBox": 42.0},
        "absent": ["coinsfloat"],
        "events": [("progression", "start", "Level0"), ("progression", "complete", "Level0")],
    },
    "sale_spin_ad": {
        "prefs": {"level": 1, "coinsfloat": 168.0},
        "absent": ["0_boxID_0_posIndex"],
        "events": [("progression", "start", "Level0"), ("design", "MoneyCollected_NoBonus:level_0", 42),
                   ("design", "MoneyCollected:level_0", 168), ("progression", "complete", "Level0")],
    },
    # The sale's X5 pays 210; the plant (150) is paid in full on its pad, and 60 are left.
    "showroom_pay_pad": {
        "prefs": {"level": 1, "coinsfloat": 60.0, "11_BoxDeductedPrice": 0, "11_WallWatchUnlock": 1},
        "absent": ["0_boxID_0_posIndex"],
        "events": [("design", "MoneyCollected:level_0", 210), ("progression", "complete", "Level0"),
                   ("design", "Shop_Clicked", 1)],
    },
}


def main():
    name, data = sys.argv[1], sys.argv[2]
    want = EXPECT[name]
    db = sqlite3.connect(data + "/prefs.sqlite")
    stored = dict(db.execute("select key, value from prefs").fetchall())
    problems = []
    for key, value in want["prefs"].items():
        if stored.get(key) != value:
            problems.append("stored %s is %r, expected %r" % (key, stored.get(key), value))
    for key in want["absent"]:
        if key in stored:
            problems.append("stored %s is %r, expected none" % (key, stored[key]))
    lines = [json.loads(l) for l in open(data + "/analytics.jsonl") if l.strip()]
    seen = [(e["type"], e.get("status", e.get("name")), e["name"] if e["type"] == "progression" else e.get("value"))
            for e in lines]
    at = 0
    for kind, what, value in want["events"]:
        key = (kind, what, value)
        while at < len(seen) and seen[at] != key:
            at += 1
        if at == len(seen):
            problems.append("analytics: no %s %s %r in order" % key)
            break
        at += 1
    if problems:
        print("%s: FAILED\n  " % name + "\n  ".join(problems))
        return 1
    print("%s: ok (%d stored keys, %d analytics lines)" % (name, len(stored), len(lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
