"""The closets with their display slots, shared by the storage area at the finish and the
showroom, so that a slot index means the same place in both."""

from common import BOX, obj, part, rgb, text_mesh
import shoes

CLOSETS = 3
SLOTS = 6

def slot(index):
    col, row = index % 3, index // 3
    x = (col - 1) * 1.9
    y = 0.7 + (1 - row) * 1.5
    return obj("Slot%d" % index, pos=(x, y, 0), comps=[{"type": "WatchBoxPosController",
                                                          "watchesList": shoes.all_shoe_templates()}],
               children=[
                   obj("Anchors", children=[
                       obj("Anchor", pos=(0, 0, 0), euler=(0, -90, 0), scale=(0.8, 0.8, 0.8),
                           comps=[{"type": "WatchInfo", "id": 0, "isBling": 0, "shapeValue": 0}]),
                   ]),
                   part("Shelf", BOX, (0, -0.05, 0), (1.8, 0.08, 1.2), rgb("#ffffff")),
               ])


CLOSET_WOOD = ["#b07a4f", "#6f8fb5", "#9c6fb5"]


def closet_frame(index, name, comps=None, active=True, back_name="Back", extra=None, pos=None):
    """A closet with its six display slots."""
    wood = rgb(CLOSET_WOOD[index % 3])
    slots = [slot(s) for s in range(SLOTS)]
    return obj(name, pos=pos, active=active, comps=comps, children=slots + [
        part(back_name, BOX, (0, 1.45, 0.7), (6.0, 3.4, 0.12), wood),
        part("Top", BOX, (0, 3.15, 0), (6.0, 0.12, 1.5), wood),
        part("Base", BOX, (0, -0.15, 0), (6.0, 0.3, 1.5), wood),
        part("SideL", BOX, (-3.0, 1.45, 0), (0.12, 3.4, 1.5), wood),
        part("SideR", BOX, (3.0, 1.45, 0), (0.12, 3.4, 1.5), wood),
        obj("Name", pos=(0, 3.6, -0.3), comps=[text_mesh("CLOSET %d" % (index + 1), rgb("#ffffff"), 0.5)]),
    ] + (extra or []))


def closet(index):
    return closet_frame(index, "Closet%d" % index, active=index == 0,
                        comps=[{"type": "ClosetController",
                                "positionsTransformList": ["@Closets/Closet%d/Slot%d" % (index, s)
                                                           for s in range(SLOTS)]}])
