"""The interface of the finish: the finish panel with its offers, the full-box offer, the spin wheel,
the money pieces, the closet value gauge, the unlock panel, the settings cog and the confetti; plus
the advertisement manager and the review prompt objects.

References are written from the canvas root ("@FinishPanel/Keep"); scene.absolute() makes them
absolute. Layout is in canvas units (1080 x 1920, portrait); the shoe on its turning stand sits in
the middle of the screen, so the finish panel keeps to the top and the bottom.
"""

import math

from common import obj, rgb
from ui import (BLUE, BOTTOM, CENTER, GOLD, GREEN, GREY, INK, LIME, ORANGE, PINK, PURPLE, RED, SHADE, STRETCH, TOP,
                TOP_RIGHT, WHITE, button, image, label, node, panel, push_button, text)

CANVAS = "@"

PIECES = 8
# Sector k of the wheel is centred on 360 - 45k degrees; the needle turns towards smaller angles.
WHEEL_VALUES = [2, 3, 4, 5, 2, 3, 4, 5]
WHEEL_RADIUS = 262

# Ownership share per shoe id (cheap models are common, the grails rare).
OWNERSHIP = [62, 48, 40, 33, 27, 21, 16, 12, 9, 6, 4, 2.5]

# The closet value gauge: four bands of 200 units from -400 to 400.
GAUGE = {"hobo": (500, -200), "poor": (2500, 0), "decent": (10000, 200), "rich": (50000, 400)}
GAUGE_START = -400


# The banner advertisement takes this much of the top (or the bottom) of the screen.
BANNER_HEIGHT = 150


def banner_shift():
    """Panels that stretch over the screen give up the banner's strip; their own backgrounds
    still reach the edge."""
    return {"type": "BannerShift", "bannerHeight": BANNER_HEIGHT}


def blocker(color=SHADE):
    """A full-screen backdrop that also takes the presses meant for what lies beneath."""
    return [image("rect", color, raycast=True), button()]


def coin_icon(x, size=70):
    return node("CoinIcon", ((0, 0.5), (0, 0.5)), (x, 0), (size, size), [image("coin", GOLD)])


# ---- the finish panel -----------------------------------------------------------------------------

def full_box_offer():
    card = panel("Card", CENTER, (0, -120), (920, 980), "rounded", WHITE, children=[
        label("Title", "CLOSET FULL!", TOP, (0, -95), (800, 120), 88, color=INK),
        label("Info", "no free slot for these shoes", TOP, (0, -195), (820, 80), 48, color=rgb("#555555"),
              bold=False),
        # The caption keeps to the left of the price chip.
        push_button("BuyBigBox", "", [(CANVAS, "OnClickBuyExtendedBox")], CENTER, (0, 170), (660, 160),
                    PURPLE, 56, children=[
                        label("Caption", "BIGGER BOX", STRETCH, (-75, 0), (-150, 0), 56),
                        node("Price", ((1, 0.5), (1, 0.5)), (-80, 0), (130, 64), [image("rounded", SHADE)],
                             children=[coin_icon(10, 46),
                                       label("Amount", "5K", STRETCH, (18, 0), (-40, 0), 42)])]),
        push_button("NewCloset", "\u25b6 NEW CLOSET", [(CANVAS, "OnClickByClosetByAds")], CENTER, (0, -10),
                    (660, 160), GREEN, 56, active=False),
        push_button("Sell", "SELL", [(CANVAS, "UnlockNewBoxButton")], CENTER, (-170, -220), (340, 160), ORANGE, 60),
        push_button("Skip", "SKIP", [(CANVAS, "OnClickSkipExtendedBox")], CENTER, (300, -220), (220, 140),
                    GREY, 46, wiggle=False),
    ])
    return node("FullBox", STRETCH, (0, 0), (0, 0), blocker(), children=[card], active=False)


