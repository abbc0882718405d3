"""The showroom: a walkable room far behind the track where the walker buys closets and decoration.

Layout (local to the room's root, which sits at z = -600 with its floor at y = 0): the main hall
spans x -10..10 and z -4..24, with the three closets along the back wall, their pads in front, the
decoration in the middle, the cash machine and the cash pile near the entrance, and the exit gap in
the front wall behind the walker's start. Two doors in the side walls open at rising levels onto a
small room each. The camera looks along +z from behind and above the walker, so everything that
has to be read (pads, signs) faces -z or lies flat on the floor.

References are written from the room's root ("@Pads/Closet1Pad"); scene.absolute() makes them
absolute.
"""

from common import BOX, CYLINDER, SPHERE, box_volume, material, obj, part, particles, rgb, text_mesh, vec
import closet_parts
from ui import CENTER, image, node, rect

ROOT_Z = -600

FLOOR = rgb("#f3e9dc")
WALL = rgb("#ffe3c7")
TRIM = rgb("#ff3f8e")
PAD_BASE = rgb("#2b2140")
RING_BACK = rgb("#ffffff", 0.35)
RING_FILL = rgb("#47e16b")
GOLD = rgb("#ffc928")
INK = rgb("#1b1b1b")
WHITE = rgb("#ffffff")
LOCKED = material("Locked", rgb("#8a8f99"), 0.0)

WALL_HEIGHT = 3.2
PAD_SIZE = 2.6

# Showroom copies of the storage area's closets: (box id, x, status, price, reward id).
CLOSETS = [(0, -6.4, 0, 100, 2), (1, 0.0, 0, 600, 3), (2, 6.4, 1, 2000, 4)]
CLOSET_Z, CLOSET_PAD_Z = 22.0, 18.8

CAN_BUY, ADS = 0, 1


def flat(name, pos, comps, children=None, active=True):
    """An object lying on the floor, its face up and its top towards +z (readable from the camera)."""
    return obj(name, pos=pos, euler=(90, 0, 0), comps=comps, children=children, active=active)


def wall(name, center, size, colour=WALL, visual_height=None):
    """A solid wall block; `visual_height` draws it lower than it blocks (the front wall, so it
    never hides the walker from the camera behind it)."""
    h = visual_height or size[1]
    return obj(name, pos=center, comps=[box_volume(size, trigger=False)], children=[
        part("Mesh", BOX, (0, h / 2.0 - size[1] / 2.0, 0), (size[0], h, size[2]), colour),
        part("Trim", BOX, (0, h - size[1] / 2.0 + 0.04, 0), (size[0] + 0.02, 0.08, size[2] + 0.02), TRIM),
    ])


def world_canvas(name, pos, size, children, euler=(90, 0, 0), active=True):
    """A canvas in the world: 0.01 world units per canvas unit."""
    return obj(name, pos=pos, euler=euler, scale=0.01, active=active,
               comps=[{"type": "Canvas", "renderMode": 1}, rect(CENTER, (0, 0), size)], children=children)


def fill_ring(name, pos, diameter, euler=(90, 0, 0)):
    """A ring whose radial fill shows the paid share or the hold progress."""
    units = diameter * 100
    return world_canvas(name, pos, (units, units), euler=euler, children=[
        node("Back", CENTER, (0, 0), (units, units), [image("ring", RING_BACK)]),
        node("Fill", CENTER, (0, 0), (units, units), [image("ring", RING_FILL, fill="radial", amount=0.0)]),
    ])


# ---- purchase pads ------------------------------------------------------------------------------

