"""Templates of the track objects: gates, pools, obstacles, hazards, stations, finish."""

from common import BOX, CYLINDER, QUAD, SPHERE, box_volume, obj, part, particles, rgb, text_mesh

GATE_W = 4.4      # a gate covers one lane of the two
GATE_H = 3.6
LANE_X = 2.5      # lane centres at -2.5 and +2.5
TRACK_W = 10.0

WHITE = rgb("#ffffff")
POST = rgb("#e6e9ef")


def gate_body(plus_color, minus_color, text):
    """Shared shape of the value gates: two posts, a top bar, two coloured looks and a label."""
    h = GATE_H
    return [
        part("PostL", CYLINDER, (-GATE_W / 2, h / 2, 0), (0.22, h, 0.22), POST),
        part("PostR", CYLINDER, (GATE_W / 2, h / 2, 0), (0.22, h, 0.22), POST),
        part("Frame", BOX, (0, h + 0.1, 0), (GATE_W + 0.3, 0.2, 0.25), POST),
        part("PlusLook", BOX, (0, h / 2, 0), (GATE_W, h, 0.08), plus_color, emission=0.35),
        part("MinusLook", BOX, (0, h / 2, 0), (GATE_W, h, 0.08), minus_color, emission=0.35, active=False),
        obj("Text", pos=(0, h * 0.55, -0.12), comps=[text_mesh(text, WHITE, 1.1)]),
    ]


def gate(adder):
    return obj("Gate", tag="Gate",
               comps=[box_volume((GATE_W, GATE_H, 0.6), (0, GATE_H / 2, 0)),
                      {"type": "GateController", "isAdderGate": adder, "gateValue": 10, "textMPro": "@Text",
                       "sticksList": ["@PostL", "@PostR"], "gateColor": ["@PlusLook", "@MinusLook"]}],
               children=gate_body(rgb("#26b7ff", 0.55), rgb("#ff3b4e", 0.55), "+10$" if adder else "-10$"))


def mult_gate(multiply):
    return obj("MultGate", tag="MultGate",
               comps=[box_volume((GATE_W, GATE_H, 0.6), (0, GATE_H / 2, 0)),
                      {"type": "GateMultController", "multGate": multiply, "gateValue": 2, "textMPro": "@Text",
                       "sticksList": ["@PostL", "@PostR"], "gateColor": ["@PlusLook", "@MinusLook"]}],
               children=gate_body(rgb("#2fd36b", 0.6), rgb("#b44bff", 0.6), "X2" if multiply else "÷2"))


POOLS = {"Yellow": "#ffd23a", "Red": "#e8333c", "Pink": "#ff8fc8"}


def pool(tag):
    c = POOLS[tag]
    return obj("Pool" + tag, tag=tag,
               comps=[box_volume((GATE_W, 2.0, 3.0), (0, 0.6, 0)),
                      {"type": "BonusGateController", "textMPro": "@FactorText", "isPool": True, "splaash": "@Splash"}],
               children=[
                   part("Rim", BOX, (0, 0.02, 0), (GATE_W + 0.3, 0.1, 3.3), rgb("#d9dde4")),
                   part("Paint", BOX, (0, 0.06, 0), (GATE_W, 0.08, 3.0), rgb(c), emission=0.25),
                   part("Bubble1", SPHERE, (-1.1, 0.12, 0.6), (0.5, 0.15, 0.5), rgb(c), emission=0.5),
                   part("Bubble2", SPHERE, (1.0, 0.12, -0.7), (0.7, 0.18, 0.7), rgb(c), emission=0.5),
                   obj("FactorText", pos=(0, 3.2, 0), active=False, comps=[text_mesh("X1", rgb(c), 1.2)]),
                   obj("Splash", pos=(0, 0.3, 0),
                       comps=[particles(28, 0.7, 6, 0.22, -12, 50, rgb(c), rgb(c, 0.0))]),
                   hazard_sign("PAINT", rgb(c), -1.8),
               ])


