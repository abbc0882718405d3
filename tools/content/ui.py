"""Builders for the interface tree (canvas units: 1080 x 1920, origin bottom-left)."""

from common import obj, rgb

CENTER = ((0.5, 0.5), (0.5, 0.5))
STRETCH = ((0, 0), (1, 1))
TOP = ((0.5, 1), (0.5, 1))
BOTTOM = ((0.5, 0), (0.5, 0))
TOP_LEFT = ((0, 1), (0, 1))
TOP_RIGHT = ((1, 1), (1, 1))
TOP_STRETCH = ((0, 1), (1, 1))
BOTTOM_STRETCH = ((0, 0), (1, 0))

# The interface's one palette; every panel takes its colours from here.
WHITE = rgb("#ffffff")
INK = rgb("#1b1b1b")
SHADE = rgb("#000000", 0.55)
ORANGE = rgb("#ff9f1c")
BLUE = rgb("#3f7cff")
GREEN = rgb("#19a974")
PINK = rgb("#ff3f8e")
PURPLE = rgb("#7b5cff")
GREY = rgb("#9a9aa6")
GOLD = rgb("#ffc928")
RED = rgb("#ff4d5e")
LIME = rgb("#47e16b")

ALIGN = {"left": 0, "center": 1, "right": 2}
FILL = {"none": 0, "horizontal": 1, "vertical": 2, "radial": 3}


def rect(anchors=CENTER, pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5)):
    return {"type": "UiRect", "anchorMin": list(anchors[0]), "anchorMax": list(anchors[1]),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def node(name, anchors=CENTER, pos=(0, 0), size=(100, 100), comps=None, children=None, active=True,
         pivot=(0.5, 0.5), scale=None):
    return obj(name, comps=[rect(anchors, pos, size, pivot)] + (comps or []), children=children,
               active=active, scale=scale)


def image(sprite="rounded", color=None, fill=None, amount=1.0, raycast=False):
    c = {"type": "Image", "sprite": sprite, "color": color or rgb("#ffffff")}
    if fill:
        c["fillMethod"] = FILL[fill]
        c["fillAmount"] = amount
    if raycast:
        c["raycastTarget"] = True
    return c


def text(t, size=60, color=None, align="center", bold=True, outline=True):
    return {"type": "Text", "text": t, "fontSize": size, "color": color or rgb("#ffffff"),
            "alignment": ALIGN[align], "bold": bold, "outline": outline}


def call(target, method, *argument):
    c = {"target": target, "method": method}
    if argument:
        c["argument"] = argument[0]
    return c


def button(*calls, interactable=True):
    """A button whose click calls the named methods, each (target path, method name) or
    (target path, method name, argument)."""
    return {"type": "Button", "interactable": interactable, "onClickCalls": [call(*c) for c in calls]}


def label(name, t, anchors=CENTER, pos=(0, 0), size=(600, 100), font=60, color=None, align="center",
          bold=True, active=True):
    return node(name, anchors, pos, size, [text(t, font, color, align, bold)], active=active)


def panel(name, anchors=CENTER, pos=(0, 0), size=(600, 400), sprite="rounded", color=None, children=None,
          active=True, extra=None, raycast=False):
    return node(name, anchors, pos, size, [image(sprite, color, raycast=raycast)] + (extra or []),
                children=children, active=active)


def push_button(name, caption, calls, anchors=CENTER, pos=(0, 0), size=(420, 150), color=None, font=56,
                sprite="rounded", children=None, active=True, wiggle=True):
    comps = [image(sprite, color or GREEN), button(*calls)]
    if wiggle:
        comps.append({"type": "WiggleButtons"})
    kids = [label("Caption", caption, STRETCH, (0, 0), (0, 0), font)] if caption else []
    return node(name, anchors, pos, size, comps, children=kids + (children or []), active=active)


def coin_counter(name, anchors, pos, text_ref_name="Amount", active=True, size=(330, 110)):
    icon = min(80, size[1] - 30)
    return node(name, anchors, pos, size, [image("rounded", rgb("#000000", 0.35))], active=active, children=[
        node("Coin", ((0, 0.5), (0, 0.5)), (20 + icon / 2, 0), (icon, icon), [image("coin", GOLD)]),
        label(text_ref_name, "0", ((0, 0), (1, 1)), (40, 0), (-100, 0), 60, align="center"),
    ])