def pad(name, path, pos, link, colour, item_id, reward_id, status, price, appear, rotate=None,
        closet_slots=None):
    """A purchase pad: the trigger the walker stands on, a fill ring visible with every face and
    the four faces (price, advertisement, hold to use, in use)."""
    here = "@" + path + "/"
    fields = {
        "type": "RoomItemController",
        "isCosemtic": closet_slots is None,
        "status": status,
        "objectLink": link,
        "locked": LOCKED,
        "unlocked": material("Unlocked", colour, 0.15),
        "ADDID": reward_id,
        "ID": item_id,
        "allShoes": closet_slots or [],
        "price_Holder": here + "Price",
        "ads_Holder": here + "Ads",
        "select_Holder": here + "Select",
        "selected_Holder": here + "Selected",
        "price": price,
        # What the price label reads before the store is consulted: an advertisement item keeps it.
        "requiredMoney": price if status == ADS else 0,
        "price_Text": here + "Price/Amount",
        "filler": here + "Ring/Fill",
        "isRotating": rotate is not None,
        "rotationScript": rotate,
        "particle_Appear": "templates/effects/unlock",
        "appear_Location": appear,
        "loadTimer": 2,
    }
    faces = [
        obj("Price", active=False, children=[
            part("Coin", CYLINDER, (0, 0.08, 0.42), (0.5, 0.05, 0.5), GOLD, emission=0.3),
            flat("Amount", (0, 0.1, -0.3), [text_mesh(str(price), GOLD, 0.55)]),
        ]),
        obj("Ads", active=False, children=[
            part("Badge", CYLINDER, (0, 0.08, 0.3), (0.9, 0.05, 0.9), rgb("#19a974"), emission=0.2),
            flat("Play", (0.04, 0.12, 0.3), [text_mesh("\u25b6", WHITE, 0.55)]),
            flat("Free", (0, 0.1, -0.55), [text_mesh("FREE", WHITE, 0.4)]),
        ]),
        obj("Select", active=False, children=[
            flat("Caption", (0, 0.1, 0), [text_mesh("HOLD\nTO USE", WHITE, 0.36)]),
        ]),
        obj("Selected", active=False, children=[
            part("Check", CYLINDER, (0, 0.08, 0.35), (0.6, 0.05, 0.6), RING_FILL, emission=0.3),
            flat("Caption", (0, 0.1, -0.4), [text_mesh("IN USE", RING_FILL, 0.42)]),
        ]),
    ]
    return obj(name, tag="RoomItem", pos=pos,
               comps=[fields, box_volume((PAD_SIZE, 2.0, PAD_SIZE), (0, 1.0, 0))],
               children=[
                   part("Base", CYLINDER, (0, 0.03, 0), (PAD_SIZE, 0.06, PAD_SIZE), PAD_BASE),
                   fill_ring("Ring", (0, 0.07, 0), PAD_SIZE),
               ] + faces)


# ---- closets ----------------------------------------------------------------------------------

def closets():
    out = []
    for (box, x, _status, _price, _reward) in CLOSETS:
        # The closet itself is solid; its shoes show through the open front.
        out.append(closet_parts.closet_frame(box, "Closet%d" % box, back_name="Closet%dBack" % box,
                                             pos=(x, 0.3, CLOSET_Z),
                                             comps=[box_volume((6.2, 3.4, 1.6), (0, 1.4, 0), trigger=False)],
                                             extra=[obj("Appear", pos=(0, 1.5, -0.8))]))
    return obj("Closets", children=out)


def closet_pads():
    out = []
    for (box, x, status, price, reward) in CLOSETS:
        base = "Closets/Closet%d" % box
        out.append(pad("Closet%dPad" % box, "Pads/Closet%dPad" % box, (x, 0, CLOSET_PAD_Z),
                       "@%s/Closet%dBack" % (base, box), rgb(closet_parts.CLOSET_WOOD[box]), box, reward, status,
                       price, "@%s/Appear" % base,
                       closet_slots=["@%s/Slot%d" % (base, s) for s in range(closet_parts.SLOTS)]))
    return out


# ---- decoration -------------------------------------------------------------------------------
# Each cosmetic: (name, display id, reward id, status, price, item position, pad position, colour,
# builder, rotating). The builder returns the item's children; the first is the linked object.

def neon_sign(colour):
    return [
        part("NeonSign", BOX, (0, 2.3, 0), (3.4, 1.4, 0.12), colour, emission=0.8),
        obj("Word", pos=(0, 2.3, -0.08), comps=[text_mesh("KICKS", WHITE, 0.8)]),
        part("PostL", CYLINDER, (-1.2, 0.8, 0.05), (0.12, 1.6, 0.12), INK),
        part("PostR", CYLINDER, (1.2, 0.8, 0.05), (0.12, 1.6, 0.12), INK),
    ]


def plant(colour):
    return [
        part("Plant", SPHERE, (0, 1.6, 0), (1.3, 1.5, 1.3), colour),
        part("Top", SPHERE, (0.25, 2.3, 0.1), (0.8, 0.9, 0.8), rgb("#2f9e44")),
        part("Pot", CYLINDER, (0, 0.45, 0), (0.9, 0.9, 0.9), rgb("#e07a5f")),
        part("Rim", CYLINDER, (0, 0.92, 0), (1.0, 0.1, 1.0), rgb("#c4563c")),
    ]


