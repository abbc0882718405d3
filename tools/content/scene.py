"""The level scene: managers, the runner, the storage area, the camera rig and the interface."""

from common import BOX, CYLINDER, SPHERE, box_volume, material, obj, part, particles, rgb, text_mesh, use
from closet_parts import CLOSETS, closet
import collection
import finish_ui
import levels
import shoes
import showroom
import sounds
from ui import (BOTTOM, CENTER, GOLD, GREEN, STRETCH, TOP, TOP_LEFT, TOP_RIGHT, WHITE, coin_counter, image, label,
                node, panel, push_button, rect, text)

CANVAS = "@"



# ---- managers ---------------------------------------------------------------------------------

def managers():
    upgrade = {
        "type": "UpgradeManager",
        "additionMoney": [{"value": v, "price": p} for v, p in
                          [(10, 0), (15, 60), (22, 120), (32, 220), (45, 380), (62, 600), (85, 900)]],
        "additionMoney_Value_Multiplier": 1.12,
        "additionMoney_price_Multiplier": 350,
        "resellPrice": [{"value": v, "price": p} for v, p in
                        [(1.0, 0), (1.1, 80), (1.2, 160), (1.35, 300), (1.5, 480), (1.7, 720)]],
        "resellPrice_Value_Multiplier": 0.15,
        "resellPrice_price_Multiplier": 300,
    }
    gen = dict({"type": "LevelGenerator"}, **levels.lists())
    return [
        obj("GameManager", comps=[{"type": "GameManager", "vibrationDelay": 0.15}]),
        obj("GlobalVariables", comps=[{"type": "GlobalVariables"}]),
        obj("Analytics", comps=[{"type": "Analytics"}]),
        obj("UpgradeManager", comps=[upgrade]),
        obj("SaveManager", comps=[{"type": "SaveManager", "_playerController": "@/Player"}]),
        obj("LevelGenerator", comps=[gen]),
        obj("Sounds", comps=[{"type": "SoundManager",
                              "audioSouces": ["@/Sounds/" + n for n in sounds.SOUNDS]}],
            children=[obj(n, comps=[{"type": "AudioSource", "clip": sounds.clip_name(n),
                                     "loop": n in sounds.LOOPING, "volume": 0.8}]) for n in sounds.SOUNDS]),
        obj("Light", euler=(50, -30, 0), comps=[{"type": "Light", "intensity": 1.0, "ambient": 0.5}]),
    ]


# ---- the runner -------------------------------------------------------------------------------

