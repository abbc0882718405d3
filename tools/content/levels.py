"""The level templates and the six level lists.

Each level is a track with rows of objects at increasing z. The first levels are laid out by hand
so that they teach one idea each; the rest are composed from the same beats with a seeded random
choice whose difficulty rises with the level number (more minus gates, divide gates, moving gates,
obstacles and hazards, and tighter bounds on what the good choice gives).
"""

import random

from common import BOX, CYLINDER, PLANE, SPHERE, obj, part, rgb, text_mesh, use
from track import LANE_X, TRACK_W

SPEED = 14.0  # the runner's designed speed in world units per second
# Open track between the start line and a level's first row: the run starts with the camera
# swinging behind the runner, and the first gates still get their three seconds in view.
RUNWAY = 20.0

LEFT, RIGHT = -LANE_X, LANE_X


def gate(kind, x, z, moving=0.0, ab=None):
    t = "templates/track/gate_plus" if kind == "+" else "templates/track/gate_minus"
    comps = {}
    if moving:
        comps["GateController"] = {"isMovableGate": True, "distanceToMove": moving}
    if ab is not None:
        comps.setdefault("GateController", {}).update({"isAbTest": True, "abGateValue": ab})
    return use(t, pos=(x, 0, z), components=comps or None)


def mult(kind, factor, x, z, moving=0.0):
    t = "templates/track/gate_mult" if kind == "x" else "templates/track/gate_div"
    comps = {"GateMultController": {"gateValue": factor}}
    if moving:
        comps["GateMultController"].update({"isMovableGate": True, "distanceToMove": moving})
    return use(t, pos=(x, 0, z), components=comps)


def obstacle(kind, x, z, value):
    return use("templates/track/obstacle_" + kind, pos=(x, 0, z),
               components={"ObstacleController": {"value": value}},
               overrides={"Value": {"components": {"TextMesh": {"text": "-%d$" % value}}}})


def thing(name, x, z):
    return use("templates/track/" + name, pos=(x, 0, z))


class Level:
    def __init__(self, number, length, plus, minus):
        self.number = number
        self.length = length
        self.plus = plus
        self.minus = minus
        self.gates = []
        self.props = []

    def row(self, z, *items):
        for it in items:
            (self.gates if it["template"].startswith("templates/track/gate_p") or
             it["template"].startswith("templates/track/gate_mi") else self.props).append(it)


GROUND_W = 120.0
GROUND_COLOUR = "#9ad27a"


def ground(length):
    """The grass: a strip either side of the road and a piece beyond each of its ends, so none of
    it lies under the road, where a software renderer would fill it only for the depth test to
    throw it away. Together they cover what one box of GROUND_W x (length + 200) did."""
    road_half, road_start, road_end = TRACK_W / 2, -40.0, length + 40.0
    side_w = GROUND_W / 2 - road_half
    side_x = road_half + side_w / 2
    far_start, far_end = -100.0, length + 100.0
    y, depth = -0.8, 0.5
    return [
        part("GroundL", BOX, (-side_x, y, length / 2), (side_w, depth, far_end - far_start), rgb(GROUND_COLOUR)),
        part("GroundR", BOX, (side_x, y, length / 2), (side_w, depth, far_end - far_start), rgb(GROUND_COLOUR)),
        part("GroundBehind", BOX, (0, y, (far_start + road_start) / 2), (TRACK_W, depth, road_start - far_start),
             rgb(GROUND_COLOUR)),
        part("GroundAhead", BOX, (0, y, (road_end + far_end) / 2), (TRACK_W, depth, far_end - road_end),
             rgb(GROUND_COLOUR)),
    ]


def scenery(length, rnd):
    items = [
        part("Road", BOX, (0, -0.25, length / 2), (TRACK_W, 0.5, length + 80), rgb("#cfd6e2")),
        # Painted on: a flat strip on the road's top (the plane mesh is 10 units square). As a
        # thin box its sides, thinner than a pixel, showed as a dotted grey line along the road.
        part("LaneLine", PLANE, (0, 0.02, length / 2), (0.018, 1, (length + 60) / 10), rgb("#ffffff")),
        part("RailL", BOX, (-TRACK_W / 2 - 0.2, 0.25, length / 2), (0.4, 0.5, length + 80), rgb("#ff3f8e")),
        part("RailR", BOX, (TRACK_W / 2 + 0.2, 0.25, length / 2), (0.4, 0.5, length + 80), rgb("#ff3f8e")),
    ] + ground(length)
    colours = ["#ffb347", "#77c3ec", "#f47c7c", "#b39ddb", "#ffd54f", "#80cbc4"]
    z = -10.0
    k = 0
    while z < length + 40:
        for side in (-1, 1):
            x = side * (TRACK_W / 2 + 4 + rnd.random() * 6)
            if rnd.random() < 0.55:
                h = 1.5 + rnd.random() * 1.5
                items.append(obj("Tree%d" % k, pos=(x, 0, z + rnd.random() * 6), children=[
                    part("Trunk", CYLINDER, (0, h / 2, 0), (0.4, h, 0.4), rgb("#8d6e63")),
                    part("Crown", SPHERE, (0, h + 1.0, 0), (2.4, 2.4, 2.4), rgb("#4caf50")),
                ]))
            else:
                h = 4 + rnd.random() * 8
                items.append(part("House%d" % k, BOX, (x * 1.4, h / 2, z), (5, h, 5),
                                  rgb(colours[rnd.randrange(len(colours))])))
            k += 1
        z += 14 + rnd.random() * 8
    return obj("Scenery", children=items)