def finish_panel():
    star = lambda name, x: node(name, ((0.5, 0.5), (0.5, 0.5)), (x, 0), (90, 90), [image("star", GOLD)])
    return node("FinishPanel", STRETCH, (0, 0), (0, 0), [banner_shift()], active=False, children=[
        # The notices sit between the shoe on its stand (mid-screen) and the buttons.
        panel("NewShoe", BOTTOM, (0, 760), (660, 140), "rounded", PINK, active=False, children=[
            label("Caption", "NEW SHOE!", STRETCH, (0, 0), (0, 0), 80),
            star("StarL", -270), star("StarR", 270),
        ]),
        panel("OwnPercent", BOTTOM, (0, 570), (800, 170), "rounded", SHADE, active=False, children=[
            label("Info", "1% OF PEOPLE\nHAVE THESE SHOES", STRETCH, (0, 0), (0, 0), 50),
        ]),
        panel("YouHaveIt", BOTTOM, (0, 620), (860, 150), "rounded", SHADE, active=False, children=[
            label("Caption", "YOU ALREADY HAVE\nTHIS PAIR", STRETCH, (0, 0), (0, 0), 52),
        ]),
        # The price the run reached, under the run's header.
        node("Price", TOP, (0, -340), (560, 130), [image("rounded", SHADE)], children=[
            label("Caption", "PRICE", ((0, 0.5), (0, 0.5)), (120, 0), (200, 80), 46, bold=False),
            label("Amount", "$0", STRETCH, (90, 0), (-200, 0), 84, color=GOLD),
        ]),
        # SELL says the coins it pays (and how far the spin can take them), KEEP what it adds.
        push_button("Sell", "", [(CANVAS, "OnClickSellWatchButton")], BOTTOM, (-250, 300), (440, 200), ORANGE,
                    68, children=[
                        label("Caption", "SELL", TOP, (0, -55), (400, 80), 68),
                        node("Pays", BOTTOM, (0, 50), (400, 70), [], children=[
                            coin_icon(90, 56), label("Amount", "+0", STRETCH, (30, 0), (-120, 0), 54)]),
                        panel("Bonus", TOP_RIGHT, (-40, 10), (220, 70), "rounded", PINK, active=False,
                              children=[label("Text", "UP TO X5", STRETCH, (0, 0), (0, 0), 36)]),
                    ]),
        push_button("Keep", "", [(CANVAS, "OnClickKeepWatchButton")], BOTTOM, (250, 300), (440, 200), BLUE, 68,
                    children=[
                        label("Caption", "KEEP", TOP, (0, -55), (400, 80), 68),
                        label("Adds", "+$0 closet", BOTTOM, (0, 50), (400, 70), 44, bold=False),
                    ]),
        panel("Explain", BOTTOM, (0, 145), (860, 76), "rounded", SHADE, children=[
            label("Text", "coins now, or the pair in your closet", STRETCH, (0, 0), (0, 0), 40, bold=False)]),
        push_button("Fix", "\u25b6 FIX & KEEP", [(CANVAS, "FixAndKeepShoes")], BOTTOM, (250, 300), (440, 200),
                    GREEN, 54, active=False),
        push_button("GrayFix", "FIX & KEEP", [], BOTTOM, (250, 300), (440, 200), GREY, 54, sprite="rounded_grey",
                    active=False, wiggle=False),
        full_box_offer(),
    ])


# ---- the spin wheel -------------------------------------------------------------------------------

def wheel():
    colours = [RED, ORANGE, GREEN, BLUE]
    sectors = []
    for k in range(8):
        a = math.radians(45 * k)  # clockwise from the top
        x, y = WHEEL_RADIUS * math.sin(a), WHEEL_RADIUS * math.cos(a)
        sectors.append(node("Sector%d" % k, CENTER, (round(x, 1), round(y, 1)), (180, 180),
                            [image("circle", colours[k % 4])], children=[
                                label("Value", "X%d" % WHEEL_VALUES[k], STRETCH, (0, 0), (0, 0), 62)]))
    needle = node("Needle", CENTER, (0, 0), (20, 20), [], children=[
        node("Arrow", CENTER, (0, 135), (110, 270), [image("arrow", rgb("#ffffff"))]),
    ])
    return node("Wheel", CENTER, (0, -100), (760, 760), [image("circle", rgb("#2b2140"))], children=[
        node("Rim", STRETCH, (0, 0), (0, 0), [image("ring", GOLD)]),
    ] + sectors + [
        needle,
        node("Hub", CENTER, (0, 0), (120, 120), [image("circle", GOLD)]),
    ])