def big_sneaker(prefix, colour, name):
    """A giant sneaker turning on a plinth; the turning node is the one the pad switches on."""
    return [
        part("Plinth", CYLINDER, (0, 0.5, 0), (2.0, 1.0, 2.0), WHITE),
        obj("Turn", pos=(0, 1.0, 0), comps=[{"type": "Rotate", "enabled": False, "speed": 45,
                                             "Rotate_Y": True}], children=[
            part(name, BOX, (0, 0.45, -0.2), (0.9, 0.6, 1.8), colour, emission=0.2),
            part("Toe", SPHERE, (0, 0.35, 0.75), (0.9, 0.55, 1.0), colour, emission=0.2),
            part("Sole", BOX, (0, 0.1, 0), (1.0, 0.2, 2.4), WHITE),
            part("Stripe", BOX, (0.47, 0.45, -0.1), (0.04, 0.22, 1.3), prefix),
        ]),
    ]


def rug(colour):
    return [
        part("Rug", BOX, (0, 0.02, 0), (6.0, 0.04, 4.0), colour),
        part("Border", BOX, (0, 0.015, 0), (6.4, 0.03, 4.4), rgb("#ffc928")),
        part("Logo", CYLINDER, (0, 0.05, 0), (1.6, 0.02, 1.6), WHITE),
    ]


def wall_display(colour):
    shoes = [part("Mini%d" % i, BOX, (-1.1 + 1.1 * i, 1.2 + 0.7 * (i % 2), -0.15), (0.7, 0.35, 0.25),
                  rgb(c), emission=0.2) for i, c in enumerate(["#ff8fc8", "#3f7cff", "#ffd23a"])]
    return [part("WallDisplay", BOX, (0, 1.6, 0), (3.6, 2.6, 0.14), colour)] + shoes + [
        obj("Title", pos=(0, 2.6, -0.1), comps=[text_mesh("HALL OF FAME", WHITE, 0.32)]),
    ]


def trophy(colour):
    return [
        part("Stand", BOX, (0, 0.5, 0), (1.2, 1.0, 1.2), INK),
        obj("Turn", pos=(0, 1.0, 0), comps=[{"type": "Rotate", "enabled": False, "speed": 60,
                                             "Rotate_Y": True}], children=[
            part("Trophy", CYLINDER, (0, 0.9, 0), (0.8, 1.0, 0.8), colour, emission=0.35),
            part("Foot", CYLINDER, (0, 0.15, 0), (0.5, 0.3, 0.5), colour),
            part("HandleL", SPHERE, (-0.5, 1.0, 0), (0.3, 0.5, 0.15), colour),
            part("HandleR", SPHERE, (0.5, 1.0, 0), (0.3, 0.5, 0.15), colour),
        ]),
    ]


def jukebox(colour):
    return [
        part("Jukebox", BOX, (0, 1.1, 0), (1.8, 2.2, 1.0), colour, emission=0.3),
        part("Dome", CYLINDER, (0, 2.2, 0), (1.8, 0.3, 1.0), rgb("#ffd23a"), emission=0.5),
        part("Window", BOX, (0, 1.3, -0.52), (1.2, 0.8, 0.04), rgb("#28e0c8"), emission=0.6),
        obj("Word", pos=(0, 0.5, -0.55), comps=[text_mesh("BEATS", WHITE, 0.3)]),
    ]


COSMETICS = [
    # main hall
    ("NeonSign", 10, 5, CAN_BUY, 300, (-7.0, 0, 13.5), (-7.0, 0, 10.6), "#ff3f8e", "neon", False),
    ("Plant", 11, 6, CAN_BUY, 150, (8.4, 0, 14.5), (6.8, 0, 11.6), "#47e16b", "plant", False),
    ("Statue", 12, 7, ADS, 1500, (0, 0, 13.0), (0, 0, 9.8), "#7b5cff", "statue", True),
    ("Rug", 13, 8, ADS, 800, (0, 0, 5.0), (-3.6, 0, 5.0), "#3f7cff", "rug", False),
    # left room (first door)
    ("WallDisplay", 14, 9, CAN_BUY, 1200, (-15.0, 0, 13.6), (-15.0, 0, 10.8), "#263046", "display", False),
    ("Trophy", 15, 10, ADS, 2500, (-18.0, 0, 6.0), (-15.0, 0, 5.6), "#ffc928", "trophy", True),
    # right room (second door)
    ("GoldSneaker", 16, 11, ADS, 4000, (15.0, 0, 12.0), (15.0, 0, 8.6), "#ffc928", "statue", True),
    ("Jukebox", 17, 12, CAN_BUY, 5000, (18.2, 0, 5.0), (15.0, 0, 4.8), "#7b5cff", "jukebox", False),
]


