#!/usr/bin/env python3
"""Checks the include graph of src/ and app/: no include cycles between files, the engine layer
(src/stage) never includes a game header, the game (src/core, runner, economy, meta, services,
and src/game, its registration over them) never includes an SDL, GL, AL or SQLite header, and
only src/game itself reaches into src/game. Exit 1 with every violation listed.
    python3 tools/check_includes.py [REPO]"""

import os
import re
import sys

GAME = ("core/", "runner/", "economy/", "meta/", "services/", "game/")
# The game's entry (its registration call) sits on top of the five game folders, never under them.
ENTRY = "game/"
PLATFORM = re.compile(r"^(SDL2?/|SDL[_.]|GL/|GLES\d*/|EGL/|epoxy/|AL/|al\.h$|alc\.h$|alext\.h$|sqlite3\.h$|emscripten)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    src = os.path.join(repo, "src")
    files = {}
    for root, _, names in os.walk(src):
        for n in names:
            if n.endswith((".h", ".cpp")):
                path = os.path.join(root, n)
                files[os.path.relpath(path, src)] = path
    problems = []
    graph = {}
    for rel, path in sorted(files.items()):
        graph[rel] = []
        for line in open(path, encoding="utf-8"):
            m = INCLUDE.match(line)
            if not m:
                continue
            quote, target = m.groups()
            is_stage = rel.startswith("stage/")
            is_backend = rel.startswith("stage/desktop/") or rel.startswith("stage/web/")
            if is_stage and target.startswith(GAME):
                problems.append("%s includes the game header %s" % (rel, target))
            if rel.startswith(GAME) and (PLATFORM.match(target) or target.startswith("stage/desktop/")):
                problems.append("%s includes the platform header %s" % (rel, target))
            if rel.startswith(GAME) and not rel.startswith(ENTRY) and target.startswith(ENTRY):
                problems.append("%s includes the game's entry header %s" % (rel, target))
            # The engine core may use SQLite (the store); windows, GL and AL stay in the backends.
            if is_stage and not is_backend and PLATFORM.match(target) and not target.startswith("sqlite3"):
                problems.append("%s (engine core) includes the backend header %s" % (rel, target))
            if quote == '"' and target in files:
                graph[rel].append(target)
    # Cycles, by depth-first search over the quoted includes.
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == 1:
                problems.append("include cycle: " + " -> ".join(stack[stack.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node)
    for p in problems:
        print(p)
    if problems:
        return 1
    print("include graph ok: %d files" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