def runner():
    skin_col = rgb("#ffcc99")
    shirt = rgb("#3f7cff")
    pants = rgb("#263046")
    box_col = rgb("#f4a340")
    character = obj("Character", children=[
        part("LegL", CYLINDER, (-0.3, 0.55, 0), (0.32, 1.1, 0.32), pants),
        part("LegR", CYLINDER, (0.3, 0.55, 0), (0.32, 1.1, 0.32), pants),
        part("ShoeL", BOX, (-0.3, 0.08, 0.1), (0.34, 0.16, 0.6), rgb("#ffffff")),
        part("ShoeR", BOX, (0.3, 0.08, 0.1), (0.34, 0.16, 0.6), rgb("#ffffff")),
        part("Torso", BOX, (0, 1.6, 0), (1.0, 1.1, 0.55), shirt),
        part("Head", SPHERE, (0, 2.5, 0), (0.7, 0.75, 0.7), skin_col),
        part("Cap", CYLINDER, (0, 2.82, 0.05), (0.72, 0.18, 0.72), rgb("#ff3f8e")),
        part("Brim", BOX, (0, 2.76, 0.42), (0.5, 0.06, 0.35), rgb("#ff3f8e")),
        part("ArmL", BOX, (-0.62, 2.55, 0.15), (0.25, 1.3, 0.25), shirt),
        part("ArmR", BOX, (0.62, 2.55, 0.15), (0.25, 1.3, 0.25), shirt),
        part("HandL", SPHERE, (-0.62, 3.15, 0.15), (0.3, 0.3, 0.3), skin_col),
        part("HandR", SPHERE, (0.62, 3.15, 0.15), (0.3, 0.3, 0.3), skin_col),
    ])
    # The box is carried overhead and crosswise, open side up, the lid standing behind it. The
    # shoe lies across it, toe to the right, tilted back towards the camera: from behind the
    # runner it shows its side, the one view by which a sneaker reads at a glance.
    shoe_box = obj("Box", pos=(0, 3.3, 0.2), children=[
        part("Bottom", BOX, (0, 0, 0), (1.9, 0.1, 1.3), box_col),
        part("SideL", BOX, (-0.93, 0.15, 0), (0.06, 0.3, 1.3), box_col),
        part("SideR", BOX, (0.93, 0.15, 0), (0.06, 0.3, 1.3), box_col),
        part("Front", BOX, (0, 0.15, 0.63), (1.9, 0.3, 0.06), box_col),
        part("Back", BOX, (0, 0.15, -0.63), (1.9, 0.3, 0.06), box_col),
        part("Lid", BOX, (0, 0.5, 0.85), (1.9, 0.9, 0.06), rgb("#e08a2a"), euler=(20, 0, 0)),
        obj("ShoeTilt", pos=(0, 0.32, -0.12), euler=(40, 0, 0), children=[
            obj("ShoeAnchor", euler=(0, 90, 0), scale=(1.1, 1.1, 1.1)),
        ]),
    ])
    tag = obj("PriceTag", pos=(0, 5.3, 0.3), comps=[{"type": "UILookatCamera"}], children=[
        obj("ScoreAnchor", pos=(0, 0.8, 0)),
        part("TagBoard", BOX, (0, 0, 0), (2.4, 0.9, 0.08), rgb("#ffffff"), emission=0.6),
        obj("PriceText", pos=(0, -0.02, -0.07), comps=[text_mesh("10$", rgb("#1b1b1b"), 0.7)]),
        part("String", CYLINDER, (0, -0.75, 0.1), (0.04, 0.7, 0.04), rgb("#333333")),
    ])
    size_text = obj("ShoeSize", pos=(0, 3.35, 1.5), active=False, comps=[text_mesh("42", rgb("#ffffff"), 0.45)])
    skin = obj("Skin", children=[character, shoe_box, tag, size_text])
    stars = obj("Stars", pos=(0, 2.0, 0.8), comps=[particles(26, 0.7, 6, 0.2, -8, 70, rgb("#ffe066"),
                                                             rgb("#ff9f1c", 0.0))])
    # The name of a dearer model, over the runner's back under the box: in view with the new
    # shoe, clear of the track ahead. Outside the skin, so the swap's spin leaves it still.
    model_name = obj("ModelName", pos=(0, 1.9, -0.9), active=False,
                     comps=[text_mesh("Street Dash", rgb("#ffd23a"), 1.0), {"type": "UILookatCamera"}])
    anchor = "@Skin/Box/ShoeTilt/ShoeAnchor"
    pc = {
        "type": "PlayerController",
        "reactionsString": ["Ouch!", "Oh no!", "Nooo!", "Yikes!", "Oops!"],
        "starsPart": "@Stars",
        "sensitivity": 1.0,
        "playerForwardSpeed": levels.SPEED,
        "platformWidth": 12,
        "screenToWorldRatio": 2,
        "minX": -3.6,
        "maxX": 3.6,
        "rotationSkin": "@Skin",
        "priceTag": "@Skin/PriceTag",
        "priceText": "@Skin/PriceTag/PriceText",
        "powerOfPunch": 0.35,
        "timeToResetTagColor": 0.4,
        "tagMaterials": [material("TagNeutral", rgb("#ffffff"), 0.6), material("TagGain", rgb("#47e16b"), 0.6),
                         material("TagLoss", rgb("#ff4d5e"), 0.6)],
        "watcheComponentsList": shoes.catalogue_entries([anchor] * 4),
        "allShoesPrefabs": shoes.all_shoe_templates(),
        "text_ShoeSize": "@Skin/ShoeSize",
        "modelNameText": "@ModelName",
        "modelNameSeconds": 1.5,
        "perfumParticles": "templates/effects/perfume",
        "cleaningParticles": "templates/effects/cleaning",
        "rarePart": "templates/effects/rare",
        "watchFinishTransform": "@/StorageArea/Stand",
        "watchesBoxTransform": "@/StorageArea",
        "newWatchBoxTransform": "@/StorageArea/ExtendedBox",
        "oldBoxCubesTransformList": ["@/StorageArea/Crate"],
        "collection": "@/Collection",
        "collectionObjFollow": "@/Collection/Follow",
    }
    return obj("Player", comps=[pc, box_volume((1.4, 3.0, 1.4), (0, 1.5, 0.4), moving=True)],
               children=[skin, stars, model_name, showroom.ground_shadow()])