def cosmetic(entry):
    name, item_id, reward, status, price, at, pad_at, colour, kind, rotating = entry
    col = rgb(colour)
    kids = {"neon": lambda: neon_sign(col), "plant": lambda: plant(col), "rug": lambda: rug(col),
            "display": lambda: wall_display(col), "trophy": lambda: trophy(col), "jukebox": lambda: jukebox(col),
            "statue": lambda: big_sneaker(rgb("#ffffff"), col, name + "Shoe")}[kind]()
    base = "Items/" + name
    if rotating:
        turn = "@%s/Turn" % base
        link = "@%s/Turn/%s" % (base, kids[1]["children"][0]["name"])
    else:
        turn = None
        link = "@%s/%s" % (base, kids[0]["name"])
    # A standing item blocks the walker; the rug is walked over.
    solid = {"rug": None, "statue": (2.0, 2.5, 2.0), "trophy": (1.2, 2.5, 1.2), "plant": (1.3, 2.5, 1.3),
             "jukebox": (1.8, 2.5, 1.0)}.get(kind, (3.4, 2.5, 0.3))
    comps = [box_volume(solid, (0, 1.25, 0), trigger=False)] if solid else []
    item = obj(name, pos=at, comps=comps, children=kids + [obj("Appear", pos=(0, 1.5, -0.6))])
    p = pad(name + "Pad", "Pads/" + name + "Pad", pad_at, link, col, item_id, reward, status, price,
            "@%s/Appear" % base, rotate=turn)
    return item, p


# ---- doors --------------------------------------------------------------------------------------

def gate(name, x, level, side):
    """A double door in a side wall (`side` -1 left, +1 right) spanning z 7..10; both leaves swing
    into the main hall when the door opens."""
    z0, z1 = 7.0, 10.0
    leaf_col = rgb("#6b3fd1") if side < 0 else rgb("#c0162d")
    # Seen along the wall, the leaf hinged at the lower z points +z; the door's "left" leaf is the
    # one that a positive angle turns into the hall.
    first_at, first_dir = (z0, 1) if side < 0 else (z1, -1)
    second_at, second_dir = (z1, -1) if side < 0 else (z0, 1)

    def leaf(leaf_name, hinge_z, direction):
        return obj(leaf_name, pos=(x, 0, hinge_z), children=[
            part("Leaf", BOX, (0, 1.4, direction * 0.74), (0.18, 2.8, 1.48), leaf_col),
            part("Knob", SPHERE, (side * -0.14, 1.3, direction * 1.25), (0.14, 0.14, 0.14), GOLD),
        ])
    here = "@Gates/" + name + "/"
    return obj(name, comps=[{"type": "RoomGate", "unlockAtLevel": level, "unlock_Info": here + "Info",
                             "lockObject": here + "Lock", "door_Collider": here + "Blocker", "targetAngle": 100,
                             "door_Left": here + "DoorLeft", "door_Right": here + "DoorRight"}],
               children=[
                   leaf("DoorLeft", first_at, first_dir),
                   leaf("DoorRight", second_at, second_dir),
                   obj("Blocker", pos=(x, 1.6, 8.5), comps=[box_volume((0.6, WALL_HEIGHT, 3.0), trigger=False)]),
                   obj("Lock", pos=(x - side * 0.2, 1.5, 8.5), children=[
                       part("Body", BOX, (0, 0, 0), (0.2, 0.6, 0.7), GOLD, emission=0.3),
                       part("Shackle", CYLINDER, (0, 0.42, 0), (0.12, 0.4, 0.5), rgb("#9a9aa6")),
                   ]),
                   # On the floor before the door, read from the camera: never over the walker.
                   flat("Info", (x - side * 1.9, 0.05, 8.5), [text_mesh("UNLOCK \n\r LVL.%d" % level,
                                                                       rgb("#6b3fd1") if side < 0 else rgb("#c0162d"),
                                                                       0.45)]),
               ])