def spin_panel():
    # Top to bottom, with the banner's strip taken: the in-run panel's level header stays in
    # view above this panel, so the title starts below it; then the sale, the wheel, the
    # result, claim and decline, each clear of the next.
    return node("SpinPanel", STRETCH, (0, 0), (0, 0), [banner_shift()], active=False, children=[
        node("Backdrop", STRETCH, (0, 0), (0, 0), blocker(rgb("#000000", 0.7))),
        label("Title", "BONUS SPIN", TOP, (0, -320), (900, 110), 90, color=GOLD),
        node("Trade", TOP, (0, -440), (640, 100), [image("rounded", SHADE)], children=[
            label("Caption", "SALE", ((0, 0.5), (0, 0.5)), (110, 0), (180, 80), 46, bold=False),
            label("Amount", "0", STRETCH, (70, 0), (-140, 0), 68),
        ]),
        wheel(),
        node("After", CENTER, (0, -535), (640, 100), [image("rounded", GREEN)], active=False,
             children=[label("Amount", "0", STRETCH, (0, 0), (0, 0), 72)]),
        # What the needle points at now, and the coins a claim would pay for it.
        push_button("Claim", "", [(CANVAS, "OnClickClaimButton")], BOTTOM, (0, 300), (640, 170), GREEN, 68,
                    children=[
                        label("Caption", "\u25b6 CLAIM X2", TOP, (0, -50), (600, 80), 64),
                        node("Pays", BOTTOM, (0, 42), (600, 64), [], children=[
                            coin_icon(170, 50), label("Amount", "+0", STRETCH, (30, 0), (-120, 0), 50)]),
                    ]),
        push_button("NoThanks", "no thanks", [(CANVAS, "OnClickNoThanks")], BOTTOM, (0, 150), (420, 130),
                    rgb("#000000", 0.0), 48, active=False, wiggle=False),
    ])


def wheel_component():
    base = "@SpinPanel/"
    return {"type": "SpineTradeValueMultiply",
            "tradeMoneyValue": base + "Trade/Amount",
            "speedOfSpin": 1.6,
            "arrowParentTransform": base + "Wheel/Needle",
            "valueTMPROList": [base + "Wheel/Sector%d/Value" % k for k in range(8)],
            "valueList": WHEEL_VALUES,
            "timeToShowNoThanksButton": 2.5,
            "noThanksButton": base + "NoThanks",
            "afterMultiPlayMoney": base + "After",
            "tradeMoneyAfterMultiplyValue": base + "After/Amount",
            "claimCaption": base + "Claim/Caption",
            "claimCoins": base + "Claim/Pays/Amount"}


# ---- money, value gauge, confetti, unlock panel ---------------------------------------------------

def money_pieces():
    return node("MoneyPieces", CENTER, (0, 0), (10, 10), [], active=False, children=[
        node("Piece%d" % i, CENTER, (0, 0), (110, 110), [image("coin", GOLD)], active=False) for i in range(PIECES)])