# ---- storage area at the finish -----------------------------------------------------------------

def storage_area():
    closets = obj("Closets", pos=(0, 0, 13),
                  comps=[{"type": "ClosetHolderController",
                          "closetTransformList": ["@Closets/Closet%d" % i for i in range(CLOSETS)]}],
                  children=[closet(i) for i in range(CLOSETS)])
    stand = obj("Stand", pos=(0, 2.7, 2.5), comps=[{"type": "Rotate", "enabled": False, "speed": 60,
                                                   "Rotate_Y": True}],
                children=[obj("EffectPoint", pos=(0, 0.5, 0)),
                          part("Disc", CYLINDER, (0, -0.1, 0), (3.4, 0.2, 3.4), rgb("#ffffff"), emission=0.2)])
    pedestal = part("Pedestal", CYLINDER, (0, 1.3, 2.5), (2.2, 2.6, 2.2), rgb("#ff3f8e"))
    crate = obj("Crate", pos=(0, 0, 13), children=[
        part("Pallet", BOX, (0, 0.05, -1.2), (6.4, 0.1, 0.6), rgb("#8d6e63")),
    ])
    extended = obj("ExtendedBox", pos=(0, 0, 13), active=False, children=[
        part("Glow", BOX, (0, 1.45, 0.9), (6.6, 3.8, 0.1), rgb("#ffd23a"), emission=0.6),
        obj("Label", pos=(0, 4.2, -0.3), comps=[text_mesh("BIG BOX", rgb("#ffd23a"), 0.5)]),
    ])
    return obj("StorageArea", pos=(0, 0, 300), children=[closets, stand, pedestal, crate, extended])


# ---- camera rig -------------------------------------------------------------------------------

def camera_rig():
    # The field of view is the one of a 9:16 screen; a taller phone sees more above and below,
    # never less of the track's width.
    cam = obj("MainCamera", tag="MainCamera", comps=[{"type": "Camera", "fieldOfView": 60, "minAspect": 9 / 16}])
    anchors = [
        obj("GameStart", pos=(3.6, 6.2, -8.5), euler=(14, -24, 0), children=[cam]),
        # High and close behind: the runner stands in the lower third and the track ahead fills
        # the middle, so the next gates read from about 45 units (three seconds) away, under the
        # top row, until they are a few units from the runner's price tag.
        obj("InGame", pos=(0, 12, -9), euler=(30, 0, 0)),
        obj("OpenBox", pos=(0, 4.6, 3.0), euler=(12, 0, 0)),
        # Over the walker's shoulder and high: on a portrait screen the room reads in depth.
        obj("EndGame", pos=(0, 12, -9.5), euler=(42, 0, 0)),
        # Level with the wall, a little up: the top shelf stands clear of the title bar.
        obj("CollectionCam", pos=(0, 1.6, -9), euler=(0, 0, 0)),
    ]
    cc = {"type": "CameraController", "Type": 2, "targetObject": "@/Player", "axis": 4, "smoothSpeed": 0.2,
          "zoom_Camera": "@/CameraRig/GameStart/MainCamera", "zoom_Value": 3, "zoom_Time": 0.4,
          "gameStartTrans": "@/CameraRig/GameStart", "inGamePanelTransform": "@/CameraRig/InGame",
          "openBoxCam": "@/CameraRig/OpenBox", "characterEndGame": "@/ShowRoom/Walker",
          "endGameCam": "@/CameraRig/EndGame", "collectionCam": "@/CameraRig/CollectionCam",
          "collectionFollow": "@/Collection/Follow"}
    return obj("CameraRig", comps=[cc], children=anchors)


