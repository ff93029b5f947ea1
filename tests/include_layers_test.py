#!/usr/bin/env python3
"""The layers of src/, drawn from the includes: every include goes to the same folder or to a
folder of a lower layer, and no header includes itself by a round trip.

    include_layers_test.py SRC_DIR [--graph]

With --graph, prints the arrows between folders and how many includes each stands for.
"""
import re
import sys
from collections import Counter
from pathlib import Path

# Lower layers first. A folder may include from its own and from lower layers only; folders of
# the same layer know nothing of each other.
LAYERS = {"engine": 0, "i18n": 0, "state": 1, "tk": 1, "accessibility": 2, "window": 3, "": 4}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path: Path, src: Path) -> str:
    parts = path.relative_to(src).parts
    return parts[0] if len(parts) > 1 else ""


def includes(src: Path):
    """(file, included file) for every include of a project header, as paths under src."""
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".hpp", ".cpp"):
            continue
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if name.endswith(".inc"):  # generated at build time, no include of its own
                continue
            target = src / name
            if not target.exists():
                target = path.parent / name
            yield path, target


def cycles(edges):
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
    found, state = [], {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                found.append(trail[trail.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])
    return found


def main() -> int:
    src = Path(sys.argv[1]).resolve()
    edges = list(includes(src))
    failures = []
    arrows = Counter()
    for a, b in edges:
        if not b.exists():
            failures.append(f"{a.relative_to(src)}: includes {b.name}, which is not under src/")
            continue
        fa, fb = folder_of(a, src), folder_of(b, src)
        if fa not in LAYERS or fb not in LAYERS:
            failures.append(f"{a.relative_to(src)} -> {b.relative_to(src)}: a folder of no layer")
            continue
        if fa != fb:
            arrows[(fa or "main", fb)] += 1
            if LAYERS[fb] >= LAYERS[fa]:
                failures.append(f"{a.relative_to(src)} -> {b.relative_to(src)}: not a lower layer")
    for cycle in cycles([(a, b) for a, b in edges if b.exists()]):
        failures.append("circle: " + " -> ".join(str(p.relative_to(src)) for p in cycle))
    if "--graph" in sys.argv:
        for (fa, fb), n in sorted(arrows.items()):
            print(f"{fa} -> {fb} ({n})")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