def value_gauge():
    bands = [("Hobo", "HOBO", RED), ("Poor", "POOR", ORANGE),
             ("Decent", "DECENT", rgb("#ffd23a")), ("Rich", "RICH", LIME)]
    strips = [node(name, CENTER, (-300 + 200 * i, 0), (196, 56), [image("rounded", colour)], children=[
        label("Name", caption, STRETCH, (0, 0), (0, 0), 34)]) for i, (name, caption, colour) in enumerate(bands)]
    return node("WatchValues", TOP, (0, -405), (940, 300), [image("rounded", SHADE)], active=False, children=[
        label("Title", "ALL YOUR KEPT PAIRS ARE WORTH", TOP, (0, -50), (880, 70), 44, bold=False),
        label("Value", "$0", TOP, (-130, -130), (500, 100), 84, color=GOLD),
        label("Added", "+$0 this pair", TOP, (250, -130), (380, 80), 44, color=LIME),
        node("Gauge", BOTTOM, (0, 100), (800, 56), [], children=strips + [
            node("Arrow", CENTER, (GAUGE_START, -62), (56, 56), [image("arrow", WHITE)]),
        ]),
    ])


def gauge_component():
    c = {"type": "WatchValueController", "maxValue": GAUGE["rich"][0], "arrow_Start_X": GAUGE_START,
         "arrow_End_X": GAUGE["rich"][1], "arrow": "@WatchValues/Gauge/Arrow"}
    for band, (bound, x) in GAUGE.items():
        c[band + "MaxValue"] = bound
        c["arrow_%s_x" % band] = x
    return c


def confetti():
    # Above the unlock card and down its sides, never over its title or the shoe.
    colours = [PINK, GOLD, BLUE, GREEN, PURPLE]
    bits = []
    for i in range(18):
        if i < 8:
            x, y = (i * 263) % 900 - 450, 600 + (i * 71) % 200
        else:
            side = -1 if i % 2 else 1
            x, y = side * (485 + (i * 17) % 30), 420 - (i - 8) * 95
        size = 40 + (i % 3) * 10
        bits.append(node("Bit%d" % i, CENTER, (x, y), (size, size),
                         [image("star" if i % 2 else "circle", colours[i % len(colours)])]))
    return node("Confetti", STRETCH, (0, 0), (0, 0), [], active=False, children=bits)


# A sneaker seen from the side, toe to the right, in pieces (name, sprite, centre, size, colour)
# inside a 480 x 480 square: the unlock card draws it, and a dark copy over it hides the part
# still locked.
SHOE_ART = [
    ("Outsole", "rounded", (10, -168), (460, 30), rgb("#2b2b33")),
    ("Midsole", "rounded", (10, -138), (460, 44), rgb("#f4f4f4")),
    ("Heel", "rounded", (-120, -70), (220, 110), rgb("#ffffff")),
    ("Quarter", "rounded", (-105, -10), (170, 80), rgb("#ffffff")),
    ("Vamp", "rounded", (70, -85), (290, 80), rgb("#ffffff")),
    ("Toe", "circle", (180, -95), (130, 70), rgb("#ffffff")),
    ("Collar", "rounded", (-135, 35), (130, 40), PINK),
    ("Tongue", "rounded", (-30, 5), (70, 90), rgb("#eeeeee")),
    ("Stripe", "rounded", (-10, -75), (230, 30), PINK),
    ("HeelTab", "rounded", (-215, -60), (36, 110), PINK),
    ("Lace0", "rounded", (0, -15), (60, 14), INK),
    ("Lace1", "rounded", (40, -35), (60, 14), INK),
    ("Lace2", "rounded", (80, -55), (60, 14), INK),
]


def shoe_art(dark, k=1.1, lift=42):
    parts = []
    for name, sprite, pos, size, colour in SHOE_ART:
        pos = (round(pos[0] * k), round((pos[1] + lift) * k))
        size = (round(size[0] * k), round(size[1] * k))
        parts.append(node(name, CENTER, pos, size,
                          [image(sprite, rgb("#20202a") if dark else colour,
                                 fill="vertical" if dark else None, amount=1.0)]))
    return parts