# ---- interface ----------------------------------------------------------------------------------

def upgrade_button(kind, x):
    """One upgrade button with its coin and rewarded variants."""
    if kind == "money":
        title, value, coin_call, ad_call = "START $", "10", "OnClickAdditionMoneyAtStartButton", "AdditionMoneyAd"
        colour = rgb("#ff9f1c")
    else:
        title, value, coin_call, ad_call = "INCOME", "X 1", "OnClickIncomeSellingAtEndButton", "IncomeSellingAds"
        colour = rgb("#7b5cff")
    name = "AddMoney" if kind == "money" else "Income"
    coin_variant = node("CoinVariant", STRETCH, (0, 0), (0, 0),
                        [image("rounded", colour), {"type": "Button", "onClickCalls": [{"target": CANVAS,
                                                                                          "method": coin_call}]},
                         {"type": "WiggleButtons"}],
                        children=[
                            label("Title", title, TOP, (0, -55), (380, 70), 50),
                            node("ValueHolder", CENTER, (0, 5), (380, 90), [], children=[
                                label("Value", value, STRETCH, (0, 0), (0, 0), 78)]),
                            node("PriceHolder", BOTTOM, (0, 55), (300, 80), [image("rounded", rgb("#000000", 0.3))],
                                 children=[
                                     node("Coin", ((0, 0.5), (0, 0.5)), (40, 0), (56, 56), [image("coin",
                                                                                                    rgb("#ffc928"))]),
                                     label("Cost", "60", STRETCH, (25, 0), (-60, 0), 52)]),
                        ])
    ad_variant = node("AdVariant", STRETCH, (0, 0), (0, 0),
                      [image("rounded", rgb("#19a974")), {"type": "Button", "onClickCalls": [{"target": CANVAS,
                                                                                               "method": ad_call}]},
                       {"type": "WiggleButtons"}],
                      active=False,
                      children=[
                          label("Title", title, TOP, (0, -55), (380, 70), 50),
                          node("ValueHolder", CENTER, (0, 5), (380, 90), [], children=[
                              label("Value", value, STRETCH, (0, 0), (0, 0), 78)]),
                          node("Ad", BOTTOM, (0, 55), (300, 80), [image("rounded", rgb("#000000", 0.3))], children=[
                              label("Free", "▶ FREE", STRETCH, (0, 0), (0, 0), 50)]),
                      ])
    return node(name + "Group", BOTTOM, (x, 240), (400, 300), [], children=[
        node(name + "Button", STRETCH, (0, 0), (0, 0), [image("rounded", rgb("#ffffff", 0.0))],
             children=[coin_variant, ad_variant])])


BANNER = {"type": "BannerShift", "bannerHeight": 150}