# ---- walls and floor ----------------------------------------------------------------------------

def shell():
    t, h = 0.4, WALL_HEIGHT
    y = h / 2.0
    walls = [
        wall("Back", (0, y, 24.2), (20.8, h, t)),
        # The front wall is low: the camera looks over it.
        wall("FrontL", (-6.1, y, -4.2), (8.2, h, t), visual_height=1.0),
        wall("FrontR", (6.1, y, -4.2), (8.2, h, t), visual_height=1.0),
        wall("LeftA", (-10.2, y, 1.3), (t, h, 11.4)),
        wall("LeftB", (-10.2, y, 17.2), (t, h, 14.4)),
        wall("RightA", (10.2, y, 1.3), (t, h, 11.4)),
        wall("RightB", (10.2, y, 17.2), (t, h, 14.4)),
    ]
    for side, label in ((-1, "L"), (1, "R")):
        cx = side * 15.2
        walls += [
            wall("Room%sOuter" % label, (side * 20.2, y, 8.5), (t, h, 12.2)),
            wall("Room%sSouth" % label, (cx, y, 2.6), (10.4, h, t), visual_height=1.0),
            wall("Room%sNorth" % label, (cx, y, 14.4), (10.4, h, t)),
        ]
    # Past the exit gap: nothing to walk into, the exit volume takes the walker first.
    walls.append(obj("ExitStop", pos=(0, y, -7.4), comps=[box_volume((4.4, h, t), trigger=False)]))
    floors = [
        part("Hall", BOX, (0, -0.05, 10), (20.4, 0.1, 28.4), FLOOR),
        part("Stripe", BOX, (0, 0.005, 10), (2.0, 0.01, 28.0), rgb("#ffd6e7")),
        # The rooms' floors meet the hall's edge to edge: lying over it in one plane, the two
        # colours flickered in stripes along each doorway.
        part("RoomL", BOX, (-15.3, -0.05, 8.5), (10.2, 0.1, 12.2), rgb("#e6dcff")),
        part("RoomR", BOX, (15.3, -0.05, 8.5), (10.2, 0.1, 12.2), rgb("#ffe0e0")),
        part("Porch", BOX, (0, -0.05, -5.8), (4.4, 0.1, 3.2), rgb("#9a9aa6")),
    ]
    return obj("Walls", children=walls), obj("Floor", children=floors)


# ---- cash machine, cash pile, volumes -----------------------------------------------------------

PAD_X = -2.4  # the cash machine's pad, from the machine


def cash_machine():
    here = "@CashMachine/"
    c = {"type": "RoomExtraController", "activeDeactiveObjects": [here + "Offer"],
         "priceByLevel": [{"value": v, "price": p} for v, p in
                          [(5, 100), (10, 250), (20, 600), (40, 1500), (1000, 3000)]],
         "filler": here + "Ring/Fill", "text_ATM": here + "Payout", "loadTimer": 2}
    green = rgb("#19a974")
    # The pad lies beside the machine on the hall's side: a walker coming down the hall steps on
    # it without the machine in the way, and stays in the camera's view.
    return obj("CashMachine", tag="Extra", pos=(7.8, 0, 3.0),
               comps=[c, box_volume((2.4, 2.0, 2.2), (PAD_X, 1.0, 0))],
               children=[
                   obj("Body", comps=[box_volume((1.8, 2.6, 1.2), (0, 1.3, 0), trigger=False)], children=[
                       part("Case", BOX, (0, 1.3, 0), (1.8, 2.6, 1.2), green),
                       part("Screen", BOX, (0, 1.85, -0.62), (1.2, 0.6, 0.04), rgb("#0b3d2a"), emission=0.4),
                       part("Slot", BOX, (0, 1.2, -0.62), (0.9, 0.1, 0.04), INK),
                       obj("Label", pos=(0, 2.35, -0.64), comps=[text_mesh("ATM", WHITE, 0.35)]),
                   ]),
                   obj("Payout", pos=(0, 1.85, -0.66), comps=[text_mesh("+100", rgb("#9dffb0"), 0.36)]),
                   obj("Offer", pos=(0, 3.3, 0), children=[
                       part("Badge", CYLINDER, (0, 0, 0), (0.9, 0.1, 0.9), WHITE, euler=(90, 0, 0), emission=0.3),
                       obj("Play", pos=(0.04, -0.02, -0.07), comps=[text_mesh("\u25b6", green, 0.55)]),
                   ]),
                   part("Base", CYLINDER, (PAD_X, 0.03, 0), (2.2, 0.06, 2.2), PAD_BASE),
                   fill_ring("Ring", (PAD_X, 0.07, 0), 2.2),
               ])


