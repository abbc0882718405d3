"""The interface of the finish: filled in with the finish panel, the spin wheel and the indicators."""


def controller_fields():
    return {}


def panels():
    return []


def canvas_components():
    return []


def scene_objects():
    return []
