"""Sound recipes: every sound the game plays, synthesised from a short description."""

SOUNDS = {
    "Keep": {"wave": "triangle", "seconds": 0.09, "volume": 0.5, "decay": 0.08,
             "notes": [{"from": 523}, {"from": 659}, {"from": 784, "seconds": 0.22}]},
    "Repair": {"wave": "square", "seconds": 0.07, "volume": 0.3,
               "notes": [{"from": 392}, {"from": 523}, {"from": 659}, {"from": 1046, "seconds": 0.2}]},
    "ShoeChange": {"wave": "sine", "from": 500, "to": 1100, "seconds": 0.16, "attack": 0.005, "decay": 0.1,
                   "volume": 0.45},
    "PositiveGate": {"wave": "triangle", "seconds": 0.07, "volume": 0.5,
                     "notes": [{"from": 660}, {"from": 990, "seconds": 0.14}]},
    "NegativeGate": {"wave": "saw", "from": 330, "to": 160, "seconds": 0.25, "decay": 0.2, "volume": 0.35},
    "Pool": {"wave": "noise", "seconds": 0.35, "attack": 0.01, "decay": 0.3, "volume": 0.35},
    "Trash": {"wave": "square", "from": 180, "to": 90, "seconds": 0.3, "decay": 0.25, "volume": 0.3},
    "Cleaning": {"wave": "noise", "seconds": 0.45, "attack": 0.05, "decay": 0.35, "volume": 0.25},
    "RemoveSmell": {"wave": "sine", "from": 900, "to": 1500, "seconds": 0.3, "attack": 0.02, "decay": 0.25,
                    "volume": 0.35},
    "Tag": {"wave": "square", "seconds": 0.05, "volume": 0.25,
            "notes": [{"from": 1200}, {"from": 1600, "seconds": 0.08}]},
    "Upgrade": {"wave": "triangle", "seconds": 0.06, "volume": 0.45,
                "notes": [{"from": 440}, {"from": 554}, {"from": 659}, {"from": 880, "seconds": 0.2}]},
    "Sell": {"wave": "square", "seconds": 0.05, "volume": 0.3,
             "notes": [{"from": 988}, {"from": 1319, "seconds": 0.25}]},
    "ClainMoney": {"wave": "triangle", "seconds": 0.07, "volume": 0.5,
                   "notes": [{"from": 523}, {"from": 784}, {"from": 1046}, {"from": 1568, "seconds": 0.3}]},
    "Unlock": {"wave": "sine", "seconds": 0.08, "volume": 0.45,
               "notes": [{"from": 659}, {"from": 880}, {"from": 1175, "seconds": 0.25}]},
    "Select": {"wave": "sine", "from": 880, "to": 880, "seconds": 0.08, "decay": 0.06, "volume": 0.35},
    "GateOpen": {"wave": "saw", "from": 120, "to": 240, "seconds": 0.6, "attack": 0.05, "decay": 0.3, "volume": 0.25},
    "CashDrop": {"wave": "sine", "from": 1400, "to": 1800, "seconds": 0.06, "decay": 0.05, "volume": 0.3},
    "Gear": {"wave": "square", "from": 300, "to": 280, "seconds": 0.03, "decay": 0.02, "volume": 0.2},
    "ShopMusic": {"wave": "triangle", "seconds": 0.22, "volume": 0.18, "decay": 0.15,
                  "notes": [{"from": 392}, {"from": 494}, {"from": 587}, {"from": 494},
                            {"from": 440}, {"from": 523}, {"from": 659}, {"from": 523},
                            {"from": 392}, {"from": 494}, {"from": 587}, {"from": 784, "seconds": 0.44}]},
}

LOOPING = {"ShopMusic"}


def clip_name(sound):
    return "sounds/" + sound.lower()


def write(w):
    for name, recipe in SOUNDS.items():
        w.write(clip_name(name), recipe)