def obstacle(kind):
    """kind: 'block' (still), 'moving' (slides sideways), 'rotating' (spins)."""
    c = rgb("#ff6a3d")
    stripes = rgb("#2b2b2b")
    if kind == "rotating":
        parts = [
            part("Hub", CYLINDER, (0, 0.8, 0), (0.5, 1.6, 0.5), stripes),
            part("BarA", BOX, (0, 1.1, 0), (4.2, 0.35, 0.35), c, emission=0.2),
            part("BarB", BOX, (0, 1.1, 0), (0.35, 0.35, 4.2), c, emission=0.2),
        ]
        vol = box_volume((4.2, 1.6, 4.2), (0, 0.9, 0))
    else:
        parts = [
            part("Spike1", BOX, (-1.2, 0.6, 0), (0.8, 1.2, 0.8), c, euler=(0, 45, 0), emission=0.15),
            part("Spike2", BOX, (0, 0.75, 0), (0.9, 1.5, 0.9), stripes, euler=(0, 45, 0)),
            part("Spike3", BOX, (1.2, 0.6, 0), (0.8, 1.2, 0.8), c, euler=(0, 45, 0), emission=0.15),
        ]
        vol = box_volume((3.4, 1.6, 1.0), (0, 0.8, 0))
    return obj("Obstacle", tag="Obstacle",
               comps=[vol,
                      {"type": "Rotate", "enabled": False, "speed": 140, "Rotate_Y": True},
                      {"type": "ObstacleController", "isRotatable": kind == "rotating",
                       "isItMoveable": kind == "moving", "moveValue": 4.0 if kind == "moving" else 0.0,
                       "value": 10, "_rotate": "@"}],
               children=parts + [obj("Value", pos=(0, 2.4, 0), comps=[text_mesh("-10$", rgb("#ff3b4e"), 1.1)])])


def hazard_sign(text, board, z):
    """A board on a post at the hazard's near edge, at a gate label's height and about its size,
    so the runner sees what lies ahead from as far as it sees the gates."""
    width = 0.85 * len(text) + 0.6
    return obj("Sign", pos=(0, 0, z), children=[
        part("Post", CYLINDER, (0, 0.9, 0.05), (0.14, 1.8, 0.14), POST),
        part("Board", BOX, (0, 2.0, 0), (width, 1.2, 0.08), board, emission=0.2),
        obj("Text", pos=(0, 1.98, -0.07), comps=[text_mesh(text, WHITE, 1.2)]),
    ])


def mud():
    brown = rgb("#6b4423")
    return obj("Mud", tag="Mud",
               comps=[box_volume((GATE_W, 1.5, 3.0), (0, 0.5, 0))],
               children=[
                   part("Puddle", CYLINDER, (0, 0.04, 0), (GATE_W, 0.06, 3.0), brown),
                   part("Lumps", SPHERE, (0.8, 0.1, -0.5), (1.2, 0.3, 0.9), rgb("#5a3519")),
                   part("Splat", SPHERE, (0, 0.4, 0), (2.2, 0.8, 2.2), rgb("#7a4b25", 0.8), active=False),
                   hazard_sign("MUD", brown, -1.7),
               ])


def trash():
    return obj("Trash", tag="Trush",
               comps=[box_volume((GATE_W, 2.0, 2.0), (0, 1, 0))],
               children=[
                   part("Bin", CYLINDER, (-0.9, 0.8, 0), (1.1, 1.6, 1.1), rgb("#3b7d3a")),
                   part("Lid", CYLINDER, (-0.9, 1.65, 0), (1.25, 0.12, 1.25), rgb("#2d5e2c")),
                   part("Bag1", SPHERE, (0.6, 0.45, 0.2), (1.0, 0.9, 1.0), rgb("#232323")),
                   part("Bag2", SPHERE, (1.3, 0.35, -0.4), (0.8, 0.7, 0.8), rgb("#2e2e2e")),
                   part("Stink", SPHERE, (0.2, 2.2, 0), (1.6, 0.6, 1.0), rgb("#9be36b", 0.45), emission=0.5),
                   hazard_sign("TRASH", rgb("#3b7d3a"), -1.2),
               ])


def flakes(h):
    """Off-white flakes that keep falling from the top of the station."""
    points = [obj("Spawn%d" % i, pos=(x, h + 0.6, z)) for i, (x, z) in
              enumerate([(-1.6, 0), (-0.5, 0.2), (0.6, -0.2), (1.7, 0.1)])]
    return obj("Flakes", comps=[{"type": "OffWhiteParticlesController", "waitTime": 0.35, "moveTime": 9,
                                 "objTrans": ["@Flakes/Spawn%d" % i for i in range(4)],
                                 "offWhiteObj": "templates/effects/offwhite_flake"}], children=points)


