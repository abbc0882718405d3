"""Small builders for the game's JSON content (objects, components, colours).

The content under assets/ is written by tools/make_content.py from these builders; the JSON files
are committed, so the game never runs Python. Positions are world units: x right, y up, z forward
along the track.
"""

import json
import os

# Primitive meshes of the renderer (stage::Primitive).
BOX, SPHERE, CYLINDER, PLANE, QUAD = 0, 1, 2, 3, 4


def rgb(hex_text, alpha=1.0):
    h = hex_text.lstrip("#")
    return [round(int(h[i:i + 2], 16) / 255.0, 4) for i in (0, 2, 4)] + [alpha]


def vec(*v):
    return [round(float(x), 4) for x in v]


def _place(o, pos, euler, scale):
    t = {}
    if pos is not None:
        t["position"] = vec(*pos)
    if euler is not None:
        t["euler"] = vec(*euler)
    if scale is not None:
        t["scale"] = vec(*scale) if isinstance(scale, (list, tuple)) else vec(scale, scale, scale)
    if t:
        o["transform"] = t
    return o


def obj(name, tag=None, pos=None, euler=None, scale=None, comps=None, children=None, active=True):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    _place(o, pos, euler, scale)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def use(template, name=None, pos=None, euler=None, scale=None, components=None, overrides=None, tag=None,
        active=True):
    """An instance of another template, with optional overrides."""
    o = {"template": template}
    if name:
        o["name"] = name
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    _place(o, pos, euler, scale)
    if components:
        o["components"] = components
    if overrides:
        o["overrides"] = overrides
    return o


def material(name, color, emission=0.0):
    return {"name": name, "color": color, "emission": emission}


def mesh(prim, color, emission=0.0, name="m"):
    return {"type": "MeshRenderer", "mesh": prim, "material": material(name, color, emission)}


def part(name, prim, pos, scale, color, euler=None, emission=0.0, tag=None, active=True, children=None, comps=None):
    """A visible primitive child; `scale` is its full size in world units (the cylinder mesh is two
    units tall, so its height is halved here)."""
    if prim == CYLINDER and isinstance(scale, (list, tuple)):
        scale = (scale[0], scale[1] / 2.0, scale[2])
    c = [mesh(prim, color, emission, name)] + (comps or [])
    return obj(name, tag=tag, pos=pos, euler=euler, scale=scale, comps=c, active=active, children=children)


def box_volume(size, center=(0, 0, 0), trigger=True, moving=False, enabled=True):
    v = {"type": "BoxVolume", "size": vec(*size), "center": vec(*center), "isTrigger": trigger}
    if moving:
        v["moving"] = True
    if not enabled:
        v["enabled"] = False
    return v


def text_mesh(text, color, size=1.0, bold=True):
    return {"type": "TextMesh", "text": text, "color": color, "fontSize": size, "alignment": 1, "bold": bold}


def particles(count=20, life=0.8, speed=4, size=0.15, gravity=-6, spread=60, start=None, end=None, loop=False,
              play=False):
    return {"type": "ParticleSystem", "burstCount": count, "lifetime": life, "speed": speed, "size": size,
            "gravity": gravity, "spreadDegrees": spread, "startColor": start or rgb("#ffffff"),
            "endColor": end or rgb("#ffffff", 0.0), "loop": loop, "playOnAwake": play}


class Writer:
    """Writes JSON files under assets/ and remembers what it wrote."""

    def __init__(self, root):
        self.root = root
        self.written = []
        self.changed = []

    def write(self, rel, data):
        path = os.path.join(self.root, rel + ".json")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        text = json.dumps(data, indent=1, ensure_ascii=False) + "\n"
        # A file that would not change is left alone, so a game watching assets/ hears only of
        # the files that did.
        try:
            with open(path, encoding="utf-8") as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            self.changed.append(rel)
        self.written.append(rel)