def start_panel():
    # Shown by the level interface's set-up (and again on the way back from the showroom or the
    # collection); each showing greys the upgrades the player cannot pay, as an animation event
    # at the start of the panel's clip would.
    grey_out = {"type": "ActivationCalls", "calls": [{"target": CANVAS, "method": "CheckToDisableButtonAtStart"}]}
    return node("MainPanel", STRETCH, (0, 0), (0, 0), [BANNER, grey_out], active=False, children=[
        label("Level", "level 1", TOP, (0, -180), (700, 110), 88),
        coin_counter("Coins", **TOP_ROW_COINS),
        node("Hint", CENTER, (0, -390), (900, 300), [], children=[
            label("Tap", "TAP TO PLAY", CENTER, (0, 40), (900, 120), 92, color=rgb("#ffffff")),
        ]),
        upgrade_button("money", -230),
        upgrade_button("income", 230),
        push_button("ShoeSizeButton", "SIZE", [(CANVAS, "OpenShoeSize")], TOP_LEFT, (150, -230), (220, 130),
                    rgb("#3f7cff"), 50),
        push_button("ShowRoomButton", "SHOWROOM", [(CANVAS, "GoToShowRoom", True)], ((0, 0.5), (0, 0.5)), (160, 250), (270, 130),
                    rgb("#ff3f8e"), 40, active=False),
        # Under the showroom's button: the settings fold open down the right-hand side.
        push_button("CollectionButton", "COLLECTION", [(CANVAS, "GoToCollection")], ((0, 0.5), (0, 0.5)), (160, 100), (270, 130),
                    rgb("#ff3f8e"), 36, active=False),
    ])


def joystick():
    """The showroom's stick: it takes presses anywhere on the screen and shows where it was
    pressed; the knob rides inside the base so both hide together."""
    return node("Joystick", STRETCH, (0, 0), (0, 0),
                [{"type": "FloatingJoystick", "handleRange": 150, "background": "@InGamePanel/Joystick/Base",
                  "handle": "@InGamePanel/Joystick/Base/Knob"}],
                children=[node("Base", CENTER, (0, 0), (300, 300), [image("circle", rgb("#ffffff", 0.25))],
                               active=False, children=[
                                   node("Knob", CENTER, (0, 0), (130, 130), [image("circle", rgb("#ffffff", 0.8))]),
                               ])])


# The top row, one strip 130 units high under the banner (or the screen's top): the level and
# its progress at the left in the run (the BACK button there in the showroom and the
# collection), the coins, then the settings button at the right end (placed with the
# settings). Everything below it belongs to the track: the next gates come into view just
# under it. It fits the narrowest canvas, a 9:21 screen's 943 units.
RUN_ROW_TOP = -5
# The coin counter has one place in the top row, on the start screen, in the run and at the finish.
TOP_ROW_COINS = {"anchors": TOP_RIGHT, "pos": (-330, RUN_ROW_TOP - 60), "size": (250, 100)}
# The showroom's and the collection's way back, at the row's left end.
BACK_PLACE = (TOP_LEFT, (150, RUN_ROW_TOP - 70), (220, 130))


def in_game_panel():
    return node("InGamePanel", STRETCH, (0, 0), (0, 0), [BANNER], active=False, children=[
        joystick(),
        run_progress(),
        coin_counter("Coins", **TOP_ROW_COINS),
    ])


def run_progress():
    """The level and, under it, the thin bar of the run: a start dot, the track filling up, a
    finish flag. In the showroom and the collection it all hides, leaving its place in the top
    row to their BACK button."""
    track = "@InGamePanel/Progress/Track/"
    return node("Progress", TOP_LEFT, (230, RUN_ROW_TOP - 60), (380, 110), [
        {"type": "RunProgress", "fillImage": track + "Fill", "player": "@/Player", "startZ": 0}], children=[
        label("Level", "level 1", TOP, (0, -30), (380, 60), 50),
        node("Track", BOTTOM, (0, 20), (320, 24), [image("rounded", rgb("#000000", 0.35))], children=[
            node("Fill", STRETCH, (0, 0), (0, 0), [image("rounded", GREEN, fill="horizontal", amount=0.0)]),
        ]),
        node("Start", ((0, 0), (0, 0)), (20, 20), (40, 40), [image("circle", WHITE)]),
        node("Finish", ((1, 0), (1, 0)), (-20, 20), (40, 40), [image("circle", GOLD)]),
    ])


