"""The shoe catalogue and the shoe model templates (every model in variants 0 to 3)."""

from common import BOX, CYLINDER, SPHERE, obj, part, rgb, text_mesh

# id, name, price, upper colour, accent colour, sole colour, bling
MODELS = [
    (0, "Canvas Classic", 0, "#f2f2f2", "#3b6fd8", "#ffffff", False),
    (1, "Street Dash", 30, "#2d2d35", "#ff8a00", "#f0f0f0", False),
    (2, "Court Low", 70, "#ffffff", "#1fa05a", "#e9e3d4", False),
    (3, "Trail Scout", 120, "#7a5a3a", "#d9c27a", "#3a3a3a", False),
    (4, "Cloud Runner", 190, "#8fd3ff", "#ffffff", "#ffffff", False),
    (5, "Hoop High", 280, "#c0162d", "#111111", "#ffffff", False),
    (6, "Retro Wave", 400, "#6b3fd1", "#28e0c8", "#fafafa", False),
    (7, "Volt Sprint", 560, "#d7ff2a", "#1a1a1a", "#1a1a1a", False),
    (8, "Desert Boost", 780, "#d8c3a0", "#b08d62", "#f4efe6", False),
    (9, "Midnight Royale", 1100, "#15161d", "#c9a227", "#c9a227", True),
    (10, "Galaxy Knit", 1600, "#1c2a6b", "#ff5cc8", "#ffffff", True),
    (11, "Golden Grail", 2400, "#e2b53a", "#ffffff", "#fff3c4", True),
]

# Variant colours of the pools: 1 pink, 2 red, 3 yellow (the shape value is the variant).
VARIANT_UPPER = {1: "#ff8fc8", 2: "#e8333c", 3: "#ffd23a"}

# Variant 4 is the rare look, only won through the collection's rare offer: an icy glowing
# upper with gold trim, on the models that have such an offer.
RARE = 4
RARE_MODELS = [3, 7, 11]
RARE_UPPER, RARE_ACCENT = "#9ff3ff", "#ffc928"


def shoe_template_name(model_id, variant):
    return "templates/shoes/shoe_%02d_%d" % (model_id, variant)


OUTSOLE = "#2b2b30"
LACE = "#ffffff"
HOLE = "#1e1e22"