def unlock_panel():
    # The card's shoe: the level's picture names are kept on the two images, which draw nothing
    # themselves; the pieces under them draw the shoe and its locked part, which the panel fills
    # from the bottom up to the progress (UIController writes each dark piece's share).
    spot = node("Spot", CENTER, (0, 0), (470, 470), [image("circle", rgb("#dfe7f5"))])
    shine = node("Shine", CENTER, (0, 0), (520, 520), [], active=False, children=[
        node("Glow", STRETCH, (0, 0), (0, 0), [image("circle", rgb("#ffe066", 0.35))]),
        node("Ring", CENTER, (0, 0), (500, 500), [image("ring", GOLD)]),
        node("Spark0", CENTER, (-200, 150), (70, 70), [image("star", WHITE)]),
        node("Spark1", CENTER, (210, 110), (50, 50), [image("star", WHITE)]),
        node("Spark2", CENTER, (150, -200), (60, 60), [image("star", GOLD)]),
    ])
    card = panel("Card", CENTER, (0, 0), (880, 1100), "rounded", WHITE, children=[
        label("Title", "NEXT SHOE", TOP, (0, -100), (800, 120), 84, color=INK),
        node("Shoe", CENTER, (0, 130), (480, 480), [image("rect", rgb("#ffffff", 0.0))], children=[spot, shine] + shoe_art(False) + [
            node("Dark", STRETCH, (0, 0), (0, 0), [image("rect", rgb("#20202a", 0.0), fill="vertical", amount=1.0)],
                 children=shoe_art(True)),
        ]),
        label("Percent", "0% unlocked", CENTER, (0, -200), (760, 100), 70, color=INK, active=False),
        # A shoe fully unlocked throws the confetti as its badge appears.
        node("NewShoe", CENTER, (0, -200), (800, 100),
             [text("NEW SHOE UNLOCKED!", 66, PINK),
              {"type": "ActivationCalls", "calls": [{"target": CANVAS, "method": "ShowConfettiParticles"}]}],
             active=False),
        label("Awesome", "AWESOME!", CENTER, (0, -295), (760, 80), 58, color=GREEN, active=False),
        push_button("Next", "NEXT", [(CANVAS, "OnClickNextUnlockButton")], BOTTOM, (0, 100), (460, 150), GREEN,
                    66, active=False),
    ])
    return node("UnlockPanel", STRETCH, (0, 0), (0, 0), blocker(), active=False, children=[card])


# ---- settings --------------------------------------------------------------------------------------

def settings():
    def switch(name, caption, call, y):
        # The colour and the word both say whether it is on (SettingsUI writes "State").
        return push_button(name, None, [(CANVAS, call)], TOP, (0, y), (220, 140), BLUE, wiggle=False, children=[
            label("Caption", caption, TOP, (0, -40), (210, 50), 32),
            label("State", "ON", BOTTOM, (0, 40), (210, 60), 44)])
    holder = node("Holder", TOP, (0, -150), (260, 840), [image("rounded", rgb("#000000", 0.6))], pivot=(0.5, 1),
                  scale=(1, 0, 1), active=False, children=[
                      switch("Sound", "SOUND", "ToggleSound", -85),
                      switch("Vibration", "VIBRATE", "ToggleVibration", -240),
                      push_button("Privacy", "PRIVACY", [(CANVAS, "ShowGDPR")], TOP, (0, -400), (220, 140),
                                  GREY, 32, wiggle=False),
                      # Leaving the level by hand: play it again (the run stops, then the scene
                      # reloads), or go on to the next one without finishing this.
                      push_button("Restart", "RESTART", [(CANVAS, "ShowRestart"), (CANVAS, "RestartLevel")], TOP,
                                  (0, -560), (220, 140), ORANGE, 32, wiggle=False),
                      push_button("Skip", "SKIP", [(CANVAS, "LoadNextLevel")], TOP, (0, -720), (220, 140), GREY, 32,
                                  wiggle=False),
                  ])
    # A gear: four bars through the middle make eight teeth around a wheel with a hole.
    teeth = [obj("Tooth%d" % i, euler=(0, 0, 45 * i), comps=[
        {"type": "UiRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
         "anchoredPosition": [0, 0], "sizeDelta": [26, 112]}, image("rect", WHITE)]) for i in range(4)]
    cog = node("Cog", TOP, (0, -65), (140, 140), [image("circle", rgb("#000000", 0.45)), button((CANVAS,
                                                                                                "ToggleSettings"))],
               children=[node("Gear", CENTER, (0, 0), (112, 112), [], children=teeth + [
                   node("Wheel", CENTER, (0, 0), (84, 84), [image("circle", WHITE)]),
                   node("Hole", CENTER, (0, 0), (36, 36), [image("circle", rgb("#3a3a3a"))])])])
    # At the right end of the top row; the panel unfolds downwards.
    return node("Settings", TOP_RIGHT, (-130, -65), (240, 140), [], children=[holder, cog])