def build(level, unlock):
    start, end, sprite = unlock
    rnd = random.Random(level.number * 7919)
    length = level.length + RUNWAY
    children = [
        scenery(length, rnd),
        obj("Gates", pos=(0, 0, RUNWAY), children=level.gates),
        obj("Props", pos=(0, 0, RUNWAY), children=level.props),
        use("templates/track/finish", pos=(0, 0, length)),
        obj("FinishBox", pos=(0, 0, length + 2)),
        obj("StartLabel", pos=(0, 0.05, 6), euler=(90, 0, 0),
            comps=[text_mesh("LEVEL %d" % level.number, rgb("#ffffff", 0.8), 1.4)]),
    ]
    info = {"type": "LevelInfo", "watchesBoxTransform": "@FinishBox",
            "minAdderGate": level.plus[0], "maxAdderGate": level.plus[1],
            "minNonAdderGate": level.minus[0], "maxNonAdderGate": level.minus[1],
            "ParentGates": "@Gates", "isUnlockAvailable": True,
            "mainWatchSprite": sprite, "blackWatchSprit": sprite + "_black",
            "perStartValue": start, "perEndValue": end}
    return obj("Level_%02d" % level.number, comps=[info], children=children)


# ---- hand-made opening levels -------------------------------------------------------------------

def level_1():
    lv = Level(1, 230, (5, 15), (3, 8))
    lv.row(25, gate("+", LEFT, 25), gate("+", RIGHT, 25))
    lv.row(60, mult("x", 2, LEFT, 60), mult("x", 1.5, RIGHT, 60))
    lv.row(95, thing("mud", LEFT, 95), thing("mud", RIGHT, 95))
    lv.row(130, thing("cleaner", LEFT, 130), thing("cleaner", RIGHT, 130))
    lv.row(165, gate("+", LEFT, 165), gate("+", RIGHT, 165))
    lv.row(195, thing("pool_yellow", LEFT, 195), thing("pool_pink", RIGHT, 195))
    return lv


def level_2():
    lv = Level(2, 250, (8, 25), (5, 15))
    lv.row(25, gate("+", LEFT, 25), gate("-", RIGHT, 25))
    lv.row(55, gate("+", LEFT, 55), gate("+", RIGHT, 55))
    lv.row(85, mult("x", 2, LEFT, 85), mult("d", 2, RIGHT, 85))
    lv.row(120, gate("-", LEFT, 120), gate("+", RIGHT, 120))
    lv.row(150, thing("pool_red", LEFT, 150), thing("pool_yellow", RIGHT, 150))
    lv.row(185, mult("x", 2, LEFT, 185), gate("+", RIGHT, 185))
    lv.row(215, gate("+", LEFT, 215), gate("-", RIGHT, 215))
    return lv


def level_3():
    lv = Level(3, 270, (10, 30), (6, 20))
    lv.row(25, gate("+", LEFT, 25), gate("+", RIGHT, 25))
    lv.row(55, obstacle("block", RIGHT, 55, 10))
    lv.row(80, gate("-", LEFT, 80), gate("+", RIGHT, 80))
    lv.row(110, thing("trash", LEFT, 110), thing("perfume", RIGHT, 110))
    lv.row(140, mult("x", 2, LEFT, 140), mult("d", 2, RIGHT, 140))
    lv.row(170, thing("perfume", LEFT, 170), gate("+", RIGHT, 170))
    lv.row(200, obstacle("block", LEFT, 200, 15))
    lv.row(230, gate("+", LEFT, 230), gate("-", RIGHT, 230))
    return lv


def level_4():
    lv = Level(4, 280, (15, 40), (8, 25))
    lv.row(25, gate("+", LEFT, 25, moving=2.5), gate("-", RIGHT, 25))
    lv.row(55, thing("pool_pink", LEFT, 55), thing("pool_red", RIGHT, 55))
    lv.row(85, mult("x", 3, LEFT, 85), mult("d", 2, RIGHT, 85))
    lv.row(115, thing("offwhite", LEFT, 115), gate("+", RIGHT, 115))
    lv.row(145, obstacle("moving", 0, 145, 20))
    lv.row(175, gate("-", LEFT, 175), gate("+", RIGHT, 175, moving=-2.5))
    lv.row(205, mult("x", 2, LEFT, 205), mult("x", 1.5, RIGHT, 205))
    lv.row(240, gate("+", LEFT, 240), gate("-", RIGHT, 240))
    return lv