def hand_icon(name="Hand"):
    """A pointing hand drawn from rounded shapes, fingertip up at the top of its 160 x 200 rect:
    every part twice, a dark copy a little larger behind the white one, so it reads on the
    white track as on the grass."""
    parts = [  # name, centre, size, turn (degrees)
        ("Finger", (-12, 38), (46, 118), 0),
        ("Palm", (6, -38), (112, 100), 0),
        ("Knuckle1", (30, 2), (34, 56), 0),
        ("Knuckle2", (58, -6), (30, 50), 0),
        ("Thumb", (-52, -30), (38, 78), 35),
        ("Cuff", (8, -96), (100, 34), 0),
    ]

    def shape(n, centre, size, turn, colour, grow):
        return obj(n, euler=(0, 0, turn) if turn else None,
                   comps=[rect(CENTER, centre, (size[0] + grow, size[1] + grow)), image("rounded", colour)])
    back = [shape(n + "Edge", c, sz, t, rgb("#1b1b1b", 0.85), 14) for n, c, sz, t in parts]
    front = [shape(n, c, sz, t, rgb("#3f7cff") if n == "Cuff" else WHITE, 0) for n, c, sz, t in parts]
    return node(name, CENTER, (0, 30), (160, 200), [], children=[
        node("Tap", CENTER, (-12, 100), (96, 96), [image("ring", rgb("#ffffff", 0.9))]),
    ] + back + front)


def swipe_hint():
    """Level 1's steering hint, low over the track under the runner, clear of the gates ahead."""
    return node("SwipeHint", BOTTOM, (0, 200), (900, 340),
                [{"type": "SwipeHint", "hand": "@SwipeHint/Hand", "swing": 230, "swingSeconds": 0.8,
                  "dragShare": 0.02}],
                children=[
                    hand_icon(),
                    label("Caption", "DRAG TO STEER", CENTER, (0, -120), (800, 80), 60),
                ])


SIZES_US = [5 + 0.5 * i for i in range(17)]
SIZES_UK = [4 + 0.5 * i for i in range(17)]
WHEEL_SPACING = 220


def size_text(v):
    return ("%.1f" % v).rstrip("0").rstrip(".")


def size_wheel():
    base = "@ShoeSizePanel/Card/Wheel/"
    entries = [node("Size%d" % i, CENTER, (i * WHEEL_SPACING, 0), (180, 180),
                    [image("circle", rgb("#eef1f7")), {"type": "GalleryItem", "text_Wheel": base + "Size%d/Value" % i}],
                    children=[label("Value", size_text(v), STRETCH, (0, 0), (0, 0), 64, color=rgb("#1b1b1b"))])
               for i, v in enumerate(SIZES_US)]
    return node("Wheel", CENTER, (0, -70), (1000, 220), [{"type": "Gallery", "spacing": WHEEL_SPACING,
                                                          "snapSpeed": 10}], children=entries)


def shoe_size_panel():
    here = "@ShoeSizePanel"
    card = "@ShoeSizePanel/Card/"
    gallery = {"type": "GalleryController", "text_Input": card + "Current",
               "sizes_Current": [card + "Wheel/Size%d" % i for i in range(len(SIZES_US))],
               "sizes_US": SIZES_US, "sizes_UK": SIZES_UK,
               "us_Button": card + "US", "uk_Button": card + "UK",
               "selected": "rounded", "unselected": "rounded_grey"}
    return node("ShoeSizePanel", STRETCH, (0, 0), (0, 0), [image("rect", rgb("#000000", 0.55), raycast=True), gallery],
                active=False, children=[
                    panel("Card", CENTER, (0, 0), (1000, 1200), "rounded", rgb("#ffffff"), children=[
                        label("Title", "SHOE SIZE", TOP, (0, -90), (700, 110), 80, color=rgb("#1b1b1b")),
                        label("Info", "swipe to pick your size", TOP, (0, -180), (900, 70), 46,
                              color=rgb("#555555"), bold=False),
                        label("Current", "0", CENTER, (0, 290), (500, 160), 130, color=rgb("#3f7cff")),
                        push_button("US", "US", [(here, "ChangeToUS")], CENTER, (-140, 130), (240, 130),
                                    rgb("#3f7cff"), 54, wiggle=False),
                        push_button("UK", "UK", [(here, "ChangeToUK")], CENTER, (140, 130), (240, 130),
                                    rgb("#3f7cff"), 54, sprite="rounded_grey", wiggle=False),
                        panel("WheelBand", CENTER, (0, -70), (1000, 220), "rect", rgb("#3f7cff", 0.12)),
                        node("Marker", CENTER, (0, -70), (210, 210), [image("ring", rgb("#ff3f8e"))]),
                        size_wheel(),
                        push_button("Save", "\u25b6 SAVE", [(here, "Save")], BOTTOM, (0, 300), (460, 150),
                                    rgb("#19a974")),
                        push_button("Close", "CLOSE", [(CANVAS, "CloseShoeSize")], BOTTOM, (0, 130), (420, 130),
                                    rgb("#ff3f8e"), 50),
                    ]),
                ])


