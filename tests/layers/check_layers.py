#!/usr/bin/env python3
"""Fails when a lower layer includes a higher one, or when service/'s feature folders include
each other in a circle.

common/ and timer/ are the bottom: they include nothing of the other layers. common/ holds the
string table lookup and the table both programs share (common/shared_text.h), so common/ and
platform/ speak from it. resources/ holds each program's own table, built on common/: zorbex's
(resources/service_text.h) only for service/, quenrow's (resources/config_text.h) only for
config_app/, so neither program carries the other's table. platform/ builds on common/ and
timer/ only. service/ and config_app/ sit on top; nothing outside them (tests and benchmarks
aside) includes them, and neither includes the other.

Inside service/ each feature folder (host/, schedule/, dispatch/, ...) is a node: a folder
may include another, but no include path may lead back to where it started.
"""
import pathlib
import re
import sys

ALLOWED = {
    "common": {"common"},
    "timer": {"timer"},
    "resources": {"common", "resources"},
    "platform": {"common", "timer", "platform"},
    "service": {"common", "timer", "resources", "platform", "service"},
    "config_app": {"common", "timer", "resources", "platform", "config_app"},
}
# A program's own table: besides resources/, only that program may include it.
OWN_TABLES = {
    "resources/service_text.h": "service",
    "resources/config_text.h": "config_app",
}
# resources/ writes its includes into generated code, as text inside a CMake string.
SCANNED = {".h", ".cpp", ".cmake"}
INCLUDE = re.compile(r'^\s*"?#\s*include\s+\\?"([^"\\]+)\\?"')


def includes(root: pathlib.Path, layer: str):
    """(source, line number, included path) for every include of a project file in `layer`."""
    for source in sorted((root / layer).rglob("*")):
        if source.suffix not in SCANNED or not source.is_file():
            continue
        for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and "/" in match.group(1):
                yield source.relative_to(root), number, match.group(1)


def layer_violations(root: pathlib.Path):
    for layer, allowed in ALLOWED.items():
        for source, number, included in includes(root, layer):
            target = included.split("/", 1)[0]
            if target in ALLOWED and target not in allowed:
                yield f"{source}:{number}: {layer}/ must not include {target}/"
            elif included in OWN_TABLES and layer not in {OWN_TABLES[included], "resources"}:
                yield f"{source}:{number}: {layer}/ must not include {included}, the table of {OWN_TABLES[included]}/"


def feature_of(path) -> str | None:
    """The service/ feature folder a path lies in; None for files directly in service/."""
    parts = pathlib.PurePosixPath(path).parts
    return parts[1] if len(parts) > 2 and parts[0] == "service" else None


def feature_edges(root: pathlib.Path):
    """{(from, to): first include that makes the edge}, between different feature folders."""
    edges = {}
    for source, number, included in includes(root, "service"):
        origin, target = feature_of(source.as_posix()), feature_of(included)
        if origin and target and origin != target:
            edges.setdefault((origin, target), f"{source}:{number}")
    return edges


def feature_cycles(edges):
    """One cycle per group of folders that reach each other, each as a list of folders with
    the first repeated at the end."""
    graph = {}
    for origin, target in sorted(edges):
        graph.setdefault(origin, []).append(target)
        graph.setdefault(target, [])

    def reachable(start):
        seen, todo = {start}, [start]
        while todo:
            for nxt in graph[todo.pop()]:
                if nxt not in seen:
                    seen.add(nxt)
                    todo.append(nxt)
        return seen

    reach = {node: reachable(node) for node in graph}
    cycles, covered = [], set()
    for start in sorted(graph):
        if start in covered:
            continue
        group = {node for node in reach[start] if start in reach[node] and node != start}
        if not group:
            continue
        covered |= group | {start}
        # Shortest way back to `start` inside the group, found breadth first.
        paths = [[start]]
        while paths:
            path = paths.pop(0)
            following = [n for n in graph[path[-1]] if n == start or (n in group and n not in path)]
            if start in following:
                cycles.append(path + [start])
                break
            paths.extend(path + [n] for n in following)
    return cycles


def cycle_violations(root: pathlib.Path):
    edges = feature_edges(root)
    for cycle in feature_cycles(edges):
        steps = list(zip(cycle, cycle[1:]))
        yield "service/ include cycle: " + " -> ".join(f"{folder}/" for folder in cycle)
        for origin, target in steps:
            yield f"  {edges[(origin, target)]}: {origin}/ includes {target}/"


def main() -> int:
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    crossings = list(layer_violations(root))
    cycles = list(cycle_violations(root))
    for line in crossings + cycles:
        print(line)
    cycle_count = sum(1 for line in cycles if not line.startswith(" "))
    print(f"layer check: {len(crossings)} include(s) across layers, {cycle_count} cycle(s) between service/ folders")
    return 1 if crossings or cycles else 0


if __name__ == "__main__":
    sys.exit(main())