def level_5():
    lv = Level(5, 300, (20, 60), (10, 35))
    lv.row(25, gate("+", LEFT, 25), gate("+", RIGHT, 25))
    lv.row(50, thing("mud", RIGHT, 50))
    lv.row(75, obstacle("rotating", LEFT, 75, 20))
    lv.row(105, mult("x", 2, LEFT, 105, moving=2.0), mult("d", 3, RIGHT, 105))
    lv.row(135, thing("cleaner", LEFT, 135), thing("cleaner", RIGHT, 135))
    lv.row(165, gate("-", LEFT, 165), gate("+", RIGHT, 165))
    lv.row(195, thing("pool_yellow", LEFT, 195), obstacle("block", RIGHT, 195, 25))
    lv.row(225, gate("+", LEFT, 225, moving=2.0), gate("-", RIGHT, 225))
    lv.row(260, mult("x", 2, LEFT, 260), gate("+", RIGHT, 260))
    return lv


# ---- composed levels ---------------------------------------------------------------------------

def composed(number):
    rnd = random.Random(1000 + number)
    d = min(1.0, (number - 5) / 25.0)  # 0 at level 6, 1 from level 30
    seconds = 18 + 9 * d + rnd.random() * 2
    length = int(SPEED * seconds)
    plus = (int(20 + 80 * d), int(60 + 280 * d))
    minus = (int(10 + 40 * d), int(30 + 150 * d))
    lv = Level(number, length, plus, minus)
    z = 25.0
    while z < length - 30:
        side = LEFT if rnd.random() < 0.5 else RIGHT
        other = -side
        beat = rnd.random()
        move = (2.0 + 1.0 * rnd.random()) * (1 if rnd.random() < 0.5 else -1) if rnd.random() < 0.2 + 0.4 * d else 0.0
        if beat < 0.34:
            good, bad = ("+", "-") if rnd.random() < 0.75 - 0.25 * d else ("+", "+")
            if rnd.random() < 0.2 * d:
                good, bad = "-", "-"
            lv.row(z, gate(good, side, z, moving=move), gate(bad, other, z))
        elif beat < 0.52:
            f1 = rnd.choice([1.5, 2, 2, 3])
            if rnd.random() < 0.3 + 0.5 * d:
                lv.row(z, mult("x", f1, side, z, moving=move), mult("d", rnd.choice([2, 2, 3]), other, z))
            else:
                lv.row(z, mult("x", f1, side, z), gate("+", other, z))
        elif beat < 0.64:
            colours = ["pool_yellow", "pool_red", "pool_pink"]
            rnd.shuffle(colours)
            lv.row(z, thing(colours[0], side, z), thing(colours[1], other, z))
        elif beat < 0.82:
            kind = rnd.choice(["block"] + (["moving"] if d > 0.1 else []) + (["rotating"] if d > 0.2 else []))
            value = int(10 + 40 * d + rnd.random() * 10)
            x = 0.0 if kind == "moving" else side
            lv.row(z, obstacle(kind, x, z, value))
        else:
            hazard = rnd.choice(["mud", "trash"])
            fix = "cleaner" if hazard == "mud" else "perfume"
            lv.row(z, thing(hazard, side, z))
            z += 22
            if z < length - 30:
                lv.row(z, thing(fix, side if rnd.random() < 0.5 else other, z),
                       thing("offwhite", other, z) if rnd.random() < 0.25 else gate("+", other, z))
        z += 24 + rnd.random() * 8 - 6 * d
    return lv


HAND = [level_1, level_2, level_3, level_4, level_5]
COUNT = 30


def unlock_step(number):
    # A new shoe is revealed every four levels; each level adds a quarter of the picture.
    k = (number - 1) % 4
    shoe = min(11, 2 + (number - 1) // 4)
    return (k / 4.0, (k + 1) / 4.0, "shoe_%02d" % shoe)


def level_name(number):
    return "levels/level_%02d" % number


LISTS = {
    "levelListZero": list(range(1, 13)),
    "levelListOne": list(range(1, COUNT + 1)),
    "levelListTwo": [1, 2, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23],
    "levelListThree": [1, 3, 2, 4, 6, 5, 8, 7, 10, 9, 12, 11],
    "levelListFour": list(range(1, 11)) + list(range(25, COUNT + 1)),
    "levelListFive": list(range(COUNT, 18, -1)),
}


def lists():
    return {k: [level_name(n) for n in v] for k, v in LISTS.items()}


def write(w):
    for n in range(1, COUNT + 1):
        lv = HAND[n - 1]() if n <= len(HAND) else composed(n)
        w.write(level_name(n), build(lv, unlock_step(n)))
