"""The collection wall: one shelf per shoe model in a column, scrolled by dragging.

The camera's collection anchor looks along +z from 9 units in front of the wall's root and 1.6
above it (the interface's title bar covers the top of the view), so the first view covers the wall from about y = 7 down to y = -6.2 and 8 units
across: six shelves. The column runs further down; the scroll node may go down far enough for
the last shelf to reach the bottom of the view.

Each slot turns its shoe side-on to the camera (euler Y 90). A question marker keeps the world
rotation it is made with, so its sign faces the camera as built, and its bob along the slot's
local z sways it sideways. References are written from the collection's root
("@Shelf03/Slot4"); scene.absolute() makes them absolute.
"""

from common import BOX, CYLINDER, obj, part, rgb, text_mesh
import shoes
from ui import CENTER, STRETCH, button, image, label, node, rect

TOP_SHELF_Y = 4.6
ROW = 2.2
WALL_Z = 4.0
SHELF_Z = 3.4
VIEW_BOTTOM = -6.2  # lowest wall height in view while the scroll node is at its origin

RARE_ADID = {mid: 18 + i for i, mid in enumerate(shoes.RARE_MODELS)}
FAKE_SHELVES = 2

SHELF_COLOURS = ["#ffffff", "#ffe3f0", "#e3f0ff", "#fff3d6"]


def slot_positions(rare):
    if rare:
        return [(-2.8 + 1.4 * s, 0.06, 0) for s in range(4)] + [(2.8, 0.36, 0)]
    return [(-2.55 + 1.7 * s, 0.06, 0) for s in range(4)]


def shelf(name, row, model_id, fake=False):
    rare = not fake and model_id in RARE_ADID
    here = "@" + name + "/"
    slots = [obj("Slot%d" % s, pos=p, euler=(0, 90, 0), scale=0.8) for s, p in enumerate(slot_positions(rare))]
    board_col = rgb(SHELF_COLOURS[row % len(SHELF_COLOURS)])
    title = "COMING SOON" if fake else shoes.model_name(model_id).upper()
    kids = slots + [
        part("Board", BOX, (0, 0, 0), (7.6, 0.12, 1.0), board_col),
        part("Lip", BOX, (0, -0.05, -0.5), (7.6, 0.22, 0.06), rgb("#ff3f8e")),
        part("Plate", BOX, (0, -0.42, -0.52), (3.6, 0.36, 0.04), rgb("#2b2140")),
        obj("Name", pos=(0, -0.42, -0.56), comps=[text_mesh(title, rgb("#ffffff"), 0.26)]),
        obj("Ribbon", pos=(-2.3, 1.0, -0.3), active=False, children=[
            part("Band", BOX, (0, 0, 0), (2.6, 0.46, 0.05), rgb("#ffc928"), emission=0.3),
            obj("Text", pos=(0, -0.01, -0.04), comps=[text_mesh("\u2605 COMPLETE \u2605", rgb("#1b1b1b"), 0.26)]),
        ]),
    ]
    if rare:
        kids.append(part("Pedestal", CYLINDER, (2.8, 0.18, 0), (1.3, 0.24, 0.9), rgb("#ffc928"), emission=0.25))
        # Under the rare slot, beside the shelf's name plate: the slot's marker bobs above it.
        kids.append(obj("RareOffer", pos=(2.8, -0.42, -0.6), scale=0.01,
                        comps=[{"type": "Canvas", "renderMode": 1}, rect(CENTER, (0, 0), (170, 64))],
                        children=[node("Button", STRETCH, (0, 0), (0, 0),
                                       [image("rounded", rgb("#19a974")), button((here[:-1], "RareShoesAds"))],
                                       children=[label("Caption", "\u25b6 RARE", STRETCH, (0, 0), (0, 0), 36)])]))
    sc = {"type": "ShelfController", "isFake": fake, "ADID": RARE_ADID.get(model_id, 0) if rare else 0,
          "shelfId": model_id, "positionsOfShoes": [here + "Slot%d" % s for s in range(len(slots))],
          "quest": "templates/meta/question", "currentCanvs": here + "RareOffer" if rare else None,
          "rarePart": "templates/effects/rare", "ribon": here + "Ribbon"}
    return obj(name, pos=(0, TOP_SHELF_Y - ROW * row, SHELF_Z), comps=[sc], children=kids)


def shelves():
    out = [shelf("Shelf%02d" % m[0], i, m[0]) for i, m in enumerate(shoes.MODELS)]
    n = len(out)
    out += [shelf("ShelfSoon%d" % k, n + k, len(shoes.MODELS) + k, fake=True) for k in range(FAKE_SHELVES)]
    return out


def collection_room():
    rows = shelves()
    lowest = TOP_SHELF_Y - ROW * (len(rows) - 1) - 0.8  # the last shelf's name plate
    min_y = round(min(0.0, lowest - VIEW_BOTTOM), 2)
    wall_top, wall_bottom = 9.5, lowest - 3.0
    follow = obj("Follow", comps=[{"type": "CollectionFollowObj", "minY": min_y, "maxY": 0, "platformWidth": 12,
                                   "screenToWorldRatio": 2, "sensitivity": 1.5}])
    controller = {"type": "CollectionController",
                  "shelfShoes": shoes.all_shoe_templates() + shoes.rare_shoe_templates(),
                  "rareItems": ["@Shelf%02d" % mid for mid in shoes.RARE_MODELS]}
    return obj("Collection", pos=(0, 0, -200), active=False, comps=[controller], children=[
        follow,
        part("Wall", BOX, (0, (wall_top + wall_bottom) / 2, WALL_Z), (12, wall_top - wall_bottom, 0.3),
             rgb("#f0e6da")),
        part("Stripe", BOX, (0, (wall_top + wall_bottom) / 2, WALL_Z - 0.16), (7.9, wall_top - wall_bottom, 0.02),
             rgb("#e4d4c2")),
    ] + rows)


def question():
    """The marker of a variant not collected yet; its shelf's slot bobs it."""
    return obj("Question", children=[
        obj("Mark", pos=(0, 0.45, 0), children=[
            part("Disc", CYLINDER, (0, 0, 0.05), (0.8, 0.04, 0.8), rgb("#2b2140", 0.85), euler=(90, 0, 0)),
            obj("Sign", pos=(0, -0.02, -0.01), comps=[text_mesh("?", rgb("#ffc928"), 0.6)]),
        ]),
    ])


def write(w):
    w.write("templates/meta/question", question())