def flake():
    return obj("Flake", scale=0.01, comps=[{"type": "Rotate", "speed": 120, "Rotate_Y": True, "Rotate_X": True}],
               children=[part("Bit", BOX, (0, 0, 0), (0.25, 0.05, 0.25), rgb("#fff4e0"), emission=0.5)])


def station(name, tag, color, label, prop_color, extra=None):
    c = rgb(color)
    h = GATE_H
    return obj(name, tag=tag,
               comps=[box_volume((GATE_W, h, 1.0), (0, h / 2, 0))],
               children=[
                   part("PostL", BOX, (-GATE_W / 2, h / 2, 0), (0.35, h, 0.6), c),
                   part("PostR", BOX, (GATE_W / 2, h / 2, 0), (0.35, h, 0.6), c),
                   part("Roof", BOX, (0, h + 0.2, 0), (GATE_W + 0.6, 0.4, 0.9), c),
                   part("Prop", SPHERE, (0, h - 0.5, 0), (0.7, 0.7, 0.7), rgb(prop_color), emission=0.4),
                   part("Curtain", BOX, (0, h / 2, 0), (GATE_W - 0.4, h - 0.4, 0.05), rgb(color, 0.25),
                        emission=0.5),
                   # On the curtain at a gate label's height: it reads from as far, and as long.
                   obj("Label", pos=(0, h * 0.55, -0.1), comps=[text_mesh(label, WHITE, 1.1)]),
               ] + (extra or []))


def finish():
    return obj("Finish", tag="Finish",
               comps=[box_volume((TRACK_W, 4.0, 1.0), (0, 2.0, 0))],
               children=[
                   # The white squares stop short of the black strip's far face: sharing it, the two
                   # flickered.
                   part("Checker", BOX, (0, 0.03, 0), (TRACK_W, 0.06, 1.2), rgb("#111111")),
                   part("CheckerW1", BOX, (-2.5, 0.04, 0), (2.5, 0.07, 0.6), WHITE),
                   part("CheckerW2", BOX, (2.5, 0.04, 0.29), (2.5, 0.07, 0.58), WHITE),
                   part("ArchL", BOX, (-TRACK_W / 2 - 0.3, 3.4, 0), (0.5, 6.8, 0.5), rgb("#ff3f8e")),
                   part("ArchR", BOX, (TRACK_W / 2 + 0.3, 3.4, 0), (0.5, 6.8, 0.5), rgb("#ff3f8e")),
                   # The banner's ends lie inside the arches, not in the planes of their sides.
                   part("Banner", BOX, (0, 6.8, 0), (TRACK_W + 1.0, 0.9, 0.3), rgb("#ff3f8e"), emission=0.3),
                   obj("Label", pos=(0, 6.8, -0.2), comps=[text_mesh("FINISH", WHITE, 0.8)]),
               ])


def write(w):
    w.write("templates/track/gate_plus", gate(True))
    w.write("templates/track/gate_minus", gate(False))
    w.write("templates/track/gate_mult", mult_gate(True))
    w.write("templates/track/gate_div", mult_gate(False))
    for tag in POOLS:
        w.write("templates/track/pool_" + tag.lower(), pool(tag))
    for kind in ("block", "moving", "rotating"):
        w.write("templates/track/obstacle_" + kind, obstacle(kind))
    w.write("templates/track/mud", mud())
    w.write("templates/track/trash", trash())
    w.write("templates/track/cleaner", station("Cleaner", "Cleaner", "#2f8cff", "CLEAN", "#bfe6ff"))
    w.write("templates/track/perfume", station("Perfume", "Perfum", "#d45cff", "PERFUME", "#ffc2f2"))
    w.write("templates/effects/offwhite_flake", flake())
    w.write("templates/track/offwhite", station("OffWhite", "OffWhite", "#ff7a1a", "CUSTOM", "#ffffff",
                                                [flakes(GATE_H)]))
    w.write("templates/track/finish", finish())