def cash_pile():
    bills = []
    for i, (x, z, e) in enumerate([(0, 0, 0), (0.5, 0.2, 20), (-0.45, 0.1, -15), (0.1, -0.4, 35)]):
        for k in range(3 - i % 2):
            bills.append(part("Bill%d_%d" % (i, k), BOX, (x, 0.12 + k * 0.22, z), (0.9, 0.2, 0.45),
                              rgb("#2fbf71"), euler=(0, e, 0)))
    bills.append(part("Band", BOX, (0, 0.35, 0), (0.2, 0.42, 0.48), rgb("#ffd23a")))
    return obj("CashPile", tag="CashPile", pos=(-7.0, 0, 3.0),
               comps=[{"type": "RoomRewardController", "cashPile": "@CashPile/Money", "amount": 500},
                      box_volume((2.0, 2.0, 2.0), (0, 1.0, 0))],
               children=[obj("Money", children=bills),
                         obj("Sparkle", pos=(0, 0.6, 0), comps=[particles(12, 1.2, 1.5, 0.12, 0.5, 50,
                                                                         rgb("#ffe066"), rgb("#ffe066", 0.0),
                                                                         loop=True, play=True)])])


def volumes():
    vols = [obj("Exit", tag="NextLevelTrigger", pos=(0, 1.5, -5.8), comps=[box_volume((4.0, 3.0, 1.2))]),
            flat("ExitSign", (0, 0.02, -3.0), [text_mesh("EXIT", WHITE, 0.6)]),
            part("ExitMat", BOX, (0, 0.01, -3.0), (3.4, 0.02, 1.4), rgb("#ff9f1c"))]
    # The side rooms are small: crossing into one zooms in, crossing back zooms out again. The
    # volumes lie past the doorways, out of reach while a door is shut.
    for side, label in ((-1, "L"), (1, "R")):
        vols.append(obj("Zoom%s" % label, tag="ZoomTrigger", pos=(side * 11.2, 1.5, 8.5),
                        comps=[box_volume((1.0, 3.0, 3.0))]))
    return obj("Volumes", children=vols)


# ---- walker -------------------------------------------------------------------------------------

def ground_shadow(size=(2.0, 1.6)):
    """A soft blob on the ground under a character's feet (the runner's and the walker's), wider
    than deep like the character seen from above."""
    return obj("Shadow", pos=(0, 0.02, 0), comps=[
        {"type": "SpriteRenderer", "sprite": "shadow", "color": rgb("#000000", 0.5), "size": vec(*size)}])


def walker():
    skin = rgb("#ffcc99")
    shirt = rgb("#3f7cff")
    pants = rgb("#263046")
    cap = rgb("#ff3f8e")

    def leg(name, x):
        # The hip pivot swings the leg and its shoe together.
        return obj(name, pos=(x, 1.1, 0), children=[
            part("Leg", CYLINDER, (0, -0.55, 0), (0.32, 1.1, 0.32), pants),
            part("Shoe", BOX, (0, -1.02, 0.1), (0.34, 0.16, 0.6), WHITE),
        ])

    def arm(name, x):
        return obj(name, pos=(x, 2.05, 0), children=[
            part("Arm", BOX, (0, -0.5, 0), (0.25, 1.0, 0.25), shirt),
            part("Hand", SPHERE, (0, -1.05, 0), (0.3, 0.3, 0.3), skin),
        ])

    body = obj("Body", children=[
        leg("HipL", -0.3), leg("HipR", 0.3),
        part("Torso", BOX, (0, 1.6, 0), (1.0, 1.1, 0.55), shirt),
        part("Head", SPHERE, (0, 2.5, 0), (0.7, 0.75, 0.7), skin),
        part("Cap", CYLINDER, (0, 2.82, 0.05), (0.72, 0.18, 0.72), cap),
        part("Brim", BOX, (0, 2.76, 0.42), (0.5, 0.06, 0.35), cap),
        arm("ShoulderL", -0.62), arm("ShoulderR", 0.62),
    ])
    w = "@Walker/Body/"
    animator = {"type": "Animator", "blendParameter": "Blend", "strideRate": 1.6, "swingParts": [
        {"part": w + "HipL", "amplitude": 35, "phase": 0},
        {"part": w + "HipR", "amplitude": 35, "phase": 0.5},
        {"part": w + "ShoulderL", "amplitude": 25, "phase": 0.5},
        {"part": w + "ShoulderR", "amplitude": 25, "phase": 0},
    ]}
    return obj("Walker", pos=(0, 0, -1.0), comps=[
        {"type": "CharacterMovement", "movementSpeed": 6, "acceleration": 1, "_characterAnimator": "@Walker",
         "gravityValue": -9.81},
        {"type": "CharacterMover", "radius": 0.5, "height": 2.9},
        box_volume((1.0, 2.8, 1.0), (0, 1.4, 0), moving=True),
        animator,
    ], children=[body, ground_shadow()])