def shoe(model, variant):
    """A low sneaker about 0.66 x 0.7 x 1.6 units, toe towards +z: a two-tone sole with a rounded
    toe, the upper with its toe box, a dark ankle opening in a padded collar, a tongue, three
    laces, side stripes and a heel tab. The variant recolours the upper; the rare one glows."""
    mid, name, _price, upper, accent, sole, bling = model
    rare = variant == RARE
    up = rgb(RARE_UPPER if rare else VARIANT_UPPER.get(variant, upper))
    acc = rgb(RARE_ACCENT if rare else accent)
    so = rgb(sole)
    shine = 0.5 if rare else 0.35 if bling else 0.0
    laces = [part("Lace%d" % i, BOX, (0, 0.55 - 0.035 * i, 0.04 + 0.13 * i), (0.36, 0.04, 0.06), rgb(LACE),
                  euler=(-14, 0, 0)) for i in range(3)]
    body = obj("Body", children=[
        part("Outsole", BOX, (0, 0.025, 0), (0.64, 0.05, 1.54), rgb(OUTSOLE)),
        part("Sole", BOX, (0, 0.1, -0.06), (0.66, 0.12, 1.4), so),
        part("SoleToe", SPHERE, (0, 0.1, 0.6), (0.66, 0.2, 0.42), so),
        part("Upper", BOX, (0, 0.33, -0.22), (0.56, 0.34, 0.96), up, emission=shine),
        part("Toe", SPHERE, (0, 0.27, 0.36), (0.56, 0.36, 0.86), up, emission=shine),
        part("ToeCap", SPHERE, (0, 0.2, 0.6), (0.5, 0.16, 0.34), so),
        part("Collar", CYLINDER, (0, 0.5, -0.42), (0.54, 0.12, 0.5), up, emission=shine),
        part("Opening", CYLINDER, (0, 0.565, -0.42), (0.4, 0.02, 0.36), rgb(HOLE)),
        part("Tongue", BOX, (0, 0.58, -0.1), (0.3, 0.08, 0.34), acc, euler=(-25, 0, 0)),
        obj("Laces", children=laces),
        part("Stripe", BOX, (0.285, 0.3, -0.05), (0.02, 0.11, 0.82), acc, euler=(-12, 0, 0)),
        part("StripeL", BOX, (-0.285, 0.3, -0.05), (0.02, 0.11, 0.82), acc, euler=(-12, 0, 0)),
        part("Heel", BOX, (0, 0.38, -0.71), (0.3, 0.36, 0.06), acc),
        part("HeelTab", BOX, (0, 0.6, -0.68), (0.14, 0.14, 0.05), acc),
    ])
    # Second child: the sparkle ring shown while carried, hidden on the display stand. It lies
    # just under the outsole: sharing the outsole's bottom face, the two flickered in stripes.
    glow = part("Glow", CYLINDER, (0, -0.03, 0), (1.5, 0.02, 1.9), rgb("#ffffff", 0.35), emission=1.0)
    # The spoils are drawn big and in strong colours: they have to read on a shoe that fills a
    # few dozen pixels of the runner's box.
    looks = [
        part("MudSpot1", SPHERE, (0.2, 0.36, 0.32), (0.3, 0.2, 0.34), rgb("#5b3a1e"), tag="Mud", active=False),
        part("MudSpot2", SPHERE, (-0.18, 0.44, -0.3), (0.32, 0.2, 0.36), rgb("#4a2f17"), tag="Mud", active=False),
        part("MudSpot3", SPHERE, (-0.08, 0.42, 0.14), (0.22, 0.16, 0.22), rgb("#5b3a1e"), tag="Mud", active=False),
        part("MudSole", BOX, (0, 0.1, 0.05), (0.7, 0.14, 1.3), rgb("#6b4423"), tag="Mud", active=False),
        part("Smell", SPHERE, (0, 0.95, -0.05), (0.56, 0.34, 0.56), rgb("#7bd64a", 0.6), tag="Trush",
             active=False, emission=0.4),
        part("SmellPuff", SPHERE, (0.22, 1.22, 0.2), (0.32, 0.22, 0.32), rgb("#9be05f", 0.55), tag="Trush",
             active=False, emission=0.4),
        part("SmellFly", SPHERE, (-0.28, 1.25, 0.1), (0.1, 0.1, 0.1), rgb("#1e1e1e"), tag="Trush", active=False),
        part("ZipTag", BOX, (0.34, 0.42, -0.5), (0.06, 0.24, 0.16), rgb("#ff6a13"), tag="OffWhite", active=False,
             emission=0.3),
        part("TieBand", BOX, (0, 0.575, 0.14), (0.38, 0.05, 0.1), rgb("#ff3b1f"), tag="OffWhite", active=False,
             euler=(-14, 0, 0), emission=0.3),
        obj("Quote", tag="OffWhite", pos=(0.3, 0.36, 0.1), euler=(0, -90, 0), active=False,
            comps=[text_mesh('"SHOE"', rgb("#111111"), 0.16)]),
    ]
    return obj("Shoe_%02d_%d" % (mid, variant),
               comps=[{"type": "WatchInfo", "id": mid, "isBling": 1 if bling else 0, "shapeValue": variant}],
               children=[body, glow] + looks)


def catalogue_entries(anchor_refs):
    """The runner's catalogue; `anchor_refs` gives the four variant anchors of every entry."""
    out = []
    for (mid, name, price, _u, _a, _s, bling) in MODELS:
        out.append({"shoesName": name, "id": mid, "isBling": bling, "shapeValue": 0,
                    "shapeObjectList": anchor_refs, "value": price, "hasGold": bling})
    return out


def all_shoe_templates():
    return [shoe_template_name(m[0], v) for m in MODELS for v in range(4)]


def rare_shoe_templates():
    return [shoe_template_name(mid, RARE) for mid in RARE_MODELS]


def model_name(model_id):
    return MODELS[model_id][1]


def write(w):
    for m in MODELS:
        for v in range(4):
            w.write(shoe_template_name(m[0], v), shoe(m, v))
    for mid in RARE_MODELS:
        w.write(shoe_template_name(mid, RARE), shoe(MODELS[mid], RARE))
