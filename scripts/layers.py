#!/usr/bin/env python3
"""The layers of the node program (src/node): which folder may include which.

  python3 scripts/layers.py check [ROOT]   fail on an include that points up
  python3 scripts/layers.py graph [ROOT]   the folder -> folder include counts

LAYERS lists the folders of src/node from the bottom up.  A file may include
the headers of its own folder and of the folders below it; a lower folder
reaches a higher one only through a hook that start-up installs (ExitSteps,
CallWatch, SettingsHooks, the More prompt's file dialogues).  The programs and libraries beside the node
(src/platform, src/records, src/tools, src/frontend) include nothing of it.  A folder of src/node that is not
in LAYERS fails the check too: give it its place here and in the README.
"""

import os
import re
import sys

LAYERS = [
    "call",
    "terminal",
    "display",
    "conference",
    "multinode",
    "users",
    "lifecycle",
    "info",
    "doors",
    "messages",
    "files",
    "offline",
    "sysop",
    "session",
    "startup",
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"')


def Sources(folder):
    for dirpath, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(dirpath, name)


def Includes(path):
    """(line number, folder, text) of every include of a folder/ header."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), line.strip()


def NodeFolders(node):
    return sorted(d for d in os.listdir(node) if os.path.isdir(os.path.join(node, d)))


def Graph(node):
    counts = {}
    folders = NodeFolders(node)
    for folder in folders:
        for path in Sources(os.path.join(node, folder)):
            for _, target, _ in Includes(path):
                if target in folders and target != folder:
                    counts[(folder, target)] = counts.get((folder, target), 0) + 1
    return counts


def Check(src):
    node = os.path.join(src, "node")
    rank = {name: i for i, name in enumerate(LAYERS)}
    faults = []
    for folder in NodeFolders(node):
        if folder not in rank:
            faults.append("src/node/%s/: not in the layers list (scripts/layers.py, README)" % folder)
            continue
        for path in Sources(os.path.join(node, folder)):
            for number, target, text in Includes(path):
                if target in rank and rank[target] > rank[folder]:
                    faults.append("%s:%d: %s -- %s/ is above %s/" %
                                  (os.path.relpath(path, src), number, text, target, folder))
    beside_the_node = sorted(d for d in os.listdir(src) if d != "node" and os.path.isdir(os.path.join(src, d)))
    for beside in beside_the_node:
        for path in Sources(os.path.join(src, beside)):
            for number, target, text in Includes(path):
                if target in rank:
                    faults.append("%s:%d: %s -- %s/ includes nothing of the node" %
                                  (os.path.relpath(path, src), number, text, beside))
    return faults


def main(argv):
    if len(argv) < 2 or argv[1] not in ("check", "graph"):
        print(__doc__.strip())
        return 2
    src = argv[2] if len(argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    if argv[1] == "graph":
        rank = {name: i for i, name in enumerate(LAYERS)}
        counts = Graph(os.path.join(src, "node"))
        order = lambda k: (rank.get(k[0], len(rank)), rank.get(k[1], len(rank)))
        print("| from | to | includes |")
        print("|---|---|---|")
        for (a, b) in sorted(counts, key=order):
            up = " (up)" if rank.get(b, -1) > rank.get(a, len(rank)) else ""
            print("| %s | %s | %d%s |" % (a, b, counts[(a, b)], up))
        return 0
    faults = Check(src)
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) against the layers; see the README's Layers." % len(faults))
        return 1
    print("layers hold: %d folders, every include points down" % len(LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