# ---- the room -----------------------------------------------------------------------------------

def showroom():
    walls, floor = shell()
    items, pads = [], closet_pads()
    for entry in COSMETICS:
        item, p = cosmetic(entry)
        items.append(item)
        pads.append(p)
    gates = [gate("GateLeft", -10.2, 3, -1), gate("GateRight", 10.2, 8, 1)]
    room = {"type": "RoomController",
            "items": ["@Pads/" + p["name"] for p in pads],
            "closets": ["@Pads/Closet%dPad" % box for (box, *_rest) in CLOSETS],
            "gates": ["@Gates/" + g["name"] for g in gates]}
    # The first-visit hint may point at the pads of the main hall (in reach from the entrance).
    hall = ["@Pads/" + p["name"] for p in pads if abs(p["transform"]["position"][0]) < 10]
    hint = {"type": "ShowRoomHint", "pads": hall, "arrow": "@HintArrow",
            "hintPanel": "@/Canvas/ShowRoomHint", "cheer": "@/Canvas/ShowRoomCheer",
            "celebration": "templates/effects/celebration", "arrowHeight": 1.4}
    return obj("ShowRoom", pos=(0, 0, ROOT_Z), comps=[room, hint], children=[
        floor, walls, closets(), obj("Items", children=items), obj("Pads", children=pads),
        obj("Gates", children=gates), cash_machine(), cash_pile(), volumes(),
        walker(), hint_arrow(),
    ])


def cash_resource():
    """One banknote stack of the walker's cash stream: created small, grown to unit scale and
    thrown onto the pad."""
    return obj("Cash", scale=0.2, children=[
        part("Notes", BOX, (0, 0, 0), (1.0, 0.3, 0.5), rgb("#2fbf71"), emission=0.15),
        part("Band", BOX, (0, 0, 0), (0.22, 0.32, 0.52), rgb("#ffd23a")),
        part("Mark", CYLINDER, (0.32, 0.16, 0), (0.18, 0.02, 0.18), rgb("#c8ffd8")),
    ])


def hint_arrow():
    """Bobs over the pad the first-visit hint points at (its child moves, the root is placed)."""
    return obj("HintArrow", active=False, children=[
        obj("Mark", children=[
            obj("Sign", comps=[text_mesh("\u25bc", GOLD, 1.1)]),
        ]),
    ])


def celebration_effect():
    """A paid pad's applause: confetti in the interface's colours, thrown high."""
    return obj("Celebration", children=[
        obj("Gold", comps=[particles(60, 1.6, 9, 0.24, -8, 70, rgb("#ffd23a"), rgb("#ff9f1c", 0.0), play=True)]),
        obj("Pink", comps=[particles(40, 1.4, 7, 0.2, -7, 80, rgb("#ff3f8e"), rgb("#7b5cff", 0.0), play=True)]),
        obj("Blue", comps=[particles(30, 1.2, 6, 0.18, -6, 85, rgb("#3f7cff"), rgb("#47e16b", 0.0), play=True)]),
    ], comps=[{"type": "ScoreController", "destroyAfter": 1.8}])


def unlock_effect():
    return obj("Unlock", comps=[particles(48, 1.1, 7, 0.2, -7, 75, rgb("#ffe066"), rgb("#ff3f8e", 0.0), play=True),
                                {"type": "ScoreController", "destroyAfter": 1.3}])


def write(w):
    w.write("resources/Cash", cash_resource())
    w.write("templates/effects/unlock", unlock_effect())
    w.write("templates/effects/celebration", celebration_effect())