def settings_component():
    return {"type": "SettingsUI", "settingsHolder": "@Settings/Holder",
            "vibrationSettingsSprites": ["rounded_grey", "rounded"],
            "soundSettingsSprites": ["rounded_grey", "rounded"],
            "vibrationBtnImage": "@Settings/Holder/Vibration",
            "soundBtnImage": "@Settings/Holder/Sound",
            "gdprCog": "@Settings/Holder/Privacy"}


# ---- what scene.py asks for ------------------------------------------------------------------------

def controller_fields():
    return {
        "finishPanelInGame": "@FinishPanel",
        "keepButton": "@FinishPanel/Keep",
        "sellButton": "@FinishPanel/Sell",
        "fixBt": "@FinishPanel/Fix",
        "grayFix": "@FinishPanel/GrayFix",
        "uHaveItTextObject": "@FinishPanel/YouHaveIt",
        "newWatchBanner": "@FinishPanel/NewShoe",
        "percentageNewWatch": "@FinishPanel/OwnPercent",
        "extendedBoxPanel": "@FinishPanel/FullBox",
        "buyExtendedBoxBt": "@FinishPanel/FullBox/Card/BuyBigBox",
        "sellExtended": "@FinishPanel/FullBox/Card/Sell",
        "byNewBoxAdBt": "@FinishPanel/FullBox/Card/NewCloset",
        "spinner": "@SpinPanel",
        "moneyAnimParent": "@MoneyPieces",
        "finalMoneyAnimTransform": "@FinishCoins/Coin",
        "watchValuesParent": "@WatchValues",
        "watchesValueTMPRO": "@WatchValues/Value",
        "confettiObject": "@Confetti",
        "unlockObject": "@UnlockPanel",
        "unlockPercentageTMPRO": "@UnlockPanel/Card/Percent",
        "awesomeObject": "@UnlockPanel/Card/Awesome",
        "nextButtonUnlockObject": "@UnlockPanel/Card/Next",
        "newWatchUnlockedObject": "@UnlockPanel/Card/NewShoe",
        "mainClockToUnlockImage": "@UnlockPanel/Card/Shoe",
        "blackUnlockWatchImage": "@UnlockPanel/Card/Shoe/Dark",
    }


def panels():
    # Later siblings draw on top: the money flies over everything but the settings.
    return [value_gauge(), finish_panel(), spin_panel(), unlock_panel(), confetti(), money_pieces(), settings()]


def canvas_components():
    return [
        wheel_component(),
        {"type": "WatchOwnPercent",
         "watchedPercentage": [{"id": i, "percentage": p} for i, p in enumerate(OWNERSHIP)],
         "goldDecrease": 3, "pinkDecrease": 2, "diamondDecrease": 1.5,
         "infoText": "@FinishPanel/OwnPercent/Info"},
        gauge_component(),
        settings_component(),
        banner_shift(),
    ]


def scene_objects():
    return [
        obj("PexaAdsManager", comps=[{"type": "PexaAdsManager", "rewardedAnswerTimeout": 60,
                                      "interstitialAnswerTimeout": 60}]),
        obj("RateReview", comps=[{"type": "RateReview", "showRateReviewLevel": 6}]),
    ]