def canvas():
    ui = {
        "type": "UIController",
        "mainPanel": "@MainPanel",
        "inGamePanel": "@InGamePanel",
        "levelText": ["@MainPanel/Level", "@InGamePanel/Progress/Level"],
        "coinTMPROList": ["@MainPanel/Coins/Amount", "@InGamePanel/Coins/Amount", "@FinishCoins/Amount"],
        "coinObjectFinishGame": "@FinishCoins",
        "timeToShowLossUI": 1.0,
        "showRoomBT": "@MainPanel/ShowRoomButton",
        "collectionBt": "@MainPanel/CollectionButton",
        "exitShowRoomBT": "@ExitShowRoom",
        "exitCollectionBt": "@ExitCollection",
        "shoesSize_Panel": "@ShoeSizePanel",
        "loaderPanel": "@Loader",
        "endingPlatformTransform": "@/ShowRoom",
        "floatingJoystick": "@InGamePanel/Joystick",
        "scoreCanvas": "@Scores",
        "scoreHolder": "templates/ui/score_text",
        "positiveColor": rgb("#47e16b"),
        "negativeColor": rgb("#ff4d5e"),
        "addMoneyAtStartTransform": "@MainPanel/AddMoneyGroup/AddMoneyButton",
        "addMoneyImagesList": ["@MainPanel/AddMoneyGroup/AddMoneyButton/CoinVariant"],
        "addMoneyGreySpriteList": ["rounded_grey"],
        "valueAddMoneyAtStartTMPRO": ["@MainPanel/AddMoneyGroup/AddMoneyButton/CoinVariant/ValueHolder/Value",
                                      "@MainPanel/AddMoneyGroup/AddMoneyButton/AdVariant/ValueHolder/Value"],
        "costAddMoneyAtStartTMPRO": "@MainPanel/AddMoneyGroup/AddMoneyButton/CoinVariant/PriceHolder/Cost",
        "upgradeMoneyAtStart": "@MainPanel/AddMoneyGroup/AddMoneyButton/CoinVariant",
        "rewardedMoneyAtStart": "@MainPanel/AddMoneyGroup/AddMoneyButton/AdVariant",
        "incomeAtSellWatchTransform": "@MainPanel/IncomeGroup/IncomeButton",
        "resellPriceImagesList": ["@MainPanel/IncomeGroup/IncomeButton/CoinVariant"],
        "resellPriceGreySpriteList": ["rounded_grey"],
        "valueIncomeAtSellTMPRO": ["@MainPanel/IncomeGroup/IncomeButton/CoinVariant/ValueHolder/Value",
                                   "@MainPanel/IncomeGroup/IncomeButton/AdVariant/ValueHolder/Value"],
        "costIncomeAtSellTMPRO": "@MainPanel/IncomeGroup/IncomeButton/CoinVariant/PriceHolder/Cost",
        "upgradeInComeEnd": "@MainPanel/IncomeGroup/IncomeButton/CoinVariant",
        "rewardedInComeEnd": "@MainPanel/IncomeGroup/IncomeButton/AdVariant",
    }
    ui.update(finish_ui.controller_fields())
    children = [
        node("Scores", STRETCH, (0, 0), (0, 0), []),
        start_panel(),
        in_game_panel(),
        swipe_hint(),
        coin_counter("FinishCoins", active=False, **TOP_ROW_COINS),
        push_button("ExitShowRoom", "BACK", [(CANVAS, "ExitRoomUIPanel")], *BACK_PLACE, rgb("#3f7cff"), 50,
                    active=False),
        # The collection's title bar: the wall scrolls under it, the way back is always in reach.
        node("ExitCollection", ((0, 1), (1, 1)), (0, -95), (0, 190), [image("rect", rgb("#1b1b2a"))], active=False,
             children=[
                 push_button("Back", "BACK", [(CANVAS, "ExitCollections")], ((0, 0.5), (0, 0.5)), (140, 0),
                             (220, 130), rgb("#3f7cff"), 50),
                 label("Title", "MY COLLECTION", CENTER, (90, 0), (560, 100), 60, color=rgb("#ff3f8e")),
             ]),
        shoe_size_panel(),
        # The showroom's first-visit line (an arrow in the room points at the pad) and its cheer.
        panel("ShowRoomHint", BOTTOM, (0, 660), (820, 110), "rounded", rgb("#000000", 0.55), active=False, children=[
            label("Text", "STAND ON A PAD TO BUY", STRETCH, (0, 0), (0, 0), 54)]),
        label("ShowRoomCheer", "UNLOCKED!", CENTER, (0, 380), (900, 160), 120, color=GOLD, active=False),
    ] + finish_ui.panels() + [
        # The fade between the start screen and the showroom covers everything, presses too.
        node("Loader", STRETCH, (0, 0), (0, 0), [image("rect", rgb("#000000"), raycast=True)], active=False),
    ]
    return obj("Canvas", comps=[{"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5},
                                rect(STRETCH, (0, 0), (0, 0)), ui] + finish_ui.canvas_components(),
               children=children)


def score_text():
    return node("ScoreText", CENTER, (0, 0), (700, 200), [{"type": "ScoreController", "destroyAfter": 0.6}],
                children=[label("Text", "+10$", STRETCH, (0, 0), (0, 0), 78)])


def effect(name, colour, count, speed, gravity, life=0.9, size=0.18):
    return obj(name, comps=[particles(count, life, speed, size, gravity, 80, rgb(colour), rgb(colour, 0.0),
                                      play=True),
                            {"type": "ScoreController", "destroyAfter": life + 0.2}])


def absolute(root):
    """Scene references are written relative to their root object ("@Skin/Box"); the scene file
    needs them from the scene root ("@/Player/Skin/Box")."""
    prefix = "@/" + root["name"]

    def fix(v):
        if isinstance(v, str) and v.startswith("@") and not v.startswith("@/"):
            return prefix if v == "@" else prefix + "/" + v[1:]
        if isinstance(v, list):
            return [fix(x) for x in v]
        if isinstance(v, dict):
            return {k: fix(x) for k, x in v.items()}
        return v

    def walk(o):
        for c in o.get("components", []):
            for k in list(c):
                if k != "type":
                    c[k] = fix(c[k])
        for ch in o.get("children", []):
            walk(ch)
    walk(root)
    return root


def write(w):
    w.write("templates/ui/score_text", score_text())
    w.write("templates/effects/cleaning", effect("Cleaning", "#7fd6ff", 34, 5, -4))
    w.write("templates/effects/perfume", effect("Perfume", "#ff9be8", 30, 3, 1.5, 1.2))
    w.write("templates/effects/rare", effect("Rare", "#ffe066", 40, 6, -3, 1.0, 0.14))
    showroom.write(w)
    collection.write(w)
    scene = {"objects": managers() + [
        runner(),
        storage_area(),
        camera_rig(),
        collection.collection_room(),
        showroom.showroom(),
        canvas(),
    ] + finish_ui.scene_objects()}
    scene["objects"] = [absolute(o) for o in scene["objects"]]
    w.write("scenes/level", scene)
